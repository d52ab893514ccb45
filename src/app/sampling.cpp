#include "app/sampling.h"

#include <time.h>

#include <cstdint>
#include <cstdio>

#include "app/trajectory_file.h"
#include "sim/species.h"

// ---------------------------------------------------------------------------------------------------------------
// Clock and conversions
// ---------------------------------------------------------------------------------------------------------------

// Wall-clock seconds from a 32-bit millisecond tick counter: the monotonic clock in milliseconds, cut to 32 bits
// and read as a signed number, then taken back to its unsigned value. The counter wraps after about 49.7 days; an
// interval across the wrap comes out negative and is reported as it is.
static double ElapsedSeconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t milliseconds = static_cast<uint64_t>(now.tv_sec) * 1000u + static_cast<uint64_t>(now.tv_nsec) / 1000000u;
    int32_t ticks = static_cast<int32_t>(static_cast<uint32_t>(milliseconds));
    double seconds = static_cast<double>(ticks);
    if (seconds < 0) seconds += 4294967296.0;
    return seconds * 0.001;
}

// The share of the end time reached. An end time of 0 (a run that ends before time 1) counts as complete.
static double PercentReached(double time, int sampleTarget) {
    if (sampleTarget == 0) return 100.0;
    return time * 100.0 / static_cast<double>(sampleTarget);
}

// ---------------------------------------------------------------------------------------------------------------
// Progress on the diagnostics
// ---------------------------------------------------------------------------------------------------------------

// A long transient writes nothing of its own, and the samples' percentage gives no time to go. While a phase runs
// longer than ProgressDelay, and the diagnostics reach a terminal, one text after the cursor says how far the
// phase is and how long the rest will take. It is redrawn every ProgressPeriod and erased when the phase ends.
// The cursor is saved before it and restored after it, so the run's own text, which may share the terminal, goes
// on where it stood; the run's output gets nothing. The integrator calls in every ObserveInterval steps, a few
// milliseconds apart, and changes no step for it.
static const double ProgressDelay = 1.0;  // seconds
static const double ProgressPeriod = 0.5; // seconds

struct PhaseProgress {
    const Console *console;
    SamplingWatch *watch; // may stop the run and reads its share, or nullptr
    bool sharesPercent;   // the watch's share comes from here (the transient; the samples give it with their text)
    bool onTerminal;      // the progress is drawn (the diagnostics reach a terminal)
    const char *phase; // what runs: "transient" or "samples"
    double from, to;   // the model times the phase runs between
    double started;    // wall clock at its start
    double shownAt;    // wall clock of the last drawing
    bool shown;        // the text is on the terminal
};

void FormatDuration(double seconds, char text[24]) {
    if (seconds < 120) std::snprintf(text, 24, "%.0f s", seconds);
    else if (seconds < 7200) std::snprintf(text, 24, "%.0f min", seconds / 60);
    else std::snprintf(text, 24, "%.1f h", seconds / 3600);
}

// The share of the phase done when the solver stands at time: 0 at its start, 1 at its end.
static double PhaseShare(const PhaseProgress &p, double time) { return (time - p.from) / (p.to - p.from); }

static void ShowProgress(PhaseProgress &p, const Solver &solver) {
    const double now = ElapsedSeconds();
    const double elapsed = now - p.started;
    if (elapsed < ProgressDelay || (p.shown && now - p.shownAt < ProgressPeriod)) return;
    const double share = PhaseShare(p, solver.Integrator.Time);
    if (!(share > 0 && share < 1)) return;
    char rest[24];
    FormatDuration(elapsed * (1 - share) / share, rest);
    Flush(*p.console); // the run's own text first, so that the cursor stands after it
    Warn(*p.console, "\0337  (%s %.1f %% done, about %s to go)\033[K\0338", p.phase, share * 100, rest);
    p.shown = true;
    p.shownAt = now;
}

// The integrator's look at a phase every few milliseconds: the progress on a terminal, the watch's share of the
// run, and whether the watch wants the run to end, so that a long transient stops too.
static bool ObservePhase(void *context, const Solver &solver) {
    PhaseProgress &p = *static_cast<PhaseProgress *>(context);
    if (p.onTerminal) ShowProgress(p, solver);
    if (p.watch == nullptr) return true;
    if (p.sharesPercent) {
        const double percent = PercentReached(solver.Integrator.Time, static_cast<int>(solver.Control.RunEnd));
        p.watch->percent.store(static_cast<int>(percent), std::memory_order_relaxed);
    }
    return !p.watch->stop.stop_requested();
}

