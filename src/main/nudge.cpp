#include "main/nudge.h"

#include <cstdio>

#include "app/parameter_edit.h"

namespace {

constexpr int BegRangeIndex = 0, DeltaSolveIndex = 2, FirstRateIndex = 4;

// The places in the file's order, in the order of k: the rate constants and the concentrations, which follow each
// other in the file, then DeltaSolve and BegRange.
constexpr int ChoiceCount = int{NumParameterValues} - FirstRateIndex + 2;
int ChoiceIndex(int choice) {
    if (choice < ChoiceCount - 2) return FirstRateIndex + choice;
    return choice == ChoiceCount - 2 ? DeltaSolveIndex : BegRangeIndex;
}

// A factor of 0.01 and more as two decimals, a smaller or much larger one in the console's E format.
struct FactorText {
    char text[40];
};
FactorText FactorTextOf(double factor) {
    FactorText t;
    if (factor >= 0.01 && factor < 10000)
        std::snprintf(t.text, sizeof t.text, "%.2f", factor);
    else
        std::snprintf(t.text, sizeof t.text, "%s", FormatE(factor, 2).text);
    return t;
}

} // namespace

void ChooseValue(Nudging &nudging, int direction) {
    if (nudging.chosen < 0)
        nudging.chosen = direction > 0 ? 0 : ChoiceCount - 1;
    else
        nudging.chosen = (nudging.chosen + direction + ChoiceCount) % ChoiceCount;
}

int ChosenIndex(const Nudging &nudging) { return nudging.chosen < 0 ? -1 : ChoiceIndex(nudging.chosen); }

bool StepChosen(const Nudging &nudging, ValueSteps &steps, bool fine, int direction) {
    const int index = ChosenIndex(nudging);
    if (index < 0) return false;
    (fine ? steps.of[index].fine : steps.of[index].coarse) += direction;
    return true;
}

ChosenText ChosenTextOf(const Nudging &nudging, const ValueSteps &steps, const RunParameters &file, bool ofTheFile) {
    ChosenText chosen = {""};
    const int index = ChosenIndex(nudging);
    if (index < 0) return chosen;
    const ValueStep step = steps.of[index];
    std::snprintf(chosen.text, sizeof chosen.text, "%s = %s (x%s%s)", NameOfValue(index).text,
                  FormatE(SteppedValue(DoubleValueOf(file, index), step)).text, FactorTextOf(StepFactor(step)).text,
                  ofTheFile ? " of the file's" : "");
    return chosen;
}
