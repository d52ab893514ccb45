#include "sim/integrator.h"
#include "sim/solver_stats.h"

IntegratorState Integrator;
SolverStats Stats;

int IntegratorStep() { return IntegratorOk; }
void ComputeJacobian() {}
int AdvanceBy(double interval) {
    Integrator.Time += interval;
    return IntegratorOk;
}