enum class Phase { Transient, Samples };

// Starts watching a phase that runs the solver from its time over span: when the diagnostics reach a terminal
// or another thread watches the run.
static void StartProgress(PhaseProgress &progress, Solver &solver, Phase phase, double span, SamplingWatch *watch,
                          const Console &console) {
    const bool transient = phase == Phase::Transient;
    const double from = solver.Integrator.Time;
    const char *name = transient ? "transient" : "samples";
    progress = {&console, watch, transient, console.err.terminal, name, from, from + span, ElapsedSeconds(), 0, false};
    solver.Control.observe = progress.onTerminal || watch != nullptr ? ObservePhase : nullptr;
    solver.Control.context = &progress;
}

// Erases the text, if it was drawn, and stops watching.
static void EndProgress(PhaseProgress &progress, Solver &solver) {
    if (progress.shown) Warn(*progress.console, "\033[K");
    progress.shown = false;
    solver.Control.observe = nullptr;
    solver.Control.context = nullptr;
}

// ---------------------------------------------------------------------------------------------------------------
// Integration with its one failure message
// ---------------------------------------------------------------------------------------------------------------

// Why the integrator gave up, as the end of the failure line.
static const char *FailureReason(IntegratorStatus status) {
    switch (status) {
    case IntegratorStatus::Singular: return "the iteration matrix stays singular";
    case IntegratorStatus::StepTooSmall: return "the step stays at its smallest size without meeting the tolerance";
    case IntegratorStatus::NoProgress: return "the steps have become too small to reach the end of the run";
    case IntegratorStatus::BadTolerance: return "the tolerance is not a finite positive number";
    default: return "the integrator stopped";
    }
}

// The watch stopped the run: the progress text is erased and the console line in progress ended, nothing more.
static SamplingOutcome Stop(PhaseProgress &progress, Solver &solver, const Console &console) {
    EndProgress(progress, solver);
    Write(console, "\n");
    Flush(console);
    return SamplingOutcome::Stopped;
}

// Advances the state by interval: Done, or Stopped by the watch, or IntegrationFailed when the integrator gives
// up, after the progress text is erased, the console line in progress ended and one line says where and why.
static SamplingOutcome AdvanceOrReport(Solver &solver, double interval, PhaseProgress &progress,
                                       const Console &console) {
    const IntegratorStatus status = AdvanceBy(solver, interval);
    if (status == IntegratorStatus::Ok) return SamplingOutcome::Done;
    if (status == IntegratorStatus::Stopped) return Stop(progress, solver, console);
    EndProgress(progress, solver);
    Write(console, "\n");
    const ENumber time = FormatE(solver.Integrator.Time);
    if (status == IntegratorStatus::NotFinite)
        Print(console, "Integration failed at t = %s: concentration c[%d] is no longer a finite number\n", time.text,
              solver.Integrator.FailedVariable);
    else
        Print(console, "Integration failed at t = %s: %s\n", time.text, FailureReason(status));
    Flush(console);
    return SamplingOutcome::IntegrationFailed;
}

// ---------------------------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------------------------

void StartSimulation(Solver &solver, const RunParameters &parameters) {
    solver = {};
    for (int i = 0; i < NumRateConstants; i++) solver.Constants.k[i] = parameters.k[i];
    for (int i = 0; i < NumSpecies; i++) solver.State.y[i] = parameters.c[i];
    solver.Integrator.Tolerance = parameters.Precision;
    solver.Method = parameters.Method;
    // The integrator's progress check weighs its pace against the time to the end of the whole run, not only
    // to the end of the sample in hand.
    solver.Control.RunEnd = parameters.DeltaSolve * parameters.NumPoints + parameters.BegRange;
}

// Record i of the trajectory: the concentrations of the portrait's three coordinates and its colour.
static void StoreSample(const StateVector &state, PointRecord &record) {
    for (int f = 0; f < PortraitAxisCount; f++) record.v[f] = static_cast<float>(state.y[PortraitAxes[f].species]);
}

