#include "sim/integrator.h"

#include <cmath>

#include "sim/lu_solve.h"
#include "sim/rates_of.h"

// ============================================================================================================
// Constants
// ============================================================================================================

// Method coefficients. With the Jacobian of the step's start the step is of third order, its error measure
// behaves like h^3, and the stability function tends to 0 for h*lambda -> -infinity.
static const double Gamma = 0.39735167201943117; // iteration matrix A = I - (h*Gamma)*J
static const double A21 = 0.7947033440388623;    // Y2 (exactly 2*Gamma)
static const double A31 = 0.2361643322882009;    // Y3
static const double A32 = -0.1611873397311246;   // Y3
static const double C21 = -0.9788996340742884;   // K2
static const double C31 = -1.074771357010526;    // K3
static const double C32 = 0.15470514246623035;   // K3
static const double C41 = 0.07995773074208226;   // K4
static const double C42 = -0.40050058265625427;  // K4
static const double B1 = 0.9899159123061883;     // Yn
static const double B2 = 0.592564240286766;      // Yn
static const double B3 = 0.033832126509584816;   // Yn
static const double B4 = 0.4556084822069599;     // Yn
static const double E1 = -0.0799577307420126;    // error vector E (close to -C41, not equal)
static const double E2 = 0.400500582655869;      // error vector E (close to -C42, not equal)

// Step-size control. Every factor 1.1 on h is paired with 1.331 = 1.1^3 on the error measure.
static const double MinStep = 1e-12;    // floor of a reduced step; steps this small pass without error test
static const double MaxStep = 10.0;     // ceiling of a step size chosen after an accepted step
static const double GrowthOnStep = 1.1; // one pass of the growth search
static const double GrowthOnError = 1.331;
static const double ReductionOnStep = 0.9090909090909091;  // one pass of the reduction search (1/1.1)
static const double ReductionOnError = 0.7513148009015778; // (1/1.331)
static const double SingularFactor = 0.8;  // h is shrunk by this while the iteration matrix is singular
static const double ChangeThreshold = 2.0; // a grown proposal is taken only from twice the step just taken
static const int JacobianAgeLimit = 20;    // accepted steps one Jacobian may serve
static const double FitTolerance = 1e-12;  // fitting h to the interval by more than this forces a new Jacobian
static const double EndTolerance = 1e-12;  // AdvanceBy ends when |Time - TargetTime| is at most this

// Guards, so that no input can make the integration loop for ever or run on with numbers that are not finite.
// The first three never change a step that would also end without them; the last two end a run that could not
// give a usable result.
//  - The zero-pivot retries stop after MaxSingularShrinks shrinks by SingularFactor (0.8^200 = 4e-20 takes even
//    MaxStep far below MinStep); the step then fails with Singular. A is singular only where
//    1/(h*Gamma) is an eigenvalue of J, at no more than eight step sizes, so with a finite Jacobian the first
//    shrink or two always succeed; the bound is for entries that are not finite.
//  - The reduction search after a rejection also stops once its step has reached MinStep: from there the
//    reduced step is MinStep whatever the further passes would give. This ends the search for an error measure
//    that is infinite or not a number (h is one when the target time is not a number). A reduced step that is
//    not a number is taken as MinStep.
//  - The growth search also stops at GrowthCeiling: any proposal from there on exceeds twice every possible
//    step and MaxStep, so it ends as MaxStep with a new Jacobian, as the unbounded search would.
//  - A proposed state that is not finite is not accepted: the step fails with NotFinite and names
//    the first such variable; y and Time stay those of the last accepted state. An initial state that is not
//    finite is refused by the first step the same way. Checking the eight values costs next to nothing.
//  - A step at MinStep is taken without error test. When its error exceeds the limit, the next step is MinStep
//    again, and the run would crawl on at 1e-12 time units per step; after MaxForcedSteps such steps in a row
//    (1e-9 time units) the step fails with StepTooSmall.
//  - A step at MinStep that meets the limit may leave the growth search no room, or let it propose a large step
//    that is rejected down to MinStep again, and so on for ever. A stiff start can also crawl at the floor for a
//    while before the state settles and the steps grow: over thousands of perturbed models the longest such run
//    that then got on took 47340 steps below FloorStep, and another covered almost no time in 20000 steps and
//    still ended. So the check waits DefaultGuardSteps, four times that: after that many steps in a row below
//    FloorStep (4e-7 time units at most, under a second) the step fails with NoProgress.
//  - Whatever the path, every DefaultGuardSteps accepted steps the time they covered is set against the time
//    still to go (to Control.RunEnd, or to the target of the interval): when at that pace the rest would take
//    more than MaxStepsToGo steps (months at a microsecond a step), or the steps no longer move the time at all
//    (lost in its rounding), the step fails with NoProgress. The default model covers more than a thousand time
//    units in such a window, so this bound is far from every run that gets on.
// A Tolerance that is not a finite positive number would leave the error test without meaning (and the searches
// above without end), so IntegratorStep refuses it with BadTolerance before it touches anything.
static const int MaxSingularShrinks = 200;
static const double GrowthCeiling = 4.0 * MaxStep;
static const int MaxForcedSteps = 1000;
static const double FloorStep = 2.0 * MinStep;
static const int DefaultGuardSteps = 200000;
static const double MaxStepsToGo = 1e13;

