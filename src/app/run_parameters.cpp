/*
 * Turns an index in the file's order into the address of its field: 5 gives k[1], 22 gives c[0].
 */
#include "app/run_parameters.h"

enum { PrecisionIndex = 3, FirstRateIndex = 4, FirstConcentrationIndex = FirstRateIndex + NumRateConstants };

double *DoubleValueOf(RunParameters &p, int index) {
    switch (index) {
    case 0: return &p.BegRange;
    case 2: return &p.DeltaSolve;
    case PrecisionIndex: return &p.Precision;
    }
    // Index 1 must not come here: it would give k[-3].
    if (index < FirstConcentrationIndex) return &p.k[index - FirstRateIndex];
    return &p.c[index - FirstConcentrationIndex];
}
