#pragma once
// Reference states of the example files from an independent solver: SciPy's Radau (implicit Runge-Kutta of order
// 5) at rtol 1e-12, atol 1e-26, with its own difference Jacobian. Printed by tests/sim/radau_reference.py:
//   /usr/bin/python3 tests/sim/radau_reference.py examples/kinovex.dat 1050 4050 11050   (SciPy 1.10.1, 127 s)
//   /usr/bin/python3 tests/sim/radau_reference.py examples/chaotic.dat 1900              (13 s)
// At t = 1050 the default state agrees with the table of the examples (a second Radau run) to 3e-14, the chaotic
// state at 1900 to 4e-12.
#include "sim/model.h"

// examples/kinovex.dat after its transient, and at the end of its run of 100,000 samples 0.1 apart.
inline constexpr double DefaultAt1050[NumSpecies] = {
    1.4522817111051836e-06, 2.5712126690052704e-08, 7.4125801807797290e-10, 3.8605288084756734e-10,
    1.6508045475462042e-04, 1.0531331385909604e-07, 1.5404994252965512e-08, 1.4273844129804944e-12};
inline constexpr double DefaultAt11050[NumSpecies] = {
    1.3356199282112890e-06, 2.7109597340158009e-08, 7.5248696445877167e-10, 4.0293043238162506e-10,
    1.6143014597817655e-04, 9.8318092420086278e-08, 1.5233725105907230e-08, 1.4328973597158239e-12};
// examples/chaotic.dat after its transient.
inline constexpr double ChaoticAt1900[NumSpecies] = {
    1.9976138485101747e-06, 2.4251853608416305e-08, 1.5428078620775418e-09, 9.9009686249394582e-10,
    9.0013975694738864e-05, 2.0740806217975483e-07, 7.4158535192402993e-09, 3.3650697025948803e-12};

// The largest relative deviation of y from the reference.
inline double LargestRelativeDeviation(const double y[NumSpecies], const double reference[NumSpecies]) {
    double worst = 0.0;
    for (int i = 0; i < NumSpecies; i++) {
        const double deviation = (y[i] - reference[i]) / reference[i];
        if (deviation > worst) worst = deviation;
        if (-deviation > worst) worst = -deviation;
    }
    return worst;
}
