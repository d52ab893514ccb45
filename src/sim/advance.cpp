// The one entry point of the integration: the Solver's method advances it. Apart from both methods' files, so that
// neither names the other.
#include "sim/integrator.h"
#include "sim/rodas.h"

IntegratorStatus AdvanceBy(Solver &s, double interval) {
    if (s.Method != IntegrationMethod::BuiltIn) return RodasAdvanceBy(s, interval);
    return BuiltInAdvanceBy(s, interval);
}
