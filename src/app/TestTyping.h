#pragma once

class TfrmMain;

// Hooks for tests that must stop a program in the middle of a pupil's or teacher's work (a
// crash, a killed process). Built only in the test configuration (MARU_TEST_HOOKS=ON, as
// ./run.sh test configures it); a program built otherwise has no hooks and never reads their
// variables. Without the variables nothing happens.
//
// MARUCLASS_TEST_TYPE=<text>: the text is typed, key by key, into the open workspace once the
// message loop runs: into the pupil's sheet (the grid's cell editor or the blank page), or
// into the teacher's page comment. With MARUCLASS_TEST_TYPE_INTERVAL=<ms> one key every so
// many milliseconds, as a person types, and "typed <n>" on the standard output after each.
void typeAtStartForTests(TfrmMain &window);

// MARUCLASS_TEST_DIALOGS=yes|no: no box waits for a button. Every question is answered yes or
// no, and every question, notice and error is written to the standard error output as
// "<kind>: <text>" on one line.
void answerDialogsForTests();
