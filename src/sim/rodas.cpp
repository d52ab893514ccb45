#include "sim/rodas.h"

#include <cmath>
#include <cstring>

#include "sim/exact_jacobian.h"
#include "sim/kernel_lanes.h"
#include "sim/lu_solve.h"
#include "sim/rates_of.h"

// ============================================================================================================
// Coefficients
// ============================================================================================================

// A stiffly accurate Rosenbrock method of s stages in the form without matrix-vector products: with
// A = I - h*Gamma*J, the stage vectors are
//     A U_i = h*Gamma f(Y_i) + Gamma * sum_{j<i} C_ij U_j,
// where Y_1 = y, Y_i = y + sum_{j<i} a_ij U_j for the first Plain stages, and every later stage's argument is the
// one before plus the stage before (Y_i = Y_{i-1} + U_{i-1}); the solution is Y_s + U_s, and U_s, the difference
// from the embedded solution, is the error estimate. The dense output on the step is
//     y(t + theta h) = (1 - theta) y + theta (y1 + (1 - theta) (w_1 + theta (w_2 + theta w_3))),
// with w_r = sum_i H_ri U_i. The coefficients are written as published (rows of a_ij and C_ij from i = 2, as the
// stage that uses them); Gamma times C_ij is formed at compile time.

// Rodas5P, order 5 with an embedded solution of order 4, eight stages: G. Steinebach, "Construction of
// Rosenbrock-Wanner method Rodas5P and numerical benchmarks within the Julia Differential Equations package",
// BIT Numerical Mathematics 63, 27 (2023), its coefficients in the transformed form (gamma, a_ij, C_ij, and h_ij
// of the dense output of order 4).
struct Rodas5PTableau {
    static constexpr int Stages = 8, Plain = 6, DenseTerms = 3;
    static constexpr double ErrorExponent = 0.2; // 1 / (order of the embedded solution + 1)
    static constexpr double Gamma = 0.21193756319429014;
    static constexpr double A[Stages][Stages] = {
        {},
        {3.0},
        {2.849394379747939, 0.45842242204463923},
        {-6.954028509809101, 2.489845061869568, -10.358996098473584},
        {2.8029986275628964, 0.5072464736228206, -0.3988312541770524, -0.04721187230404641},
        {-7.502846399306121, 2.561846144803919, -11.627539656261098, -0.18268767659942256, 0.030198172008377946},
    };
    static constexpr double C[Stages][Stages] = {
        {},
        {-14.155112264123755},
        {-17.97296035885952, -2.859693295451294},
        {147.12150275711716, -1.41221402718213, 71.68940251302358},
        {165.43517024871676, -0.4592823456491126, 42.90938336958603, -5.961986721573306},
        {24.854864614690072, -3.0009227002832186, 47.4931110020768, 5.5814197821558125, -0.6610691825249471},
        {30.91273214028599, -3.1208243349937974, 77.79954646070892, 34.28646028294783, -19.097331116725623,
         -28.087943162872662},
        {37.80277123390563, -3.2571969029072276, 112.26918849496327, 66.9347231244047, -40.06618937091002,
         -54.66780262877968, -9.48861652309627},
    };
    static constexpr double H[DenseTerms][Stages] = {
        {25.948786856663858, -2.5579724845846235, 10.433815404888879, -2.3679251022685204, 0.524948541321073,
         1.1241088310450404, 0.4272876194431874, -0.17202221070155493},
        {-9.91568850695171, -0.9689944594115154, 3.0438037242978453, -24.495224566215796, 20.176138334709044,
         15.98066361424651, -6.789040303419874, -6.710236069923372},
        {11.419903575922262, 2.8879645146136994, 72.92137995996029, 80.12511834622643, -52.072871366152654,
         -59.78993625266729, -0.15582684282751913, 4.883087185713722},
    };
};

