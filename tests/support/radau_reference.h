#pragma once
// Reference states of the example files from an independent solver: SciPy's Radau (implicit Runge-Kutta of order
// 5) at rtol 1e-12, atol 1e-26, with its own difference Jacobian. Printed by tests/sim/radau_reference.py:
//   /usr/bin/python3 tests/sim/radau_reference.py examples/kinovex.dat 1050 1050+100000x0.1   (SciPy 1.10.1, 2 min)
//   /usr/bin/python3 tests/sim/radau_reference.py examples/chaotic.dat 1900                   (13 s)
// At t = 1050 the default state agrees with the table of the examples (a second Radau run) to 5e-14, the chaotic
// state at 1900 to 2e-12; at the end of the long run a run at rtol 1e-13 agrees to 1e-13.
#include "sim/model.h"

// examples/kinovex.dat after its transient, and at the end of its run of 100,000 samples 0.1 apart: at
// LongRunEnd, the time the run reaches by adding the samples' 0.1 in turn (at 11050 itself the state differs by
// 7e-10, more than the error of a tight run).
inline constexpr double DefaultAt1050[NumSpecies] = {
    1.4522817111050678e-06, 2.5712126690048846e-08, 7.4125801807794871e-10, 3.8605288084750887e-10,
    1.6508045475462047e-04, 1.0531331385908410e-07, 1.5404994252965516e-08, 1.4273844129804450e-12};
inline constexpr double LongRunEnd = 11050.000000022528;
inline constexpr double DefaultAtLongRunEnd[NumSpecies] = {
    1.3356199272252002e-06, 2.7109597353656475e-08, 7.5248696457437812e-10, 4.0293043254603626e-10,
    1.6143014594594980e-04, 9.8318092362578512e-08, 1.5233725104386680e-08, 1.4328973597929391e-12};
// examples/chaotic.dat after its transient.
inline constexpr double ChaoticAt1900[NumSpecies] = {
    1.9976138485178404e-06, 2.4251853608359981e-08, 1.5428078620768573e-09, 9.9009686249197217e-10,
    9.0013975694824190e-05, 2.0740806218045890e-07, 7.4158535192438148e-09, 3.3650697025949829e-12};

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
