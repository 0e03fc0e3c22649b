#pragma once

class TfrmMain;

// A hook for tests that must stop a program in the middle of a pupil's or teacher's work (a
// crash, a killed process): with the environment variable MARUCLASS_TEST_TYPE set, the text it
// holds is typed, key by key, into the open workspace once the message loop runs: into the
// pupil's sheet (the grid's cell editor or the blank page), or into the teacher's page
// comment. Without the variable nothing happens. Built only in the test configuration
// (MARU_TEST_HOOKS=ON, as ./run.sh test configures it); a program built otherwise has no hook
// and never reads the variable.
void typeAtStartForTests(TfrmMain &window);