// Rodas4, order 4 with an embedded solution of order 3, six stages: E. Hairer, G. Wanner, Solving Ordinary
// Differential Equations II, Stiff and Differential-Algebraic Problems, 2nd ed., Springer 1996, Section IV.7
// (the method RODAS and its dense output of order 3).
struct Rodas4Tableau {
    static constexpr int Stages = 6, Plain = 5, DenseTerms = 2;
    static constexpr double ErrorExponent = 0.25;
    static constexpr double Gamma = 0.25;
    static constexpr double A[Stages][Stages] = {
        {},
        {1.544},
        {0.9466785280815826, 0.2557011698983284},
        {3.314825187068521, 2.896124015972201, 0.9986419139977817},
        {1.221224509226641, 6.019134481288629, 12.53708332932087, -0.6878860361058950},
    };
    static constexpr double C[Stages][Stages] = {
        {},
        {-5.6688},
        {-2.430093356833875, -0.2063599157091915},
        {-0.1073529058151375, -9.594562251023355, -20.47028614809616},
        {7.496443313967647, -10.24680431464352, -33.99990352819905, 11.70890893206160},
        {8.083246795921522, -7.981132988064893, -31.52159432874371, 16.31930543123136, -6.058818238834054},
    };
    static constexpr double H[DenseTerms][Stages] = {
        {10.12623508344586, -7.487995877610167, -34.80091861555747, -7.992771707568823, 1.025137723295662, 0.0},
        {-0.6762803392801253, 6.087714651680015, 16.43084320892478, 24.76722511418386, -6.594389125716872, 0.0},
    };
};

// Gamma * C_ij of a tableau, the stage sums' coefficients in the form above.
template <class Tableau> struct ScaledCouplings {
    double GC[Tableau::Stages][Tableau::Stages];
    constexpr ScaledCouplings() : GC{} {
        for (int i = 0; i < Tableau::Stages; i++)
            for (int j = 0; j < i; j++) GC[i][j] = Tableau::Gamma * Tableau::C[i][j];
    }
};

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

enum { MaxStages = 8 };

struct Attempt {
    double U[MaxStages][NumSpecies]; // the stage vectors
    double Yn[NumSpecies];     // the candidate solution
    double Measure;            // its error measure: at most 1 passes
};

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
static double ErrorMeasure(const double tolerance, const double y[NumSpecies], const Attempt &a,
                           const double e[NumSpecies]) {
    double m = 0.0;
    for (int i = 0; i < NumSpecies; i++) {
        const double scale = std::fmax(std::fabs(y[i]), std::fabs(a.Yn[i])) + tolerance;
        const double w = std::fabs(e[i]) / scale;
        if (!(w <= m)) m = w; // a component that is not a number makes the measure one
    }
    if (FirstNotFiniteIn(a.Yn) >= 0 || std::isnan(m)) return INFINITY;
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
    static constexpr ScaledCouplings<Tableau> couplings;
    const RodasState &r = s.Rodas;
    const double hg = r.StepSize * Tableau::Gamma;
    const double *y = r.Y;
    double argument[NumSpecies], f[NumSpecies];
#pragma GCC unroll 8
    for (int n = 0; n < NumSpecies; n++) argument[n] = y[n];
#pragma GCC unroll 8
    for (int i = 0; i < Tableau::Stages; i++) {
        if (i == 0) {
#pragma GCC unroll 8
            for (int n = 0; n < NumSpecies; n++) f[n] = r.Rates[n];
        } else {
            if (i < Tableau::Plain) {
#pragma GCC unroll 8
                for (int n = 0; n < NumSpecies; n++) {
                    double sum = y[n];
#pragma GCC unroll 8
                    for (int j = 0; j < i; j++) sum = sum + Tableau::A[i][j] * a.U[j][n];
                    argument[n] = sum;
                }
            } else {
#pragma GCC unroll 8
                for (int n = 0; n < NumSpecies; n++) argument[n] = argument[n] + a.U[i - 1][n];
            }
            EvalCounted(s, argument, f);
        }
        double *u = a.U[i];
#pragma GCC unroll 8
        for (int n = 0; n < NumSpecies; n++) {
            double sum = hg * f[n];
#pragma GCC unroll 8
            for (int j = 0; j < i; j++) sum = sum + couplings.GC[i][j] * a.U[j][n];
            u[n] = sum;
        }
        SubstituteFactors(s.Linear, u);
        s.Stats.Slt += 1;
    }
#pragma GCC unroll 8
    for (int n = 0; n < NumSpecies; n++) a.Yn[n] = argument[n] + a.U[Tableau::Stages - 1][n];
    a.Measure = ErrorMeasure(s.Integrator.Tolerance, y, a, a.U[Tableau::Stages - 1]);
}

