#pragma once
// One run as the program's top describes it: what is read, how it is run and where its outputs go (the options),
// and the steps of the parameter file's values from the window. A fresh start, r, a save with --watch and the
// nudge keys each build one and hand it to the same run function (ComputePoints, main/input_phase.h).
#include "app/value_steps.h"
#include "main/options.h"

struct RunDescription {
    ProgramOptions options; // the input, its mode, the method, --save
    ValueSteps steps = {};  // each value's steps from the file's value; none for a fresh start
};
