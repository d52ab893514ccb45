#pragma once
// The stiff integrator: a four-stage linearly implicit (Rosenbrock-type) method with a difference Jacobian,
// a weighted error test and a step-size control that keeps one Jacobian and one factored matrix for as long as
// it can. It advances a Solver's state in place.
#include "sim/kernel_lanes.h"
#include "sim/lu.h"
#include "sim/method.h"
#include "sim/model.h"
#include "sim/rodas_state.h"
#include "sim/solver_stats.h"

// The integrator's own working state. Fields start at their initial values, so `= {}` gives a new simulation.
struct IntegratorState {
    bool Started;             // set by the first step
    double Time;              // time of the state vector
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
    int FailedVariable;       // after IntegratorStatus::NotFinite: index 0..7 of the first y that is not finite
    int ForcedSteps;          // consecutive steps taken at MinStep although their error exceeded the limit
    int MinStepRun;           // consecutive steps reduced to below twice MinStep, with or without error
    int WindowSteps;          // accepted steps since WindowStart ...
    double WindowStart;       // ... the time at which the current window of the progress check began
    KernelLanes Lanes;        // width of the kernels: set for this build and processor by the first step, unless set
};

struct Solver;

// What a caller asks of AdvanceBy beyond the integration itself; `= {}` asks nothing and changes no step. None of
// it changes a step: it only ends a run early or looks at it.
struct AdvanceControl {
    long long StepBudget; // AdvanceBy stops with BudgetSpent once Stats.Steps reaches this; 0: no limit
    double RunEnd;        // the time the whole run is to reach (across several AdvanceBy calls); 0: the target
                          // of the current AdvanceBy. The progress check measures the time still to go to it.
    // Called every ObserveInterval accepted steps, or nullptr; false ends AdvanceBy with Stopped (another thread
    // wants the run to end: a long interval need not run out first).
    bool (*observe)(void *context, const Solver &s);
    void *context; // given to observe
    int GuardSteps; // steps the progress check gives a run before it judges it (the run of steps at the floor
                    // and the window of its pace); 0: 200000. The fuzz target judges sooner, to run faster.
    // Called after every accepted step, or nullptr: the trajectory's analysis reads the state, its rates and the
    // time there. Every method of integration that AdvanceBy runs calls it.
    void (*onStep)(void *context, const Solver &s);
    void *stepContext; // given to onStep
};

// AdvanceBy calls AdvanceControl::observe whenever Stats.Steps reaches a multiple of this (every few ms).
enum { ObserveInterval = 4096 };

// What one attempt leaves for the error test and the acceptance, formed anew in every attempt (its stage vectors
// are the attempt's own).
struct StepWork {
    double Yn[NumSpecies]; // candidate solution
    double E[NumSpecies];  // error vector
    double Rho;      // raw error measure of the attempt
    double Epsilon;  // the measure the accepted step passed with (raw or filtered)
    double Filtered; // filtered measure of a rejected attempt
};

// One simulation: everything the integration reads and writes. A caller owns it and may keep any number of them;
// `Solver s = {}` and then the constants, the initial state and the tolerance give a new simulation at time 0,
// run by the built-in method unless Method names another.
struct Solver {
    RateConstants Constants;
    StateVector State;
    IntegratorState Integrator;
    LinearSystem Linear;
    StepWork Work;
    SolverStats Stats;
    AdvanceControl Control;
    IntegrationMethod Method; // set before the first AdvanceBy
    RodasState Rodas;         // the working state of the high-order methods
};

// Results of IntegratorStep and AdvanceBy. On a failure nothing of the failed step is kept: the state and
// Integrator.Time are those of the last accepted state.
enum class [[nodiscard]] IntegratorStatus {
    Ok,
    Singular,     // the iteration matrix stayed singular however far the step was reduced
    NotFinite,    // the state stopped being finite (Integrator.FailedVariable tells which)
    BadTolerance, // Tolerance is not a finite positive number; nothing was done. The front end refuses such a
                  // Precision before integrating, so a run never sees this.
    StepTooSmall, // the step stayed at its smallest size without meeting the tolerance (1000 steps in a row, 1e-9
                  // time units): the tolerance cannot be met, and going on would take about 1e12 steps per time
                  // unit
    NoProgress,   // the steps no longer get the run on: 200000 steps in a row at the smallest size though they
                  // met the tolerance there, or a pace at which the time still to go would take more than 1e13
                  // steps (months)
    BudgetSpent,  // AdvanceBy stopped at Control.StepBudget; the state is that of the last accepted step
    Stopped,      // Control.observe asked AdvanceBy to stop; the state is that of the last accepted step
};

// One accepted step from Integrator.Time (rejected attempts happen inside).
IntegratorStatus IntegratorStep(Solver &s);
// Forward-difference Jacobian at the state, using Integrator.Rates as f(y), by the kernel Integrator.Lanes names
// (one lane while it is still ForThisCpu).
void ComputeJacobian(Solver &s);
// Integrates from Integrator.Time to Integrator.Time + interval; at least one step is taken. Stops at the first
// step that fails, at the step budget or when the observer asks, and returns its status. An interval that is not
// a number ends after one step of MinStep (no distance to such a target exceeds the end tolerance); an infinite
// one, like any very long one, runs on.
// The Solver's Method integrates the interval: this file's built-in method, or one of sim/rodas.h (see
// RodasAdvanceBy); every caller goes through here (sim/advance.cpp).
IntegratorStatus AdvanceBy(Solver &s, double interval);
// AdvanceBy with the built-in method.
IntegratorStatus BuiltInAdvanceBy(Solver &s, double interval);
// The progress check of both methods, after every accepted step: at the end of each window of
// Control.GuardSteps steps, NoProgress when at the window's pace the time still to go to the end of the run
// (Control.RunEnd, or TargetTime) would take more than 1e13 steps.
IntegratorStatus CheckProgress(IntegratorState &in, const AdvanceControl &control);
