/*
 * Folds the coarse and fine counts into one factor and multiplies the file's value by it, never a
 * value already stepped.
 */
#include "app/value_steps.h"

namespace {

const double CoarseStep = 1.1;
const double FineStep = 1.01;
enum { NumPointsIndex = 1 };

// factor times (or divided by) step, count times.
double Repeat(double factor, double step, int count) {
    // The sign of count picks the loop: 2 multiplies twice (1.1 * 1.1 is about 1.21), -2 divides
    // twice, 0 runs neither.
    for (int i = 0; i < count; i++) factor *= step;
    for (int i = 0; i > count; i--) factor /= step;
    return factor;
}

} // namespace

double StepFactor(ValueStep step) { return Repeat(Repeat(1.0, CoarseStep, step.coarse), FineStep, step.fine); }

double SteppedValue(double fileValue, ValueStep step) {
    if (step.coarse == 0 && step.fine == 0) return fileValue;
    return fileValue * StepFactor(step);
}

RunParameters SteppedParameters(const RunParameters &file, const ValueSteps &steps) {
    RunParameters stepped = file;
    for (int index = 0; index < NumParameterValues; index++)
        if (index != NumPointsIndex) *DoubleValueOf(stepped, index) = SteppedValue(DoubleValueOf(file, index), steps.of[index]);
    return stepped;
}

// One coarse step up with one fine step down still counts, since 1.1 / 1.01 is not 1.
bool AnyStep(const ValueSteps &steps) {
    for (const ValueStep &step : steps.of)
        if (step.coarse != 0 || step.fine != 0) return true;
    return false;
}
