#pragma once
// Values of the parameter file stepped from the window: each value times 1.1 per coarse step and 1.01 per fine
// step, up or down. The steps are counted, and a value is worked out afresh from its file value and its counts, so
// steps that cancel give back the file's value to the last bit.
#include "app/run_parameters.h"

struct ValueStep {
    int coarse; // net steps of 1.1: positive multiplied, negative divided
    int fine;   // net steps of 1.01
};

// Each value's steps by its place in the file's order (0 BegRange ... 29 c[7]); all 0: the file's values. NumPoints
// and Precision have no steps.
struct ValueSteps {
    ValueStep of[NumParameterValues];
};

// What the steps multiply a value by: 1.1 multiplied (or divided) into 1 once per coarse step, then 1.01 once per
// fine step, each product rounded. Exactly 1 when both counts are 0.
double StepFactor(ValueStep step);
// fileValue times StepFactor(step), rounded once; the file's value itself when both counts are 0.
double SteppedValue(double fileValue, ValueStep step);
// The file's parameters with every double value stepped; NumPoints and the method as they are.
RunParameters SteppedParameters(const RunParameters &file, const ValueSteps &steps);
// Whether any value has a step that does not cancel.
bool AnyStep(const ValueSteps &steps);
