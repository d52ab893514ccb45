#include "app/sampling.h"

#include <time.h>

#include <cstdint>
#include <cstdio>

#include "app/console.h"
#include "app/parameter_file.h"
#include "app/point_buffer.h"
#include "sim/integrator.h"
#include "sim/solver_stats.h"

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
// Integration with its one failure message
// ---------------------------------------------------------------------------------------------------------------

// Why the integrator gave up, as the end of the failure line.
static const char *FailureReason(int status) {
    switch (status) {
    case IntegratorSingular: return "the iteration matrix stays singular";
    case IntegratorStepTooSmall: return "the step stays at its smallest size without meeting the tolerance";
    case IntegratorBadTolerance: return "the tolerance is not a finite positive number";
    default: return "the integrator stopped";
    }
}

// Advances the state by interval. When the integrator gives up, ends the console line in progress and writes one
// line that says where and why; returns nonzero then.
static int AdvanceOrReport(double interval) {
    int status = AdvanceBy(interval);
    if (status == IntegratorOk) return 0;
    std::printf("\n");
    ENumber time = FormatE(Integrator.Time);
    if (status == IntegratorNotFinite)
        std::printf("Integration failed at t = %s: concentration c[%d] is no longer a finite number\n", time.text,
                    Integrator.FailedVariable);
    else
        std::printf("Integration failed at t = %s: %s\n", time.text, FailureReason(status));
    std::fflush(stdout);
    return 1;
}

// ---------------------------------------------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------------------------------------------

// Record i of the trajectory: y[0], y[4] and y[5] are the coordinates of the portrait, y[7] its colour.
static void StoreSample(PointRecord *record) {
    record->v[0] = static_cast<float>(State.y[0]);
    record->v[1] = static_cast<float>(State.y[4]);
    record->v[2] = static_cast<float>(State.y[5]);
    record->v[3] = static_cast<float>(State.y[7]);
}

static void WriteCounters() {
    std::printf("Funs: %lld Jacs: %lld LUm: %lld Slt: %lld Steps: %lld\n", Stats.Funs, Stats.Jacs, Stats.LUm,
                Stats.Slt, Stats.Steps);
}

// The transient settles the trajectory on its attractor; then NumPoints samples are stored DeltaSolve apart. The
// last sample is stored but not counted, so the result is NumPoints - 1 (also left in Points.PointCount).
// NumPoints has been checked to lie in 1..134217727, so NumPoints * 16 fits the 32-bit byte count.
int RunSampling() {
    std::printf("Calculate begining range: %10.2f", Params.BegRange);
    std::fflush(stdout);
    double transientStart = ElapsedSeconds();
    if (AdvanceOrReport(Params.BegRange) != 0) return SamplingIntegrationFailed;
    double transientEnd = ElapsedSeconds();

    std::printf("\n");
    for (int i = 0; i < NumSpecies; i++) std::printf("c[%2d] = %s\n", i, FormatE(State.y[i]).text);

    int numPoints = Params.NumPoints;
    std::printf("Allocate %d bytes memory for %d points\n", numPoints * static_cast<int>(sizeof(PointRecord)),
                numPoints);
    if (ObtainPointBuffer(numPoints) != 0) return SamplingNoMemory;

    // Below 2^31 - 1 by the run check, so the conversion (toward zero) is defined.
    int sampleTarget = static_cast<int>(Params.DeltaSolve * numPoints + Integrator.Time);
    std::printf("Calculate until %d \n", sampleTarget);

    double samplingStart = ElapsedSeconds();
    PointRecord *records = Points.PointBuffer;
    for (int i = 0; i < numPoints; i++) {
        StoreSample(&records[i]);
        if (i % 1000 == 0) {
            std::printf("\r %6.2f %%", PercentReached(Integrator.Time, sampleTarget));
            std::fflush(stdout);
        }
        if (AdvanceOrReport(Params.DeltaSolve) != 0) return SamplingIntegrationFailed;
    }
    double samplingEnd = ElapsedSeconds();

    std::printf("\nCalculation complete, elapsed time: %10.3f and %10.3f seconds\n", transientEnd - transientStart,
                samplingEnd - samplingStart);
    WriteCounters();
    Points.PointCount = numPoints - 1;
    return Points.PointCount;
}
