#pragma once
// The run parameters of the default model (examples/kinovex.dat) with another transient and sample count, for the
// tests and benchmarks that run the sampling without reading the file.
#include "app/parameter_file.h"
#include "support/default_model.h"

inline RunParameters DefaultRunParameters(double begRange, int numPoints) {
    RunParameters p = {};
    p.BegRange = begRange;
    p.NumPoints = numPoints;
    p.DeltaSolve = 0.1;
    p.Precision = DefaultPrecision;
    for (int i = 0; i < NumRateConstants; i++) p.k[i] = DefaultRates[i];
    for (int i = 0; i < NumSpecies; i++) p.c[i] = DefaultConcentrations[i];
    return p;
}