// ============================================================================================================
// Pieces of a step
// ============================================================================================================

// The model's rates, inline, so that y and f can stay in registers.
static void EvalCounted(Solver &s, const double y[NumSpecies], double f[NumSpecies]) {
    RatesOf(s.Constants.k, y, f);
    s.Stats.Funs += 1;
}

static void SetWeights(IntegratorState &in, const double y[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++) in.Weights[i] = 1.0 / (std::fabs(y[i]) + in.Tolerance);
}

// Largest weighted component; a component that is not a number never raises it.
static double WeightedMax(const IntegratorState &in, const double e[NumSpecies]) {
    double m = 0.0;
    for (int i = 0; i < NumSpecies; i++) {
        const double w = std::fabs(e[i]) * in.Weights[i];
        if (w > m) m = w;
    }
    return m;
}

// Index of the first component that is not finite, or -1.
static int FirstNotFinite(const double y[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++)
        if (!std::isfinite(y[i])) return i;
    return -1;
}

static bool ToleranceUsable(const IntegratorState &in) { return in.Tolerance > 0.0 && std::isfinite(in.Tolerance); }

// First step of a simulation: rates and weights of the initial state. An initial state that is not finite is
// refused here, so the failure names the concentration that was given, not one it spread to.
static IntegratorStatus StartIntegration(Solver &s) {
    IntegratorState &in = s.Integrator;
    const int bad = FirstNotFinite(s.State.y);
    if (bad >= 0) {
        in.FailedVariable = bad;
        return IntegratorStatus::NotFinite;
    }
    in.Started = true;
    if (in.Lanes == KernelLanes::ForThisCpu) in.Lanes = KernelLanesOfThisCpu();
    EvalCounted(s, s.State.y, in.Rates);
    SetWeights(in, s.State.y);
    in.StepsSinceJacobian = 0;
    in.JacobianStale = true;
    in.ErrorLimit = in.Tolerance + in.Tolerance;
    in.WindowStart = in.Time;
    return IntegratorStatus::Ok;
}

// Never step past the end of the interval. A shortening that changes h by more than FitTolerance needs a new
// matrix; a smaller one keeps the old factors.
static void FitToInterval(IntegratorState &in) {
    in.Remaining = in.TargetTime - in.Time;
    if (!(in.Remaining >= in.StepSize)) {
        const double old = in.StepSize;
        in.StepSize = in.Remaining;
        if (std::fabs(old - in.StepSize) > FitTolerance) in.JacobianStale = true;
    }
}

static void RefreshJacobian(Solver &s) {
    ComputeJacobian(s);
    s.Integrator.StepsSinceJacobian = 0;
}

// Builds and factors A = I - (h*Gamma)*J, shrinking h while the matrix is singular. False when it stayed
// singular; the matrix then holds nothing usable, so the next step starts with a new Jacobian.
static bool FactorIterationMatrix(Solver &s) {
    IntegratorState &in = s.Integrator;
    for (int shrinks = 0;; shrinks++) {
        BuildIterationMatrix(s.Linear, in.Jacobian, in.StepSize * Gamma, in.Lanes);
        const int stage = FactorLU(s.Linear, s.Stats, in.Lanes);
        in.JacobianStale = false;
        if (stage == 0) return true;
        if (shrinks == MaxSingularShrinks) {
            in.JacobianStale = true;
            return false;
        }
        in.StepSize = in.StepSize * SingularFactor;
    }
}

// A solve with the factors, inline (see SubstituteFactors).
static void SolveCounted(Solver &s, double v[NumSpecies]) {
    SubstituteFactors(s.Linear, v);
    s.Stats.Slt += 1;
}

