#pragma once
// The default model of examples/kinovex.dat, for the tests and benchmarks that run the simulation without reading
// the file. A test of the parameter reader checks that the file gives exactly these values.
#include "sim/integrator.h"

inline constexpr double DefaultRates[NumRateConstants] = {0.72,   1.8e6, 25.2,  4.8e4,  3000,  9.6e9,
                                                          29,     5e9,   1e6,   0.23,   3.2e9, 3.2,
                                                          4.2e7,  8900,  97,    5.0e-3, 0.04,  0.04};
inline constexpr double DefaultConcentrations[NumSpecies] = {1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14};
inline constexpr double DefaultPrecision = 1e-7;
inline constexpr double DefaultTransient = 1050.0;

// A new simulation of the default model at time 0.
inline Solver DefaultSolver() {
    Solver s = {};
    for (int i = 0; i < NumRateConstants; i++) s.Constants.k[i] = DefaultRates[i];
    for (int i = 0; i < NumSpecies; i++) s.State.y[i] = DefaultConcentrations[i];
    s.Integrator.Tolerance = DefaultPrecision;
    return s;
}
