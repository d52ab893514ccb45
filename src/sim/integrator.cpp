#include "sim/integrator.h"

#include <cmath>

#include "sim/lu.h"
#include "sim/solver_stats.h"

IntegratorState Integrator;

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
static const double RelativeIncrement = 1e-7; // perturbation of y[j] in the difference Jacobian ...
static const double MinIncrement = 1e-12;     // ... and its floor
static const double EndTolerance = 1e-12;     // AdvanceBy ends when |Time - TargetTime| is at most this

// Guards, so that no input can make the integration loop for ever or run on with numbers that are not finite.
// The first three never change a step that would also end without them; the last two end a run that could not
// give a usable result.
//  - The zero-pivot retries stop after MaxSingularShrinks shrinks by SingularFactor (0.8^200 = 4e-20 takes even
//    MaxStep far below MinStep); the step then fails with IntegratorSingular. A is singular only where
//    1/(h*Gamma) is an eigenvalue of J, at no more than eight step sizes, so with a finite Jacobian the first
//    shrink or two always succeed; the bound is for entries that are not finite.
//  - The reduction search after a rejection also stops once its step has reached MinStep: from there the
//    reduced step is MinStep whatever the further passes would give. This ends the search for an error measure
//    that is infinite or not a number (h is one when the target time is not a number). A reduced step that is
//    not a number is taken as MinStep.
//  - The growth search also stops at GrowthCeiling: any proposal from there on exceeds twice every possible
//    step and MaxStep, so it ends as MaxStep with a new Jacobian, as the unbounded search would.
//  - A proposed state that is not finite is not accepted: the step fails with IntegratorNotFinite and names
//    the first such variable; y and Time stay those of the last accepted state. An initial state that is not
//    finite is refused by the first step the same way. Checking the eight values costs next to nothing.
//  - A step at MinStep is taken without error test. When its error exceeds the limit, the next step is MinStep
//    again, and the run would crawl on at 1e-12 time units per step; after MaxForcedSteps such steps in a row
//    (1e-9 time units) the step fails with IntegratorStepTooSmall.
// A Tolerance that is not a finite positive number would leave the error test without meaning (and the searches
// above without end), so IntegratorStep refuses it with IntegratorBadTolerance before it touches anything.
static const int MaxSingularShrinks = 200;
static const double GrowthCeiling = 4.0 * MaxStep;
static const int MaxForcedSteps = 1000;

// ============================================================================================================
// Working vectors of one attempt, formed anew in every attempt
// ============================================================================================================

struct StepWork {
    double K1[NumSpecies], K2[NumSpecies], K3[NumSpecies], K4[NumSpecies]; // stage vectors
    double Y2[NumSpecies], Y3[NumSpecies];                                 // stage points
    double F2[NumSpecies], F3[NumSpecies];                                 // f(Y2), f(Y3)
    double Yn[NumSpecies];                                                 // candidate solution
    double E[NumSpecies];                                                  // error vector
    double Rho;      // raw error measure of the attempt
    double Epsilon;  // the measure the accepted step passed with (raw or filtered)
    double Filtered; // filtered measure of a rejected attempt
};
static StepWork Work;

// ============================================================================================================
// Pieces of a step
// ============================================================================================================

static void EvalCounted(const double y[NumSpecies], double f[NumSpecies]) {
    EvalRates(y, f);
    Stats.Funs += 1;
}

static void SetWeights(const double y[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++) Integrator.Weights[i] = 1.0 / (std::fabs(y[i]) + Integrator.Tolerance);
}

