#pragma once
// The model's right-hand side for any kind of value, shared by the scalar evaluation and the vector ones. It has
// internal linkage, so each file that uses it gets its own copy, compiled with that file's instruction set: a copy
// built for AVX is never the one the SSE2 code calls.
#include "sim/model.h"

// Mass-action scheme of eleven rate terms. Each term is formed once and then distributed over the species it
// changes; the sums keep the grouping below, which fixes the rounding of every component. Value is a double, or
// a vector of them whose lanes are states of their own: every lane then goes through the same operations. The
// constants come as doubles, or as vectors holding each constant in every lane.
template <typename Value, typename Constant>
static void RatesOf(const Constant k[NumRateConstants], const Value y[NumSpecies], Value f[NumSpecies]) {
    // k[15] is the total cerium, so k[15] - y[4] is Ce(III); k[16] is [MA] and k[17] is [BrO3-], both held fixed.
    const Value w1 = k[0] * k[17] * y[0] - k[11] * y[1] * y[2];
    const Value w2 = k[1] * y[0] * y[1];
    const Value w3 = k[2] * k[17] * y[1] - k[12] * y[3] * y[3];
    const Value w4 = k[3] * y[3] * (k[15] - y[4]) - k[13] * y[1] * y[4];
    const Value w5 = k[4] * y[1] * y[1];
    const Value w6 = k[5] * y[0] * y[2] - k[14] * y[5];
    const Value w7 = k[6] * k[16] * y[5];
    const Value w8 = k[7] * y[2] * y[6];
    const Value w9 = k[8] * k[16] * y[7];
    const Value w10 = k[9] * k[16] * y[4];
    const Value w11 = k[10] * y[6] * y[6];

    f[0] = w7 - (w2 + w1) - w6 + w9;
    f[1] = w1 - w2 - w3 + w4 - 2.0 * w5;
    f[2] = w5 + (w1 + 2.0 * w2) - w6 - w8;
    f[3] = 2.0 * w3 - w4;
    f[4] = w4 - w10;
    f[5] = w6 - w7;
    f[6] = w10 + (w9 - w8) - 2.0 * w11;
    f[7] = w8 - w9;
}
