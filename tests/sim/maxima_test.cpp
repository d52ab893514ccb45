// The maxima search on signals of known shape, given as the integrator gives a trajectory: the value and its rate
// at the ends of steps of uneven size.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "sim/maxima.h"

namespace {

const double Pi = 3.141592653589793;

// A signal and its derivative, in species 4 of the state (the others stay 0).
struct Signal {
    std::function<double(double)> value, rate;
};

// Steps from 0 to end whose sizes cycle through 0.6, 1 and 1.4 times h, so that no step edge falls on an
// extremum by design.
MaximaSearch Follow(const Signal &signal, double end, double h) {
    double y[NumSpecies] = {}, f[NumSpecies] = {};
    auto at = [&](double t) {
        y[4] = signal.value(t);
        f[4] = signal.rate(t);
    };
    MaximaSearch search = {};
    at(0);
    StartMaxima(search, 4, 0, y, f);
    const double factors[3] = {0.6, 1.0, 1.4};
    for (int k = 0; search.Time < end; k++) {
        const double t = std::fmin(end, search.Time + h * factors[k % 3]);
        at(t);
        FollowStep(search, t, y, f);
    }
    return search;
}

Signal Sine(double period, double mean, double amplitude) {
    const double w = 2 * Pi / period;
    return {[=](double t) { return mean + amplitude * std::sin(w * t); },
            [=](double t) { return amplitude * w * std::cos(w * t); }};
}

// The largest distance of the maxima found from those of the sine, in time and in value.
struct MaximaErrors {
    double time, value;
};

MaximaErrors ErrorsOfSine(double period, double h) {
    const MaximaSearch search = Follow(Sine(period, 2.0, 0.5), 100, h);
    MaximaErrors errors = {0, 0};
    EXPECT_EQ(search.Maxima.size(), 14u); // at period/4 + k period below 100
    for (size_t k = 0; k < search.Maxima.size(); k++) {
        errors.time = std::fmax(errors.time, std::fabs(search.Maxima[k].Time - (period / 4 + k * period)));
        errors.value = std::fmax(errors.value, std::fabs(search.Maxima[k].Value - 2.5));
    }
    return errors;
}

// An oscillator of known period: every maximum where the sine has it, far within the step, and closer with
// shorter steps as the cubic through the ends of a step gives it: in time by h^3, in value by h^4.
TEST(Maxima, FindsEveryMaximumOfAnOscillatorOfKnownPeriodBetweenSteps) {
    const double period = 7.3, h = 0.25; // about 29 steps a cycle, the longest 0.35
    const MaximaErrors coarse = ErrorsOfSine(period, h), fine = ErrorsOfSine(period, h / 2);
    EXPECT_LT(coarse.time, 2e-3 * h);
    // The cubic's error bound, (step)^4 / 384 times the fourth derivative, at the longest step.
    EXPECT_LT(coarse.value, std::pow(1.4 * h * 2 * Pi / period, 4) / 384 * 0.5 * 1.01);
    EXPECT_GT(coarse.time / fine.time, 6.0);
    EXPECT_GT(coarse.value / fine.value, 12.0);

    const MaximaSearch search = Follow(Sine(period, 2.0, 0.5), 100, h);
    ASSERT_EQ(search.Minima.size(), 13u);
    EXPECT_NEAR(search.Minima[0].Time, 3 * period / 4, 2e-3 * h);
    const AttractorSummary summary = SummariseMaxima(search);
    EXPECT_EQ(summary.Class, AttractorClass::Periodic);
    EXPECT_EQ(summary.Order, 1);
    EXPECT_EQ(summary.DistinctMaxima, 1);
    EXPECT_EQ(summary.Cycles, 13);
    EXPECT_NEAR(summary.Period, period, 1e-4 * period);
    EXPECT_LT(summary.PeriodSpread, 1e-3 * h);
    EXPECT_NEAR(summary.Amplitude, 1.0, 1e-5);
}

struct ClassCase {
    const char *what;
    Signal signal;
    double end;
    AttractorClass expected;
    int order;    // Periodic: N
    int distinct; // Periodic: the distinct maxima of one period
};

TEST(Maxima, ClassOfEachKindOfSignal) {
    const double w = 1.0;
    const ClassCase cases[] = {
        {"a sine", Sine(2 * Pi, 1, 0.3), 200, AttractorClass::Periodic, 1, 1},
        // Two maxima of different heights in turn, 1.3 and 0.7, the whole repeating every 4 pi.
        {"two maxima in turn",
         {[=](double t) { return 3 + std::cos(w * t) + 0.3 * std::cos(w * t / 2); },
          [=](double t) { return -w * std::sin(w * t) - 0.15 * w * std::sin(w * t / 2); }},
         200, AttractorClass::Periodic, 2, 2},
        // Two frequencies without a common period.
        {"a quasi-periodic sum",
         {[](double t) { return 3 + std::sin(t) + 0.5 * std::sin(std::sqrt(2.0) * t); },
          [](double t) { return std::cos(t) + 0.5 * std::sqrt(2.0) * std::cos(std::sqrt(2.0) * t); }},
         300, AttractorClass::Irregular, 0, 0},
        // A damped oscillation whose last swings are far within a thousandth of its level.
        {"a damped oscillation",
         {[](double t) { return 1 + std::exp(-t / 5) * std::sin(t); },
          [](double t) { return std::exp(-t / 5) * (std::cos(t) - std::sin(t) / 5); }},
         120, AttractorClass::SteadyState, 0, 0},
        // Wiggles of a millionth of the level, as the rounding of a settled state can give.
        {"a level with tiny wiggles", Sine(3, 1e-4, 1e-10), 50, AttractorClass::SteadyState, 0, 0},
        {"a constant", Sine(3, 1e-4, 0), 50, AttractorClass::SteadyState, 0, 0},
        {"one maximum only", Sine(2 * Pi, 1, 0.3), 5, AttractorClass::TooShort, 0, 0},
        {"a rise without a maximum",
         {[](double t) { return 1 + t; }, [](double) { return 1.0; }}, 5, AttractorClass::TooShort, 0, 0},
    };
    for (const ClassCase &c : cases) {
        const AttractorSummary summary = SummariseMaxima(Follow(c.signal, c.end, 0.1));
        EXPECT_EQ(summary.Class, c.expected) << c.what;
        if (c.expected != AttractorClass::Periodic) continue;
        EXPECT_EQ(summary.Order, c.order) << c.what;
        EXPECT_EQ(summary.DistinctMaxima, c.distinct) << c.what;
        EXPECT_NEAR(summary.Period, 2 * Pi * c.order, 1e-4) << c.what;
    }
}

// The rate's sign flickers near every turn, as the rate of a fast species does where the species creeps (its rate
// is the small difference of large terms, and the integrator's error turns it): the flickers are no extrema, and
// the maxima are those of the sine, a little less exact in time than with the true rate.
TEST(Maxima, FlickersOfTheRateNearTheTurnsAreNoExtrema) {
    const Signal flickering = {[](double t) { return 1 + 0.3 * std::sin(t); },
                               [](double t) { return 0.3 * std::cos(t) + 0.02 * std::sin(53 * t); }};
    const MaximaSearch search = Follow(flickering, 200, 0.1);
    ASSERT_EQ(search.Maxima.size(), 32u); // at pi/2 + 2 pi k below 200
    ASSERT_EQ(search.Minima.size(), 32u); // at 3 pi/2 + 2 pi k below 200
    for (size_t k = 0; k < search.Maxima.size(); k++) {
        EXPECT_NEAR(search.Maxima[k].Time, Pi / 2 + 2 * Pi * k, 0.1) << k;
        EXPECT_NEAR(search.Maxima[k].Value, 1.3, 1e-3) << k;
    }
    const AttractorSummary summary = SummariseMaxima(search);
    EXPECT_EQ(summary.Class, AttractorClass::Periodic);
    EXPECT_EQ(summary.Order, 1);
    EXPECT_NEAR(summary.Period, 2 * Pi, 1e-2);
}

// A maximum that falls on the end of a step, where the rate is exactly zero, is found once.
TEST(Maxima, AMaximumOnAStepEndCountsOnce) {
    double y[NumSpecies] = {}, f[NumSpecies] = {};
    MaximaSearch search = {};
    // The last step leaves the minimum, so that it counts.
    const double times[] = {0, 1, 2, 3, 4};
    const double values[] = {0, 1, 0, -1, 0};
    const double rates[] = {1, 0, -1, 0, 1};
    y[4] = values[0];
    f[4] = rates[0];
    StartMaxima(search, 4, 0, y, f);
    for (int i = 1; i < 5; i++) {
        y[4] = values[i];
        f[4] = rates[i];
        FollowStep(search, times[i], y, f);
    }
    ASSERT_EQ(search.Maxima.size(), 1u);
    EXPECT_DOUBLE_EQ(search.Maxima[0].Time, 1.0);
    EXPECT_DOUBLE_EQ(search.Maxima[0].Value, 1.0);
    ASSERT_EQ(search.Minima.size(), 1u);
    EXPECT_DOUBLE_EQ(search.Minima[0].Time, 3.0);
}

} // namespace