// Four stages, two new evaluations of f, four solves; forms the candidate Yn, the error vector E and the raw
// error measure. The stages' vectors are local and their loops unrolled, so every element is a variable of its
// own that stays in a register from one stage to the next, through the inline solves and evaluations.
static void AttemptStep(Solver &s) {
    const double h = s.Integrator.StepSize;
    const double *y = s.State.y;
    StepWork &w = s.Work;
    double k1[NumSpecies], k2[NumSpecies], k3[NumSpecies], k4[NumSpecies]; // stage vectors
    double y2[NumSpecies], y3[NumSpecies], f2[NumSpecies], f3[NumSpecies]; // stage points and f there

#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) k1[i] = s.Integrator.Rates[i];
    SolveCounted(s, k1);

#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) y2[i] = k1[i] * (h * A21) + y[i];
    EvalCounted(s, y2, f2);
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) k2[i] = f2[i] + k1[i] * C21;
    SolveCounted(s, k2);

#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) y3[i] = k2[i] * (A32 * h) + (k1[i] * (A31 * h) + y[i]);
    EvalCounted(s, y3, f3);
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) k3[i] = (k1[i] * C31 + f3[i]) + k2[i] * C32;
    SolveCounted(s, k3);

#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) k4[i] = (k1[i] * C41 + k3[i]) + k2[i] * C42;
    SolveCounted(s, k4);

#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) {
        w.Yn[i] = (((k1[i] * (B1 * h) + y[i]) + k2[i] * (B2 * h)) + k3[i] * (B3 * h)) + k4[i] * (B4 * h);
        w.E[i] = ((k1[i] * E1 + k2[i] * E2) + k4[i]) - k3[i];
    }
    w.Rho = WeightedMax(s.Integrator, w.E) * h;
}

// The weights are those of the step's start. Before a rejection the error is filtered through A^-1, which
// damps the stiff components that the raw measure overrates.
static bool PassesErrorTest(Solver &s) {
    const IntegratorState &in = s.Integrator;
    StepWork &w = s.Work;
    const double h = in.StepSize;
    if (h <= MinStep || w.Rho <= in.ErrorLimit) {
        w.Epsilon = w.Rho;
        return true;
    }
    SolveCounted(s, w.E);
    w.Filtered = WeightedMax(in, w.E) * h;
    if (w.Filtered < in.ErrorLimit) {
        w.Epsilon = w.Filtered;
        return true;
    }
    return false;
}

// Shrinks h until the error measure, scaled as h^3, falls below the limit, then one reduction more.
static void ReduceStepSize(IntegratorState &in, const StepWork &w) {
    double q = w.Filtered;
    double g = in.StepSize;
    do {
        q = q * ReductionOnError;
        g = g * ReductionOnStep;
    } while (!(q < in.ErrorLimit) && g > MinStep);
    const double reduced = g * ReductionOnStep;
    in.StepSize = reduced >= MinStep ? reduced : MinStep;
}

static void AcceptStep(Solver &s) {
    IntegratorState &in = s.Integrator;
    SetWeights(in, s.Work.Yn);
    for (int i = 0; i < NumSpecies; i++) s.State.y[i] = s.Work.Yn[i];
    EvalCounted(s, s.State.y, in.Rates);
    in.Time = in.Time + in.StepSize;
    s.Stats.Steps += 1;
    in.StepsSinceJacobian += 1;
}

// Keeps h, and with it the Jacobian and the factors, unless the error allows at least twice the step, the step
// passed only as smallest step or on the filtered measure, or the Jacobian has served its twenty steps.
static void ChooseNextStepSize(IntegratorState &in, const StepWork &w) {
    const double h = in.StepSize;
    const double hc = h < MinStep ? MinStep : h;
    double p = hc;
    if (!(w.Rho > in.ErrorLimit)) {
        double g = hc;
        double q = w.Epsilon;
        do {
            g = g * GrowthOnStep;
            q = q * GrowthOnError;
        } while (!(q >= in.ErrorLimit || g >= in.Remaining) && g < GrowthCeiling);
        p = g * ReductionOnStep; // one pass less than the pass that stopped the search
        if (p < ChangeThreshold * h && in.StepsSinceJacobian < JacobianAgeLimit) return;
    }
    in.StepSize = p > MaxStep ? MaxStep : p;
    in.JacobianStale = true;
}

static int GuardStepsOf(const AdvanceControl &control) {
    return control.GuardSteps > 0 ? control.GuardSteps : DefaultGuardSteps;
}

