#include "sim/rodas.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "sim/exact_jacobian.h"
#include "sim/kernel_lanes.h"
#include "sim/rates_of.h"
#include "sim/rodas_kernels.h"

// Step-size control, as in the published codes of these methods: the new step is h / fac with
// fac = err^ErrorExponent / Safety, kept between 1 / MaxGrowth and 1 / MaxShrink, and with the predictive rule
// (Gustafsson) after an accepted step that followed another.
static const double Safety = 0.9;
static const double MaxGrowth = 6.0;
static const double MaxShrink = 0.2;
static const double PredictiveErrorFloor = 1e-2; // the error measure the predictive rule remembers, at least
static const double MinStep = 1e-12;  // a step rejected at this size ends the run (StepTooSmall)
static const double MaxStep = 10.0;   // ceiling of every step
static const double SingularFactor = 0.8; // h is shrunk by this while the iteration matrix is singular ...
static const int MaxSingularShrinks = 200; // ... this many times at most, then the step fails with Singular
static const double FirstStepShare = 0.01; // the first step: this share of the time in which f changes y by
                                          // its own size, as the weights measure both
static const double FirstStepFallback = 1e-6; // when y or f is too small to measure that time

// ============================================================================================================
// Pieces of a step
// ============================================================================================================

struct Attempt {
    RodasAttempt Stages;
    double Measure; // the candidate's error measure: at most 1 passes
};

// The kernels of the method and of the width the solver's Lanes name.
template <class Tableau> static const RodasMethodKernels &KernelsOf(const Solver &s) {
    const RodasKernels &width = RodasKernelsInLanes(s.Integrator.Lanes);
    if constexpr (std::is_same_v<Tableau, Rodas4Tableau>)
        return width.rodas4;
    else
        return width.rodas5P;
}

static void EvalCounted(Solver &s, const double y[NumSpecies], double f[NumSpecies]) {
    RatesOf(s.Constants.k, y, f);
    s.Stats.Funs += 1;
}

static void JacobianCounted(Solver &s) {
    ExactJacobian(s.Constants, s.Rodas.Y, s.Rodas.Jacobian);
    s.Stats.Jacs += 1;
}

static int FirstNotFiniteIn(const double y[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++)
        if (!std::isfinite(y[i])) return i;
    return -1;
}

// The largest error component against the built-in method's bound, 2P (|y| + P), with |y| the larger of the
// step's start and end: 2P relative, 2P^2 absolute. A candidate that is not finite measures infinite.
static double ErrorMeasure(const double tolerance, const double y[NumSpecies], const double yn[NumSpecies],
                           const double e[NumSpecies]) {
    double m = 0.0;
#pragma GCC unroll 8
    for (int i = 0; i < NumSpecies; i++) {
        const double start = std::fabs(y[i]), end = std::fabs(yn[i]);
        const double w = std::fabs(e[i]) / ((start > end ? start : end) + tolerance);
        if (!(w <= m)) m = w; // a component that is not a number makes the measure one
    }
    if (FirstNotFiniteIn(yn) >= 0 || std::isnan(m)) return INFINITY;
    return m / (tolerance + tolerance);
}

// Builds and factors A = I - (h*gamma)*J, shrinking h while the matrix is singular; false when it stayed
// singular.
static bool FactorIterationMatrix(Solver &s, double gamma) {
    RodasState &r = s.Rodas;
    for (int shrinks = 0;; shrinks++) {
        BuildIterationMatrix(s.Linear, r.Jacobian, r.StepSize * gamma, s.Integrator.Lanes);
        if (FactorLU(s.Linear, s.Stats, s.Integrator.Lanes) == 0) return true;
        if (shrinks == MaxSingularShrinks) return false;
        r.StepSize = r.StepSize * SingularFactor;
    }
}

// The stages of one attempt of size r.StepSize from r.Y, with the factors of its iteration matrix.
template <class Tableau> static void AttemptStep(Solver &s, Attempt &a) {
    static_assert(Tableau::Stages <= MaxStages && Tableau::DenseTerms <= 3);
    const RodasState &r = s.Rodas;
    KernelsOf<Tableau>(s).stages(s.Constants, s.Linear, r.Y, r.Rates, r.StepSize * Tableau::Gamma, a.Stages);
    s.Stats.Funs += Tableau::Stages - 1;
    s.Stats.Slt += Tableau::Stages;
    a.Measure = ErrorMeasure(s.Integrator.Tolerance, r.Y, a.Stages.Yn, a.Stages.U[Tableau::Stages - 1]);
}

// err^ErrorExponent of an attempt's error measure.
template <class Tableau> static double ErrorPower(double measure) {
    return std::pow(measure, Tableau::ErrorExponent);
}

// The factor h is divided by after an attempt whose error measure has the ErrorPower power.
static double StepDivisor(double power) {
    const double fac = power / Safety;
    return fac < 1.0 / MaxGrowth ? 1.0 / MaxGrowth : (fac > 1.0 / MaxShrink ? 1.0 / MaxShrink : fac);
}

