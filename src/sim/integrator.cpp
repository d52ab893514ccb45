#include "sim/integrator.h"
#include "sim/solver_stats.h"

IntegratorState Integrator = {false, 0.0, 0.01};
SolverStats Stats;

int IntegratorStep() { return IntegratorOk; }
void ComputeJacobian() {}
int AdvanceBy(double interval) {
    Integrator.Time += interval;
    return IntegratorOk;
}