// A step that passed only because it was at MinStep, while its error exceeded the limit, is forced; a run of
// them means the tolerance cannot be met at any step size the integrator may take.
// Every step that the reduction search took down to the floor, below twice MinStep, is counted too, forced or
// not (the search may stop a pass above MinStep). A step fitted to the end of an interval is short only because
// the interval ends, and it ends the interval, so it is not counted.

static IntegratorStatus CountForcedStep(IntegratorState &in, const StepWork &w, const AdvanceControl &control) {
    const bool forced = in.StepSize <= MinStep && w.Rho > in.ErrorLimit;
    in.ForcedSteps = forced ? in.ForcedSteps + 1 : 0;
    const bool atFloor = in.StepSize < FloorStep && in.StepSize < in.Remaining;
    in.MinStepRun = atFloor ? in.MinStepRun + 1 : 0;
    if (in.ForcedSteps >= MaxForcedSteps) return IntegratorStatus::StepTooSmall;
    if (in.MinStepRun >= GuardStepsOf(control)) return IntegratorStatus::NoProgress;
    return IntegratorStatus::Ok;
}

// At the end of each window of GuardSteps steps: would the time still to go, at the window's pace, take more
// than MaxStepsToGo steps? Written without a division, so a window that covered no time at all fails too; a
// time to go that is not a number fails nothing.
IntegratorStatus CheckProgress(IntegratorState &in, const AdvanceControl &control) {
    const int window = GuardStepsOf(control);
    if (++in.WindowSteps < window) return IntegratorStatus::Ok;
    const double covered = in.Time - in.WindowStart;
    const double end = control.RunEnd > in.TargetTime ? control.RunEnd : in.TargetTime;
    in.WindowSteps = 0;
    in.WindowStart = in.Time;
    return covered * MaxStepsToGo < (end - in.Time) * window ? IntegratorStatus::NoProgress
                                                                      : IntegratorStatus::Ok;
}

// ============================================================================================================
// Operations
// ============================================================================================================

// Everything a step calls in this file is inlined into it, so that its vectors can stay in registers throughout.
[[gnu::flatten]] IntegratorStatus IntegratorStep(Solver &s) {
    IntegratorState &in = s.Integrator;
    if (!ToleranceUsable(in)) return IntegratorStatus::BadTolerance;
    if (!in.Started) {
        const IntegratorStatus status = StartIntegration(s);
        if (status != IntegratorStatus::Ok) return status;
    }
    FitToInterval(in);
    bool needMatrix = in.JacobianStale;
    if (needMatrix) RefreshJacobian(s);
    for (;;) {
        if (needMatrix && !FactorIterationMatrix(s)) return IntegratorStatus::Singular;
        AttemptStep(s);
        if (PassesErrorTest(s)) break;
        ReduceStepSize(in, s.Work);
        // A Jacobian of this very state is kept; an older one is replaced at the same y.
        if (in.StepsSinceJacobian != 0) RefreshJacobian(s);
        needMatrix = true;
    }
    const int bad = FirstNotFinite(s.Work.Yn);
    if (bad >= 0) {
        in.FailedVariable = bad;
        return IntegratorStatus::NotFinite;
    }
    AcceptStep(s);
    IntegratorStatus status = CountForcedStep(in, s.Work, s.Control);
    if (status == IntegratorStatus::Ok) status = CheckProgress(in, s.Control);
    ChooseNextStepSize(in, s.Work);
    return status;
}

// Forward differences, one column per species (see DifferenceJacobianInLanes). The eight perturbed evaluations
// go through the model as lanes of vectors, as many at once as the Solver's choice.
void ComputeJacobian(Solver &s) {
    IntegratorState &in = s.Integrator;
    DifferenceJacobianInLanes(in.Lanes, s.Constants, s.State.y, in.Rates, in.Jacobian);
    s.Stats.Funs += NumSpecies;
    s.Stats.Jacs += 1;
}

IntegratorStatus BuiltInAdvanceBy(Solver &s, double interval) {
    IntegratorState &in = s.Integrator;
    const AdvanceControl &control = s.Control;
    in.TargetTime = in.Time + interval;
    do {
        if (control.StepBudget != 0 && s.Stats.Steps >= control.StepBudget) return IntegratorStatus::BudgetSpent;
        const IntegratorStatus status = IntegratorStep(s);
        if (status != IntegratorStatus::Ok) return status;
        if (control.onStep != nullptr) control.onStep(control.stepContext, s);
        if (control.observe != nullptr && s.Stats.Steps % ObserveInterval == 0 && !control.observe(control.context, s))
            return IntegratorStatus::Stopped;
    } while (std::fabs(in.Time - in.TargetTime) > EndTolerance);
    return IntegratorStatus::Ok;
}