// The accepted attempt becomes the state; its end gives the rates and the Jacobian of the next step, and its
// error the size of the next. Its stages give the interpolant when the step ends beyond denseAfter: a step
// that ends earlier is only ever read at its end.
template <class Tableau> static void AcceptStep(Solver &s, const Attempt &a, double denseAfter) {
    RodasState &r = s.Rodas;
    const double h = r.StepSize;
    const double power = ErrorPower<Tableau>(a.Measure);
    double fac = StepDivisor(power);
    if (r.AcceptedStep > 0.0) {
        // (h_old / h) * (err^2 / err_old)^ErrorExponent / Safety, with the power of err_old kept from its step.
        fac = std::fmax(fac, StepDivisor((r.AcceptedStep / h) * (power * power / r.AcceptedErrorPower)));
    }
    r.AcceptedStep = h;
    r.AcceptedErrorPower = a.Measure > PredictiveErrorFloor ? power : ErrorPower<Tableau>(PredictiveErrorFloor);
    double next = h / fac;
    if (r.Rejected) next = std::fmin(next, h); // no growth right after a rejection
    r.Rejected = false;

    if (r.Time + h > denseAfter) KernelsOf<Tableau>(s).dense(a.Stages, r.Dense);
    for (int n = 0; n < NumSpecies; n++) {
        r.Start[n] = r.Y[n];
        r.Y[n] = a.Stages.Yn[n];
    }
    r.StepStart = r.Time;
    r.LastStep = h;
    r.Time = r.Time + h;
    r.StepSize = std::fmax(MinStep, std::fmin(next, MaxStep));
    EvalCounted(s, r.Y, r.Rates);
    JacobianCounted(s);
    s.Stats.Steps += 1;
}

// One accepted step from r.Time: attempts until one passes the error test, the step shrinking after each. The
// step's interpolant is formed when it ends beyond denseAfter.
template <class Tableau> static IntegratorStatus TakeStep(Solver &s, double denseAfter) {
    RodasState &r = s.Rodas;
    Attempt a;
    for (;;) {
        if (!FactorIterationMatrix(s, Tableau::Gamma)) return IntegratorStatus::Singular;
        AttemptStep<Tableau>(s, a);
        if (a.Measure <= 1.0) break;
        r.RejectedSteps += 1;
        if (r.StepSize <= MinStep) {
            const int bad = FirstNotFiniteIn(a.Stages.Yn);
            if (bad < 0) return IntegratorStatus::StepTooSmall;
            s.Integrator.FailedVariable = bad;
            return IntegratorStatus::NotFinite;
        }
        // A measure that is not finite gives the largest shrink.
        const double reduced = r.StepSize / StepDivisor(ErrorPower<Tableau>(std::fmin(a.Measure, 1e300)));
        r.StepSize = reduced > MinStep ? reduced : MinStep;
        r.Rejected = true;
    }
    AcceptStep<Tableau>(s, a, denseAfter);
    return IntegratorStatus::Ok;
}

// ============================================================================================================
// Start, interpolation and the interval
// ============================================================================================================

// The first step of a size from the weighted sizes of y and f: FirstStepShare of |y| / |f|.
static double FirstStepSize(const RodasState &r, double tolerance) {
    double ySize = 0.0, fSize = 0.0;
    for (int n = 0; n < NumSpecies; n++) {
        const double scale = std::fabs(r.Y[n]) + tolerance;
        ySize = std::fmax(ySize, std::fabs(r.Y[n]) / scale);
        fSize = std::fmax(fSize, std::fabs(r.Rates[n]) / scale);
    }
    const double h = ySize > 1e-5 && fSize > 1e-5 ? FirstStepShare * ySize / fSize : FirstStepFallback;
    return std::fmax(MinStep, std::fmin(h, MaxStep));
}

// Starts the method from the caller's state at Integrator.Time: a new simulation, or one whose state the caller
// changed. A step size already set (by an earlier step, or by the caller) is kept. A state that is not finite is
// refused (NotFinite).
static IntegratorStatus StartFromCallersState(Solver &s) {
    RodasState &r = s.Rodas;
    IntegratorState &in = s.Integrator;
    const int bad = FirstNotFiniteIn(s.State.y);
    if (bad >= 0) {
        in.FailedVariable = bad;
        return IntegratorStatus::NotFinite;
    }
    if (in.Lanes == KernelLanes::ForThisCpu) in.Lanes = KernelLanesOfThisCpu();
    for (int n = 0; n < NumSpecies; n++) r.Y[n] = s.State.y[n];
    r.Time = in.Time;
    r.StepStart = in.Time;
    r.LastStep = 0.0;
    r.AcceptedStep = 0.0;
    r.Rejected = false;
    EvalCounted(s, r.Y, r.Rates);
    JacobianCounted(s);
    if (!(r.StepSize > 0.0)) r.StepSize = FirstStepSize(r, in.Tolerance);
    r.Started = true;
    in.Started = true;
    in.WindowStart = in.Time;
    in.WindowSteps = 0;
    return IntegratorStatus::Ok;
}

