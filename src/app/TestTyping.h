#pragma once

class TfrmMain;

// A hook for tests that must stop a program in the middle of a pupil's or teacher's work (a
// crash, a killed process): with the environment variable MARUCLASS_TEST_TYPE set, the text it
// holds is typed, key by key, into the open workspace once the message loop runs: into the
// pupil's sheet (the grid's cell editor or the blank page), or into the teacher's page
// comment. Without the variable nothing happens. Built only when the tests are built
// (MARU_BUILD_TESTS); a program built without them has no hook.
void typeAtStartForTests(TfrmMain &window);
