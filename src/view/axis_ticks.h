#pragma once
// Ticks for an axis with numbers: where they stand and what they say. A linear axis gets four to eight nice values
// in steps of 1, 2, 2.5 or 5 times a power of ten; a log10 axis gets its decades, labelled, and the minor steps 2 to
// 9 of each decade between them. Numbers are written in a compact scientific form: "2e-6", "2.5e-6", "0", and plain
// digits for values from 1 to 10 ("2.5").

enum { MaxAxisTicks = 96 }; // a log axis over ten decades with its minor steps

struct AxisTicks {
    int count;
    double value[MaxAxisTicks];    // on the axis: the number itself, or its log10 on a log axis
    bool labelled[MaxAxisTicks];   // a major tick, with its label; a minor tick has an empty label
    char label[MaxAxisTicks][24];
};

// The ticks of a linear axis from low to high (either order): the largest nice step that still gives at least four
// ticks within the range, from at most seven intervals. A range of zero width gets one tick at its value.
AxisTicks LinearTicks(double low, double high);

// The ticks of an axis that shows log10 of its values, from low to high in log10 units: each decade 10^n within the
// range, labelled, and 2 to 9 times 10^n unlabelled. A range narrower than a decade gets the linear ticks of its
// values, placed at their log10.
AxisTicks DecadeTicks(double low, double high);

// The compact text of value as a tick of a linear axis whose step is step: as many digits as the step needs.
struct TickLabel {
    char text[24];
};
TickLabel FormatTick(double value, double step);
