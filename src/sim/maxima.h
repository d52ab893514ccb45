#pragma once
// The maxima of one species along a trajectory, found between the integrator's accepted steps, and what they say
// about the attractor: steady state, period N or irregular, with the period, its spread and the amplitude.
// The search reads only the time, the state and its rates at the end of each step, so any method that gives
// those can feed it; a scan keeps one search per simulation.
#include <vector>

#include "sim/model.h"

// A maximum or a minimum: where in time, and the species' concentration there.
struct Extremum {
    double Time;
    double Value;
};

// The search's state between steps, owned by the caller. StartMaxima sets it up; `= {}` is an empty search.
struct MaximaSearch {
    int Species;        // index 0..7 of the species in y
    double Start;       // the time the search started at
    double Time;        // the end of the last step ...
    double Value, Rate; // ... with the species' concentration and its rate there
    double Low, High;   // the lowest and highest concentration at the ends of the steps so far
    std::vector<Extremum> Maxima, Minima; // in the order of time
};

// Starts a search at the state y, with its rates, at time; an earlier search's extrema are dropped, their memory
// kept for the new one.
void StartMaxima(MaximaSearch &search, int species, double time, const double y[NumSpecies],
                 const double rates[NumSpecies]);
// Adds the maximum or minimum within the step from the search's last time to time, where the species ends at value
// with rate and its rate has changed sign: it is placed by the cubic through the values and rates at both ends.
void AddExtremum(MaximaSearch &search, double time, double value, double rate);

// Takes the step from the search's last time to time, ending at y with its rates. Inline, as it runs after every
// step; what it does a few times a cycle is AddExtremum's.
inline void FollowStep(MaximaSearch &search, double time, const double y[NumSpecies],
                       const double rates[NumSpecies]) {
    const double value = y[search.Species], rate = rates[search.Species];
    if ((search.Rate > 0 && rate <= 0) || (search.Rate < 0 && rate >= 0)) AddExtremum(search, time, value, rate);
    if (value > search.High) search.High = value;
    if (value < search.Low) search.Low = value;
    search.Time = time;
    search.Value = value;
    search.Rate = rate;
}

enum class AttractorClass {
    SteadyState, // the species settles: no maximum, or a last swing within the tolerance
    Periodic,    // the maxima repeat after Order of them
    Irregular,   // no repetition within the run
    TooShort,    // one maximum only, or none while the species still moves: no period can be told
};

// What the maxima of a search say.
struct AttractorSummary {
    AttractorClass Class;
    int Order;          // N of period N (Periodic), else 0
    int DistinctMaxima; // maxima whose values differ by more than RepeatTolerance, relative, from all others
    int Cycles;         // periods between the first and the last maximum that repeats the first (Periodic)
    double Period;      // Periodic: the mean time of Order maxima; Irregular: the mean spacing of the maxima
    double PeriodSpread;         // the standard deviation of those times
    double MinSpacing, MaxSpacing; // the shortest and longest time between two maxima in a row
    double Amplitude;            // the highest maximum less the lowest minimum (High - Low without extrema)
};

// Two maxima whose values differ by at most this, relative to the larger, count as one; a swing within it, or a
// range of the whole run within it, is no oscillation.
inline constexpr double RepeatTolerance = 1e-3;

AttractorSummary SummariseMaxima(const MaximaSearch &search);
