#pragma once
// The high-order stiff methods Rodas5P and Rodas4: linearly implicit (Rosenbrock) methods, stiffly accurate, with
// an embedded error estimate, the exact Jacobian at every step and a dense output. AdvanceBy runs them for a
// Solver whose Method names one; no other caller needs to know them.
#include "sim/integrator.h"

// Integrates the Solver from Integrator.Time to Integrator.Time + interval with the method of s.Method (Rodas5P
// or Rodas4), as AdvanceBy does for the built-in method: the same statuses, step budget, observer and progress
// check. The steps run past the end of the interval as the error allows; the state at its end is taken from the
// last step's interpolant. A step that already reaches past the end serves the next interval without a new step.
// Control.onStep sees the end of every step as the state, at its time (past the interval's end for the last),
// with its rates in Integrator.Rates and the exact Jacobian there in Rodas.Jacobian.
// An interval that is negative or not a number counts as 0.
IntegratorStatus RodasAdvanceBy(Solver &s, double interval);
// One accepted step of the method of s.Method from where the last one ended, of the size Rodas.StepSize or smaller
// as the error test demands (a size set before the first step is kept, else the first step chooses one); the
// state and Integrator.Time become those at its end. For callers that look at every step.
IntegratorStatus RodasStep(Solver &s);
