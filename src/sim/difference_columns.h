#pragma once
// The difference Jacobian's columns from evaluations of the model on vectors of perturbed states, for any width of
// vector. Its functions have internal linkage, so each kernel's file compiles its own copy with its own
// instruction set: the AVX copy is never the one the SSE2 code calls.
#include <cstring>

#include "sim/model.h"
#include "sim/rates_of.h"

template <typename Vector> static constexpr int LanesOf = sizeof(Vector) / sizeof(double);

template <typename Vector> static Vector Broadcast(double x) {
    Vector v;
    for (int l = 0; l < LanesOf<Vector>; l++) v[l] = x;
    return v;
}

template <typename Vector> static Vector LoadLanes(const double *p) {
    Vector v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// NumSpecies / Lanes evaluations of the model of Lanes lanes: lane l of evaluation c is y with y[Lanes c + l]
// moved by its increment, so lane l of row i is df[i]/dy[Lanes c + l], and a row of the result is Lanes
// neighbouring columns of the Jacobian. The rate constants and the rates at y are put into every lane once, for
// all evaluations.
template <typename Vector>
static void DifferenceColumns(const RateConstants &constants, const double y[NumSpecies],
                              const double increments[NumSpecies], const double rates[NumSpecies],
                              double jacobian[NumSpecies][NumSpecies]) {
    constexpr int Lanes = LanesOf<Vector>;
    Vector k[NumRateConstants];
    for (int i = 0; i < NumRateConstants; i++) k[i] = Broadcast<Vector>(constants.k[i]);
    Vector unperturbed[NumSpecies], ratesAtY[NumSpecies], laneNumber;
    for (int i = 0; i < NumSpecies; i++) {
        unperturbed[i] = Broadcast<Vector>(y[i]);
        ratesAtY[i] = Broadcast<Vector>(rates[i]);
    }
    for (int l = 0; l < Lanes; l++) laneNumber[l] = l;
#pragma GCC unroll 4
    for (int c = 0; c < NumSpecies / Lanes; c++) {
        const int j = Lanes * c;
        const Vector d = LoadLanes<Vector>(&increments[j]);
        const Vector moved = LoadLanes<Vector>(&y[j]) + d; // lane l: y[j+l] + increments[j+l]
        Vector perturbed[NumSpecies], p[NumSpecies];
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) perturbed[i] = unperturbed[i];
        // Row j + l holds the moved value in lane l alone, picked by a mask, so the other lanes keep y's bits.
#pragma GCC unroll 4
        for (int l = 0; l < Lanes; l++)
            perturbed[j + l] = laneNumber == l ? Broadcast<Vector>(moved[l]) : unperturbed[j + l];
        RatesOf(k, perturbed, p);
        const Vector r = 1.0 / d;
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) {
            const Vector columns = (p[i] - ratesAtY[i]) * r;
            std::memcpy(&jacobian[i][j], &columns, sizeof columns);
        }
    }
}
