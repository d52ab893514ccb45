#pragma once
// The vector parts of a step of the high-order methods (sim/rodas.cpp), in the widths of the built-in method's
// kernels (sim/kernel_lanes.h): the stages of an attempt, with the inverse of its iteration matrix, and the
// coefficients of the step's interpolant. A lane holds one species, and every species goes through the same
// operations in the same order in every width, so all give the same bits.
#include "sim/kernel_lanes.h"
#include "sim/lu.h"
#include "sim/model.h"
#include "sim/rodas_tableaus.h"

// What the stages of one attempt leave: the stage vectors (the last one is the error estimate) and the candidate
// solution.
struct RodasAttempt {
    double U[MaxStages][NumSpecies];
    double Yn[NumSpecies];
};

// The stages of an attempt from y, where f is rates, with the factors of A = I - hgamma*J in linear (a
// successful FactorLU). It evaluates the model Stages - 1 times and solves with A Stages times.
typedef void RodasStagesKernel(const RateConstants &constants, const LinearSystem &linear,
                               const double y[NumSpecies], const double rates[NumSpecies], double hgamma,
                               RodasAttempt &attempt);
// The coefficients w_1.. of the interpolant of an accepted attempt (see sim/rodas_tableaus.h).
typedef void RodasDenseKernel(const RodasAttempt &attempt, double dense[3][NumSpecies]);

struct RodasMethodKernels {
    RodasStagesKernel *stages;
    RodasDenseKernel *dense;
};

struct RodasKernels {
    RodasMethodKernels rodas5P, rodas4;
};

// The kernels of the width lanes names, as the built-in method's kernels choose theirs: one lane in every build;
// two (SSE2) and four (AVX, on processors that have it) in builds for x86-64.
const RodasKernels &RodasKernelsInLanes(KernelLanes lanes);

// The kernels of each width, which RodasKernelsInLanes chooses from: one lane; two and four lanes in builds for
// x86-64 only.
const RodasKernels &RodasKernelsOneLane();
const RodasKernels &RodasKernelsTwoLanes();
const RodasKernels &RodasKernelsFourLanes();
