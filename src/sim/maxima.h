#pragma once
// The maxima of one species along a trajectory, found between the integrator's accepted steps, and what they say
// about the attractor: steady state, period N or irregular, with the period, its spread and the amplitude.
// The search reads only the time, the state and its rates at the end of each step, so any method that gives
// those can feed it; a scan keeps one search per simulation.
#include <cmath>
#include <vector>

#include "sim/model.h"

// A maximum or a minimum: where in time, and the species' concentration there.
struct Extremum {
    double Time;
    double Value;
};

// The search's state between steps, owned by the caller. StartMaxima sets it up; `= {}` is an empty search.
//
// A turn of the rate's sign is only a candidate: the rate of a fast species on its slow manifold is the small
// difference of large terms, and the integrator's error turns its sign back and forth where the species creeps.
// A candidate counts once the species has moved away from it by more than RepeatTolerance of its value (at a
// step's end, or at the next turn of the other kind); until then the species going higher (lower), at a turn or
// at a step's end, moves the candidate there, and a turn back within the tolerance is no extremum.
struct MaximaSearch {
    int Species;        // index 0..7 of the species in y
    double Start;       // the time the search started at
    double Time;        // the end of the last step ...
    double Value, Rate; // ... with the species' concentration and its rate there
    double Low, High;   // the lowest and highest concentration at the ends of the steps so far
    std::vector<Extremum> Maxima, Minima; // in the order of time: the extrema that count
    Extremum Candidate; // the extremum that does not count yet ...
    int CandidateKind;  // ... +1 a maximum, -1 a minimum, 0 none (before the first turn)
};

// Starts a search at the state y, with its rates, at time; an earlier search's extrema are dropped, their memory
// kept for the new one.
void StartMaxima(MaximaSearch &search, int species, double time, const double y[NumSpecies],
                 const double rates[NumSpecies]);
// Adds the maximum or minimum within the step from the search's last time to time, where the species ends at value
// with rate and its rate has changed sign: it is placed by the cubic through the values and rates at both ends.
void AddExtremum(MaximaSearch &search, double time, double value, double rate);

// Two maxima whose values differ by at most this, relative to the larger, count as one; a swing within it, or a
// range of the whole run within it, is no oscillation.
inline constexpr double RepeatTolerance = 1e-3;

// The species, at value, has moved away from the candidate extremum by more than the tolerance.
inline bool LeftCandidate(const MaximaSearch &search, double value) {
    return search.CandidateKind * (search.Candidate.Value - value) > RepeatTolerance * std::fabs(search.Candidate.Value);
}
// The candidate counts: it goes to Maxima or Minima, and next, of the other kind, is the candidate.
void KeepCandidate(MaximaSearch &search, Extremum next);

// Takes the step from the search's last time to time, ending at y with its rates. Inline, as it runs after every
// step; what it does a few times a cycle is AddExtremum's.
inline void FollowStep(MaximaSearch &search, double time, const double y[NumSpecies],
                       const double rates[NumSpecies]) {
    const double value = y[search.Species], rate = rates[search.Species];
    if ((search.Rate > 0 && rate <= 0) || (search.Rate < 0 && rate >= 0)) AddExtremum(search, time, value, rate);
    // The candidate follows the species beyond it, and counts once the species has left it.
    if (search.CandidateKind * (value - search.Candidate.Value) > 0)
        search.Candidate = {time, value};
    else if (search.CandidateKind != 0 && LeftCandidate(search, value))
        KeepCandidate(search, {time, value});
    if (value > search.High) search.High = value;
    if (value < search.Low) search.Low = value;
    search.Time = time;
    search.Value = value;
    search.Rate = rate;
}

enum class AttractorClass {
    SteadyState, // the species settles: no swing beyond the tolerance, or none for two of the longest cycles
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

AttractorSummary SummariseMaxima(const MaximaSearch &search);
