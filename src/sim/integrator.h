#pragma once
// The stiff integrator: a four-stage linearly implicit (Rosenbrock-type) method with a difference Jacobian,
// a weighted error test and a step-size control that keeps one Jacobian and one factored matrix for as long as
// it can. It advances State.y in place.
#include "sim/model.h"

// Fields start at their initial values, so `Integrator = {}` gives the state of a new process.
struct IntegratorState {
    bool Started;             // set by the first step
    double Time;              // time of State.y
    double StepSize = 0.01;   // h of the next attempt
    double TargetTime;        // end of the interval AdvanceBy is integrating
    double Remaining;         // TargetTime - Time at the start of the current step
    double Tolerance;         // the Precision of the parameter file
    double ErrorLimit;        // Tolerance + Tolerance
    double Rates[NumSpecies]; // f(y) of the current state
    double Weights[NumSpecies];
    double Jacobian[NumSpecies][NumSpecies]; // row-major, J[i][j] = df[i]/dy[j]
    int StepsSinceJacobian;
    bool JacobianStale;
    int FailedVariable;       // after IntegratorNotFinite: index 0..7 of the first y that is not finite
    int ForcedSteps;          // consecutive steps taken at MinStep although their error exceeded the limit
};
extern IntegratorState Integrator;

// Results of IntegratorStep and AdvanceBy. On a failure nothing of the failed step is kept: State.y and
// Integrator.Time are those of the last accepted state.
enum IntegratorStatus {
    IntegratorOk = 0,
    IntegratorSingular = 1,  // the iteration matrix stayed singular however far the step was reduced
    IntegratorNotFinite = 2, // the state stopped being finite (Integrator.FailedVariable tells which)
    IntegratorBadTolerance = 3, // Tolerance is not a finite positive number; nothing was done. The front end
                                // refuses such a Precision before integrating, so a run never sees this.
    IntegratorStepTooSmall = 4, // the step stayed at its smallest size without meeting the tolerance (1000 steps
                                // in a row, 1e-9 time units): the tolerance cannot be met, and going on would
                                // take about 1e12 steps per time unit
};

// One accepted step from Integrator.Time (rejected attempts happen inside).
int IntegratorStep();
// Forward-difference Jacobian at State.y, using Integrator.Rates as f(y).
void ComputeJacobian();
// Integrates from Integrator.Time to Integrator.Time + interval; at least one step is taken. Stops at the first
// step that fails and returns its status. An interval that is not a number ends after one step of MinStep (no
// distance to such a target exceeds the end tolerance); an infinite one, like any very long one, runs on.
int AdvanceBy(double interval);