// The factor h is divided by after an attempt with this error measure.
template <class Tableau> static double StepDivisor(double measure) {
    const double fac = std::pow(measure, Tableau::ErrorExponent) / Safety;
    return std::fmin(1.0 / MaxShrink, std::fmax(1.0 / MaxGrowth, fac));
}

// The accepted attempt becomes the state; its stages give the interpolant, its end the rates and the Jacobian
// of the next step, and its error the size of the next.
template <class Tableau> static void AcceptStep(Solver &s, const Attempt &a) {
    RodasState &r = s.Rodas;
    const double h = r.StepSize;
    double fac = StepDivisor<Tableau>(a.Measure);
    if (r.AcceptedStep > 0.0) {
        const double predicted =
            (r.AcceptedStep / h) * std::pow(a.Measure * a.Measure / r.AcceptedError, Tableau::ErrorExponent) /
            Safety;
        fac = std::fmax(fac, std::fmin(1.0 / MaxShrink, std::fmax(1.0 / MaxGrowth, predicted)));
    }
    r.AcceptedStep = h;
    r.AcceptedError = std::fmax(PredictiveErrorFloor, a.Measure);
    double next = h / fac;
    if (r.Rejected) next = std::fmin(next, h); // no growth right after a rejection
    r.Rejected = false;

    for (int d = 0; d < Tableau::DenseTerms; d++)
        for (int n = 0; n < NumSpecies; n++) {
            double sum = 0.0;
            for (int i = 0; i < Tableau::Stages; i++) sum = sum + Tableau::H[d][i] * a.U[i][n];
            r.Dense[d][n] = sum;
        }
    for (int n = 0; n < NumSpecies; n++) {
        r.Start[n] = r.Y[n];
        r.Y[n] = a.Yn[n];
    }
    r.StepStart = r.Time;
    r.LastStep = h;
    r.Time = r.Time + h;
    r.StepSize = std::fmax(MinStep, std::fmin(next, MaxStep));
    EvalCounted(s, r.Y, r.Rates);
    JacobianCounted(s);
    s.Stats.Steps += 1;
}

// One accepted step from r.Time: attempts until one passes the error test, the step shrinking after each.
template <class Tableau> [[gnu::flatten]] static IntegratorStatus TakeStep(Solver &s) {
    RodasState &r = s.Rodas;
    Attempt a;
    for (;;) {
        if (!FactorIterationMatrix(s, Tableau::Gamma)) return IntegratorStatus::Singular;
        AttemptStep<Tableau>(s, a);
        if (a.Measure <= 1.0) break;
        r.RejectedSteps += 1;
        if (r.StepSize <= MinStep) {
            const int bad = FirstNotFiniteIn(a.Yn);
            if (bad < 0) return IntegratorStatus::StepTooSmall;
            s.Integrator.FailedVariable = bad;
            return IntegratorStatus::NotFinite;
        }
        // A measure that is not finite gives the largest shrink.
        const double reduced = r.StepSize / StepDivisor<Tableau>(std::fmin(a.Measure, 1e300));
        r.StepSize = reduced > MinStep ? reduced : MinStep;
        r.Rejected = true;
    }
    AcceptStep<Tableau>(s, a);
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
        IntegratorStatus status = TakeStep<Tableau>(s);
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
            // The step's end, where the method's own state and rates are, as the built-in method shows its steps.
            ShowStateAt<Tableau>(s, r.Time);
            for (int n = 0; n < NumSpecies; n++) in.Rates[n] = r.Rates[n];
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
    const IntegratorStatus status = TakeStep<Tableau>(s);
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
