#pragma once
// The nudge keys' state and texts: which value of the parameter file they change, in the order k goes through the
// values (k[0] to k[17], c[0] to c[7], DeltaSolve, BegRange), when their presses start a run, and how the chosen
// value is named.
#include "app/parameter_file.h"
#include "app/value_steps.h"

// Presses of the nudge keys less than this apart start one run, with the latest values.
enum { PressSettleMilliseconds = 200 };

struct Nudging {
    int chosen = -1;            // place of the chosen value in the order of k; -1 before the first k or K
    long long startAt = -1;     // monotonic milliseconds at which the presses so far start their run; -1: none
    int writes = 0;             // Ctrl+S's writes into the file so far
    bool ownSave = false;       // with --watch: Ctrl+S has written the file, and the watch has not yet seen it
    bool pointFileTold = false; // point-file mode: the line that the keys do nothing there has been written
};

// k (direction 1) and K (-1): the next value, or the one before; the first k chooses k[0], the first K BegRange.
void ChooseValue(Nudging &nudging, int direction);
// The place in the file's order (app/parameter_file.h) of the chosen value; -1 when none is chosen.
int ChosenIndex(const Nudging &nudging);
// Steps the chosen value once more: by 1.1 (fine: by 1.01), up (direction 1) or down (-1). False when no value is
// chosen.
bool StepChosen(const Nudging &nudging, ValueSteps &steps, bool fine, int direction);

// The chosen value as the status line names it, "k[16] = 4.400000E-002 (x1.10)": its value, the file's value
// stepped by steps, and its factor; with ofTheFile, "(x1.10 of the file's)" as the console has it. "" when no
// value is chosen.
struct ChosenText {
    char text[128];
};
ChosenText ChosenTextOf(const Nudging &nudging, const ValueSteps &steps, const RunParameters &file, bool ofTheFile);
