#pragma once
// The difference Jacobian's columns from evaluations of the model on vectors of perturbed states, for any width of
// vector. Its functions have internal linkage, so each kernel's file compiles its own copy with its own
// instruction set: the AVX copy is never the one the SSE2 code calls.
#include <cstring>

#include "sim/model.h"
#include "sim/rates_of.h"
#include "sim/vector_lanes.h"

// |v| lane by lane: the sign bit cleared, as std::fabs does.
template <typename Vector> static Vector Magnitude(Vector v) {
    MaskOf<Vector> bits;
    std::memcpy(&bits, &v, sizeof v);
    bits &= ~(1ull << 63);
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// y[j] is moved by RelativeIncrement |y[j]|, at least by MinIncrement.
static constexpr double RelativeIncrement = 1e-7;
static constexpr double MinIncrement = 1e-12;

// NumSpecies / Lanes evaluations of the model of Lanes lanes: lane l of evaluation c is y with y[Lanes c + l]
// moved by its increment, so lane l of row i is df[i]/dy[Lanes c + l], and a row of the result is Lanes
// neighbouring columns of the Jacobian. The rate constants, y, its increments and the rates at y are put into
// every lane once, for all evaluations; the lanes of an evaluation are then picked from them by masks, so that
// every lane keeps the bits it is given and no value reaches a lane through memory (a vector load spanning
// doubles stored one by one just before would wait for all of them to reach the cache).
template <typename Vector>
static void DifferenceColumns(const RateConstants &constants, const double y[NumSpecies],
                              const double rates[NumSpecies], double jacobian[NumSpecies][NumSpecies]) {
    constexpr int Lanes = LanesOf<Vector>;
    Vector k[NumRateConstants];
#pragma GCC unroll 18
    for (int i = 0; i < NumRateConstants; i++) k[i] = Broadcast<Vector>(constants.k[i]);
    Vector unperturbed[NumSpecies], increment[NumSpecies], ratesAtY[NumSpecies];
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) {
        unperturbed[i] = Broadcast<Vector>(y[i]);
        const Vector d = RelativeIncrement * Magnitude(unperturbed[i]);
        increment[i] = d < MinIncrement ? Broadcast<Vector>(MinIncrement) : d;
        ratesAtY[i] = Broadcast<Vector>(rates[i]);
    }
    const MaskOf<Vector> laneNumber = LaneNumbers<Vector>();
#pragma GCC unroll 4
    for (int c = 0; c < NumSpecies / Lanes; c++) {
        const int j = Lanes * c;
        Vector d = increment[j], perturbed[NumSpecies], p[NumSpecies];
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) perturbed[i] = unperturbed[i];
        // Row j + l holds y[j+l] + increment[j+l] in lane l alone, so the other lanes keep y's bits.
#pragma GCC unroll 4
        for (int l = 0; l < Lanes; l++) {
            d = laneNumber == l ? increment[j + l] : d;
            perturbed[j + l] = laneNumber == l ? unperturbed[j + l] + increment[j + l] : unperturbed[j + l];
        }
        RatesOf(k, perturbed, p);
        const Vector r = 1.0 / d;
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) {
            const Vector columns = (p[i] - ratesAtY[i]) * r;
            std::memcpy(&jacobian[i][j], &columns, sizeof columns);
        }
    }
}