static bool CallerChangedState(const Solver &s) {
    return std::memcmp(s.State.y, s.Rodas.Shown, sizeof s.Rodas.Shown) != 0 ||
           s.Integrator.Time != s.Rodas.ShownTime;
}

// The state at time t within the last step (its end exactly at its end), into Solver::State and Integrator.Time,
// remembered as shown.
template <class Tableau> static void ShowStateAt(Solver &s, double t) {
    RodasState &r = s.Rodas;
    double *y = s.State.y;
    if (t == r.Time || r.LastStep == 0.0) {
        for (int n = 0; n < NumSpecies; n++) y[n] = r.Y[n];
    } else {
        const double theta = (t - r.StepStart) / r.LastStep, rest = 1.0 - theta;
        for (int n = 0; n < NumSpecies; n++) {
            double w = r.Dense[Tableau::DenseTerms - 1][n];
            for (int d = Tableau::DenseTerms - 2; d >= 0; d--) w = r.Dense[d][n] + theta * w;
            y[n] = rest * r.Start[n] + theta * (r.Y[n] + rest * w);
        }
    }
    s.Integrator.Time = t;
    for (int n = 0; n < NumSpecies; n++) r.Shown[n] = y[n];
    r.ShownTime = t;
}

// The end of the last step, for a caller that follows every step: its state and time, as ShowStateAt shows them,
// and its rates in Integrator.Rates, where the built-in method keeps those of its state.
template <class Tableau> static void ShowStepEnd(Solver &s) {
    ShowStateAt<Tableau>(s, s.Rodas.Time);
    std::memcpy(s.Integrator.Rates, s.Rodas.Rates, sizeof s.Integrator.Rates);
}

// The tolerance is usable, and the method runs from the caller's state: Ok, or why it cannot start.
static IntegratorStatus Prepare(Solver &s) {
    const double tolerance = s.Integrator.Tolerance;
    if (!(tolerance > 0.0 && std::isfinite(tolerance))) return IntegratorStatus::BadTolerance;
    if (!s.Rodas.Started || CallerChangedState(s)) return StartFromCallersState(s);
    return IntegratorStatus::Ok;
}

template <class Tableau> static IntegratorStatus AdvanceWith(Solver &s, double interval) {
    IntegratorState &in = s.Integrator;
    RodasState &r = s.Rodas;
    const AdvanceControl &control = s.Control;
    const IntegratorStatus prepared = Prepare(s);
    if (prepared != IntegratorStatus::Ok) return prepared;
    const double target = in.Time + (interval >= 0.0 ? interval : 0.0);
    in.TargetTime = target;
    while (r.Time < target) {
        if (control.StepBudget != 0 && s.Stats.Steps >= control.StepBudget) {
            ShowStateAt<Tableau>(s, r.Time);
            return IntegratorStatus::BudgetSpent;
        }
        IntegratorStatus status = TakeStep<Tableau>(s, target);
        const double reached = r.Time < target ? r.Time : target;
        if (status == IntegratorStatus::Ok) {
            in.Time = reached;
            status = CheckProgress(in, control);
        }
        if (status != IntegratorStatus::Ok) {
            ShowStateAt<Tableau>(s, reached);
            return status;
        }
        if (control.onStep != nullptr) {
            ShowStepEnd<Tableau>(s);
            control.onStep(control.stepContext, s);
        }
        if (control.observe != nullptr && s.Stats.Steps % ObserveInterval == 0) {
            ShowStateAt<Tableau>(s, reached);
            if (!control.observe(control.context, s)) return IntegratorStatus::Stopped;
        }
    }
    ShowStateAt<Tableau>(s, target);
    return IntegratorStatus::Ok;
}

template <class Tableau> static IntegratorStatus StepWith(Solver &s) {
    const IntegratorStatus prepared = Prepare(s);
    if (prepared != IntegratorStatus::Ok) return prepared;
    const IntegratorStatus status = TakeStep<Tableau>(s, -INFINITY);
    ShowStateAt<Tableau>(s, s.Rodas.Time);
    return status;
}

// ============================================================================================================
// Operations
// ============================================================================================================

IntegratorStatus RodasAdvanceBy(Solver &s, double interval) {
    if (s.Method == IntegrationMethod::Rodas4) return AdvanceWith<Rodas4Tableau>(s, interval);
    return AdvanceWith<Rodas5PTableau>(s, interval);
}

IntegratorStatus RodasStep(Solver &s) {
    if (s.Method == IntegrationMethod::Rodas4) return StepWith<Rodas4Tableau>(s);
    return StepWith<Rodas5PTableau>(s);
}

const RodasKernels &RodasKernelsInLanes(KernelLanes lanes) {
#if KINOVEX_VECTOR_KERNELS
    if (lanes == KernelLanes::Four) return RodasKernelsFourLanes();
    if (lanes == KernelLanes::Two) return RodasKernelsTwoLanes();
#endif
    return RodasKernelsOneLane();
}
