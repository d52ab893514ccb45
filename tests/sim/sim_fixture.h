#pragma once
// Shared set-up of the simulation tests: a fresh process state and the default model.
#include <gtest/gtest.h>

#include "sim/integrator.h"
#include "sim/lu.h"
#include "sim/model.h"
#include "sim/solver_stats.h"

// Rate constants and initial concentrations of the default example (examples/kinovex.dat).
inline constexpr double DefaultRates[NumRateConstants] = {0.72,   1.8e6, 25.2,  4.8e4,  3000,  9.6e9,
                                                          29,     5e9,   1e6,   0.23,   3.2e9, 3.2,
                                                          4.2e7,  8900,  97,    5.0e-3, 0.04,  0.04};
inline constexpr double DefaultConcentrations[NumSpecies] = {1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14};
inline constexpr double DefaultPrecision = 1e-7;

// Every module record of the simulation back at its start value, as in a new process.
inline void ResetSimulation() {
    Integrator = {};
    Stats = {};
    Linear = {};
    Constants = {};
    State = {};
}

inline void LoadDefaultModel() {
    for (int i = 0; i < NumRateConstants; i++) Constants.k[i] = DefaultRates[i];
    for (int i = 0; i < NumSpecies; i++) State.y[i] = DefaultConcentrations[i];
    Integrator.Tolerance = DefaultPrecision;
}

struct SimulationTest : ::testing::Test {
    void SetUp() override { ResetSimulation(); }
};
