// The four-lane Jacobian kernel. This file alone is compiled with AVX (never FMA), and it includes nothing that
// other files compile as well apart from declarations and the model's internal template, so no AVX instruction
// reaches code that runs on a processor without AVX.
#include <cstring>

#include "sim/jacobian_lanes.h"
#include "sim/rates_of.h"

// Four doubles in one AVX register; each operation does, lane by lane, exactly the scalar operation.
typedef double Quad __attribute__((vector_size(4 * sizeof(double))));

static Quad Broadcast(double x) { return Quad{x, x, x, x}; }

static Quad Load(const double *p) {
    Quad v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Two evaluations of four lanes: lane l of evaluation c is y with y[4c+l] moved by its increment, so lane l of
// row i is df[i]/dy[4c+l], and a row of the result is four neighbouring columns of the Jacobian.
void DifferenceJacobianFourLanes(const RateConstants &constants, const double y[NumSpecies],
                                 const double increments[NumSpecies], const double rates[NumSpecies],
                                 double jacobian[NumSpecies][NumSpecies]) {
    Quad k[NumRateConstants], unperturbed[NumSpecies], ratesAtY[NumSpecies];
    for (int i = 0; i < NumRateConstants; i++) k[i] = Broadcast(constants.k[i]);
    for (int i = 0; i < NumSpecies; i++) {
        unperturbed[i] = Broadcast(y[i]);
        ratesAtY[i] = Broadcast(rates[i]);
    }
    // Lane l alone of LaneMasks[l] is set: it picks lane l of the moved values and the other three unmoved.
    typedef long long QuadMask __attribute__((vector_size(4 * sizeof(long long))));
    const QuadMask laneMasks[4] = {{-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}, {0, 0, 0, -1}};
#pragma GCC unroll 2
    for (int c = 0; c < NumSpecies / 4; c++) {
        const int j = 4 * c;
        const Quad d = Load(&increments[j]);
        const Quad moved = Load(&y[j]) + d; // lane l: y[j+l] + increments[j+l]
        Quad perturbed[NumSpecies], p[NumSpecies];
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) perturbed[i] = unperturbed[i];
#pragma GCC unroll 4
        for (int l = 0; l < 4; l++)
            perturbed[j + l] = laneMasks[l] ? Broadcast(moved[l]) : unperturbed[j + l];
        RatesOf(k, perturbed, p);
        const Quad r = 1.0 / d;
#pragma GCC unroll 8
        for (int i = 0; i < NumSpecies; i++) {
            const Quad column = (p[i] - ratesAtY[i]) * r;
            std::memcpy(&jacobian[i][j], &column, sizeof column);
        }
    }
}