// The built-in method's counters keep their line; a high-order method (only --method chooses one) has its own,
// with the rejected attempts, which the built-in method does not count.
static void WriteCounters(const Solver &solver, const Console &console) {
    const SolverStats &stats = solver.Stats;
    if (solver.Method == IntegrationMethod::BuiltIn) {
        Print(console, "Funs: %lld Jacs: %lld LUm: %lld Slt: %lld Steps: %lld\n", stats.Funs, stats.Jacs, stats.LUm,
              stats.Slt, stats.Steps);
        return;
    }
    Print(console, "Method %s: steps %lld, rejected %lld, f-calls %lld, Jacobians %lld, factorisations %lld\n",
          NameOfMethod(solver.Method), stats.Steps, solver.Rodas.RejectedSteps, stats.Funs, stats.Jacs, stats.LUm);
}

// The transient settles the trajectory on its attractor; then NumPoints samples are taken DeltaSolve apart, and
// stored when points is given. The last sample is stored but not counted. NumPoints has been checked to lie in
// 1..134217727, so NumPoints * 16 fits the 32-bit byte count. Whether the points are kept or not, the integration
// is the same sequence of intervals, so a run without points meets the same maxima.
static SamplingOutcome Sample(const RunParameters &parameters, Solver &solver, PointSet *points,
                              const Console &console, TrajectoryFile *trajectory, SamplingWatch *watch,
                              RunAnalysis *analysis) {
    Print(console, "Calculate begining range: %10.2f", parameters.BegRange);
    Flush(console);
    double transientStart = ElapsedSeconds();
    PhaseProgress progress;
    StartProgress(progress, solver, Phase::Transient, parameters.BegRange, watch, console);
    const SamplingOutcome transient = AdvanceOrReport(solver, parameters.BegRange, progress, console);
    if (transient != SamplingOutcome::Done) return transient;
    EndProgress(progress, solver);
    double transientEnd = ElapsedSeconds();

    Write(console, "\n");
    for (int i = 0; i < NumSpecies; i++) Print(console, "c[%2d] = %s\n", i, FormatE(solver.State.y[i]).text);

    int numPoints = parameters.NumPoints;
    Print(console, "Allocate %d bytes memory for %d points\n", numPoints * static_cast<int>(sizeof(PointRecord)),
          numPoints);
    if (points != nullptr && !ObtainPointBuffer(*points, numPoints)) return SamplingOutcome::NoMemory;

    // Below 2^31 - 1 by the run check, so the conversion (toward zero) is defined.
    int sampleTarget = static_cast<int>(parameters.DeltaSolve * numPoints + solver.Integrator.Time);
    Print(console, "Calculate until %d \n", sampleTarget);

    double samplingStart = ElapsedSeconds();
    StartProgress(progress, solver, Phase::Samples, parameters.DeltaSolve * numPoints, watch, console);
    if (analysis != nullptr) StartRunAnalysis(*analysis, solver);
    PointRecord *records = points != nullptr ? points->PointBuffer.get() : nullptr;
    for (int i = 0; i < numPoints; i++) {
        if (watch != nullptr && watch->stop.stop_requested()) return Stop(progress, solver, console);
        if (records != nullptr) StoreSample(solver.State, records[i]);
        if (trajectory != nullptr && i < numPoints - 1)
            trajectory->Write(solver.Integrator.Time, solver.State);
        if (i % 1000 == 0) {
            const double percent = PercentReached(solver.Integrator.Time, sampleTarget);
            Print(console, "\r %6.2f %%", percent);
            Flush(console);
            if (watch != nullptr) watch->percent.store(static_cast<int>(percent), std::memory_order_relaxed);
        }
        const SamplingOutcome advanced = AdvanceOrReport(solver, parameters.DeltaSolve, progress, console);
        if (advanced != SamplingOutcome::Done) return advanced;
    }
    EndProgress(progress, solver);
    StopRunAnalysis(solver);
    double samplingEnd = ElapsedSeconds();

    Print(console, "\nCalculation complete, elapsed time: %10.3f and %10.3f seconds\n", transientEnd - transientStart,
          samplingEnd - samplingStart);
    WriteCounters(solver, console);
    if (points != nullptr) points->PointCount = numPoints - 1;
    return SamplingOutcome::Done;
}

SamplingOutcome RunSampling(const RunParameters &parameters, Solver &solver, PointSet &points,
                            const Console &console, TrajectoryFile *trajectory, SamplingWatch *watch,
                            RunAnalysis *analysis) {
    return Sample(parameters, solver, &points, console, trajectory, watch, analysis);
}

SamplingOutcome RunWithoutPoints(const RunParameters &parameters, Solver &solver, const Console &console,
                                 SamplingWatch *watch, RunAnalysis *analysis) {
    return Sample(parameters, solver, nullptr, console, nullptr, watch, analysis);
}
