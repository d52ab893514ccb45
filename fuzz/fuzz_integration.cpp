// Fuzz target: a parameter file read, checked and run as the program runs it (the transient, then NumPoints
// intervals of DeltaSolve), on one Solver with a step budget, by one of the integration methods: the input's
// length picks it, so that the mutations of any input reach every method.
//
// Every run the check lets through must end, or get on at a pace that ends it: a run that spends the budget must
// have covered enough time to reach the end of the run within MaxStepsToGo further steps at its average pace.
// The integrator's own progress check judges a run here after GuardSteps (instead of the program's 200000, so
// that an input takes a fraction of a second): it lets a run through two windows of 20000 steps only at a pace
// that leaves at most about 1.2e13 steps to go, so a run beyond MaxStepsToGo is one that got past it. Whatever the ending, the state stays finite (or is the initial one, refused as not finite), the time never goes back and the run never passes its
// end (as far as adding the intervals up rounds it: 100,000 samples of 0.1 after 1050 reach 11050 + 2.3e-8). No
// accepted step ends before the one before, and every one ends at a finite state.
#include "app/parameter_file.h"
#include "app/sampling.h"
#include "fuzz_support.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Two windows of the progress check and a little more: a few tenths of a second in the instrumented build for
// most inputs, a few seconds for the slowest (fuzz/run allows 10).
const int GuardSteps = 20000;
const long long StepBudget = 45000;
// The built-in method takes a step in every interval, so the step budget bounds the intervals too; the high-order
// methods serve the intervals within a long step from its interpolant, without a step, so a run of many short
// intervals in a steady state stops after this many, a few tenths of a second in the instrumented build.
const int IntervalBudget = 1000000;
const double MaxStepsToGo = 2e13;

struct Watch {
    double lastTime;
    double lastStepEnd;
};

// Called after every accepted step, with the step's end as the state.
void WatchStep(void *context, const Solver &s) {
    Watch &watch = *static_cast<Watch *>(context);
    FUZZ_CHECK(s.Integrator.Time >= watch.lastStepEnd, "step %lld ended at %.17g, before %.17g", s.Stats.Steps,
               s.Integrator.Time, watch.lastStepEnd);
    for (int i = 0; i < NumSpecies; i++)
        FUZZ_CHECK(std::isfinite(s.State.y[i]), "y[%d] = %g at the end of step %lld", i, s.State.y[i], s.Stats.Steps);
    watch.lastStepEnd = s.Integrator.Time;
}

// Called every ObserveInterval steps: the time only goes forward.
bool WatchTime(void *context, const Solver &s) {
    Watch &watch = *static_cast<Watch *>(context);
    FUZZ_CHECK(s.Stats.Steps % ObserveInterval == 0, "observed at step %lld", s.Stats.Steps);
    FUZZ_CHECK(s.Integrator.Time >= watch.lastTime, "time went back from %.17g to %.17g", watch.lastTime,
               s.Integrator.Time);
    watch.lastTime = s.Integrator.Time;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<char> bytes(data, data + size);
    FILE *file = size > 0 ? fmemopen(bytes.data(), size, "r") : std::fopen("/dev/null", "r");
    FUZZ_CHECK(file != nullptr, "cannot open the input as a stream");
    const Console console = NullConsole();
    const ParameterFile read = ReadParameterFile(file, "fuzz.dat", console);
    if (read.outcome != ParameterFileOutcome::Read) return 0;
    const RunParameters &p = read.parameters;
    if (CheckRunParameters(p, console) != RunCheck::Usable) return 0;

    RunParameters run = p;
    run.Method = MethodNames[size % std::size(MethodNames)].method;
    Solver s;
    StartSimulation(s, run);
    Watch watch = {0.0, -INFINITY};
    s.Control.StepBudget = StepBudget;
    s.Control.GuardSteps = GuardSteps;
    s.Control.observe = WatchTime;
    s.Control.context = &watch;
    s.Control.onStep = WatchStep;
    s.Control.stepContext = &watch;
    const double runEnd = s.Control.RunEnd;

    IntegratorStatus status = AdvanceBy(s, p.BegRange);
    const int intervals = p.NumPoints < IntervalBudget ? p.NumPoints : IntervalBudget;
    for (int i = 0; i < intervals && status == IntegratorStatus::Ok; i++) status = AdvanceBy(s, p.DeltaSolve);

    const double t = s.Integrator.Time;
    const int code = static_cast<int>(status);
    FUZZ_CHECK(status != IntegratorStatus::BadTolerance, "the checked Precision %g was refused", p.Precision);
    // An initial state that is not finite is refused as given, before the first step.
    const bool refusedAtStart = status == IntegratorStatus::NotFinite && !s.Integrator.Started;
    for (int i = 0; i < NumSpecies && !refusedAtStart; i++)
        FUZZ_CHECK(std::isfinite(s.State.y[i]), "y[%d] = %g after status %d", i, s.State.y[i], code);
    FUZZ_CHECK(t >= watch.lastTime, "time went back to %.17g", t);
    // Each interval's end is the time before it plus the interval, rounded by at most half a unit of the time.
    const double sumRounding = (intervals + 1.0) * std::fabs(runEnd) * DBL_EPSILON;
    FUZZ_CHECK(!(t > runEnd * (1 + 1e-12) + sumRounding + 1e-9), "time %.17g beyond the end %.17g", t, runEnd);
    if (status == IntegratorStatus::BudgetSpent) {
        const double toGo = runEnd - t;
        FUZZ_CHECK(!(t * MaxStepsToGo < toGo * StepBudget),
                   "at t = %.17g after %lld steps, %.17g to go would take more than %g steps", t, StepBudget, toGo,
                   MaxStepsToGo);
    }
    return 0;
}