// Largest weighted component; a component that is not a number never raises it.
static double WeightedMax(const double e[NumSpecies]) {
    double m = 0.0;
    for (int i = 0; i < NumSpecies; i++) {
        const double w = std::fabs(e[i]) * Integrator.Weights[i];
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

static bool ToleranceUsable() { return Integrator.Tolerance > 0.0 && std::isfinite(Integrator.Tolerance); }

// First step of the process: rates and weights of the initial state. An initial state that is not finite is
// refused here, so the failure names the concentration that was given, not one it spread to.
static int StartIntegration() {
    const int bad = FirstNotFinite(State.y);
    if (bad >= 0) {
        Integrator.FailedVariable = bad;
        return IntegratorNotFinite;
    }
    Integrator.Started = true;
    EvalCounted(State.y, Integrator.Rates);
    SetWeights(State.y);
    Integrator.StepsSinceJacobian = 0;
    Integrator.JacobianStale = true;
    Integrator.ErrorLimit = Integrator.Tolerance + Integrator.Tolerance;
    return IntegratorOk;
}

// Never step past the end of the interval. A shortening that changes h by more than FitTolerance needs a new
// matrix; a smaller one keeps the old factors.
static void FitToInterval() {
    Integrator.Remaining = Integrator.TargetTime - Integrator.Time;
    if (!(Integrator.Remaining >= Integrator.StepSize)) {
        const double old = Integrator.StepSize;
        Integrator.StepSize = Integrator.Remaining;
        if (std::fabs(old - Integrator.StepSize) > FitTolerance) Integrator.JacobianStale = true;
    }
}

static void RefreshJacobian() {
    ComputeJacobian();
    Integrator.StepsSinceJacobian = 0;
}

// Builds and factors A = I - (h*Gamma)*J, shrinking h while the matrix is singular. False when it stayed
// singular; the matrix then holds nothing usable, so the next step starts with a new Jacobian.
static bool FactorIterationMatrix() {
    for (int shrinks = 0;; shrinks++) {
        BuildIterationMatrix(Integrator.StepSize * Gamma);
        const int stage = FactorLU();
        Integrator.JacobianStale = false;
        if (stage == 0) return true;
        if (shrinks == MaxSingularShrinks) {
            Integrator.JacobianStale = true;
            return false;
        }
        Integrator.StepSize = Integrator.StepSize * SingularFactor;
    }
}

// Four stages, two new evaluations of f, four solves; forms the candidate Yn, the error vector E and the raw
// error measure.
static void AttemptStep() {
    const double h = Integrator.StepSize;
    const double *y = State.y;
    StepWork &s = Work;

    for (int i = 0; i < NumSpecies; i++) s.K1[i] = Integrator.Rates[i];
    SolveLU(s.K1);

    for (int i = 0; i < NumSpecies; i++) s.Y2[i] = s.K1[i] * (h * A21) + y[i];
    EvalCounted(s.Y2, s.F2);
    for (int i = 0; i < NumSpecies; i++) s.K2[i] = s.F2[i] + s.K1[i] * C21;
    SolveLU(s.K2);

    for (int i = 0; i < NumSpecies; i++) s.Y3[i] = s.K2[i] * (A32 * h) + (s.K1[i] * (A31 * h) + y[i]);
    EvalCounted(s.Y3, s.F3);
    for (int i = 0; i < NumSpecies; i++) s.K3[i] = (s.K1[i] * C31 + s.F3[i]) + s.K2[i] * C32;
    SolveLU(s.K3);

    for (int i = 0; i < NumSpecies; i++) s.K4[i] = (s.K1[i] * C41 + s.K3[i]) + s.K2[i] * C42;
    SolveLU(s.K4);

    for (int i = 0; i < NumSpecies; i++) {
        s.Yn[i] = (((s.K1[i] * (B1 * h) + y[i]) + s.K2[i] * (B2 * h)) + s.K3[i] * (B3 * h)) + s.K4[i] * (B4 * h);
        s.E[i] = ((s.K1[i] * E1 + s.K2[i] * E2) + s.K4[i]) - s.K3[i];
    }
    s.Rho = WeightedMax(s.E) * h;
}

// The weights are those of the step's start. Before a rejection the error is filtered through A^-1, which
// damps the stiff components that the raw measure overrates.
static bool PassesErrorTest() {
    const double h = Integrator.StepSize;
    if (h <= MinStep || Work.Rho <= Integrator.ErrorLimit) {
        Work.Epsilon = Work.Rho;
        return true;
    }
    SolveLU(Work.E);
    Work.Filtered = WeightedMax(Work.E) * h;
    if (Work.Filtered < Integrator.ErrorLimit) {
        Work.Epsilon = Work.Filtered;
        return true;
    }
    return false;
}

// Shrinks h until the error measure, scaled as h^3, falls below the limit, then one reduction more.
static void ReduceStepSize() {
    double q = Work.Filtered;
    double g = Integrator.StepSize;
    do {
        q = q * ReductionOnError;
        g = g * ReductionOnStep;
    } while (!(q < Integrator.ErrorLimit) && g > MinStep);
    const double reduced = g * ReductionOnStep;
    Integrator.StepSize = reduced >= MinStep ? reduced : MinStep;
}

static void AcceptStep() {
    SetWeights(Work.Yn);
    for (int i = 0; i < NumSpecies; i++) State.y[i] = Work.Yn[i];
    EvalCounted(State.y, Integrator.Rates);
    Integrator.Time = Integrator.Time + Integrator.StepSize;
    Stats.Steps += 1;
    Integrator.StepsSinceJacobian += 1;
}

// Keeps h, and with it the Jacobian and the factors, unless the error allows at least twice the step, the step
// passed only as smallest step or on the filtered measure, or the Jacobian has served its twenty steps.
static void ChooseNextStepSize() {
    const double h = Integrator.StepSize;
    const double hc = h < MinStep ? MinStep : h;
    double p = hc;
    if (!(Work.Rho > Integrator.ErrorLimit)) {
        double g = hc;
        double q = Work.Epsilon;
        do {
            g = g * GrowthOnStep;
            q = q * GrowthOnError;
        } while (!(q >= Integrator.ErrorLimit || g >= Integrator.Remaining) && g < GrowthCeiling);
        p = g * ReductionOnStep; // one pass less than the pass that stopped the search
        if (p < ChangeThreshold * h && Integrator.StepsSinceJacobian < JacobianAgeLimit) return;
    }
    Integrator.StepSize = p > MaxStep ? MaxStep : p;
    Integrator.JacobianStale = true;
}

// A step that passed only because it was at MinStep, while its error exceeded the limit, is forced; a run of
// them means the tolerance cannot be met at any step size the integrator may take.
static int CountForcedStep() {
    const bool forced = Integrator.StepSize <= MinStep && Work.Rho > Integrator.ErrorLimit;
    Integrator.ForcedSteps = forced ? Integrator.ForcedSteps + 1 : 0;
    return Integrator.ForcedSteps >= MaxForcedSteps ? IntegratorStepTooSmall : IntegratorOk;
}

// ============================================================================================================
// Operations
// ============================================================================================================

int IntegratorStep() {
    if (!ToleranceUsable()) return IntegratorBadTolerance;
    if (!Integrator.Started) {
        const int status = StartIntegration();
        if (status != IntegratorOk) return status;
    }
    FitToInterval();
    bool needMatrix = Integrator.JacobianStale;
    if (needMatrix) RefreshJacobian();
    for (;;) {
        if (needMatrix && !FactorIterationMatrix()) return IntegratorSingular;
        AttemptStep();
        if (PassesErrorTest()) break;
        ReduceStepSize();
        // A Jacobian of this very state is kept; an older one is replaced at the same y.
        if (Integrator.StepsSinceJacobian != 0) RefreshJacobian();
        needMatrix = true;
    }
    const int bad = FirstNotFinite(Work.Yn);
    if (bad >= 0) {
        Integrator.FailedVariable = bad;
        return IntegratorNotFinite;
    }
    AcceptStep();
    const int status = CountForcedStep();
    ChooseNextStepSize();
    return status;
}

void ComputeJacobian() {
    double p[NumSpecies];
    for (int j = 0; j < NumSpecies; j++) {
        const double s = State.y[j];
        double delta = RelativeIncrement * std::fabs(s);
        if (delta < MinIncrement) delta = MinIncrement;
        State.y[j] = s + delta;
        EvalCounted(State.y, p);
        const double r = 1.0 / delta;
        for (int i = 0; i < NumSpecies; i++) Integrator.Jacobian[i][j] = (p[i] - Integrator.Rates[i]) * r;
        State.y[j] = s; // the saved value, exactly
    }
    Stats.Jacs += 1;
}

int AdvanceBy(double interval) {
    Integrator.TargetTime = Integrator.Time + interval;
    do {
        const int status = IntegratorStep();
        if (status != IntegratorOk) return status;
    } while (std::fabs(Integrator.Time - Integrator.TargetTime) > EndTolerance);
    return IntegratorOk;
}
