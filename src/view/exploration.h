#pragma once
// What the window shows beside the run: the last run's portrait as a ghost under the new points (key g), ranges
// that later runs are stretched with (key f), and the value the nudge keys change, as the status line names it.
// Ghost and new points are stretched with the same ranges, so that a change of size or place shows.
#include "view/portrait.h"

struct Exploration {
    Portrait Ghost;   // the run shown before the current one, stretched with the current one's ranges; no points
                      // before a second run
    int ghostHidden;  // 1: g has hidden the ghost
    int frozen;       // 1: f has frozen the ranges at frozenRanges
    SampleRanges frozenRanges;
    char chosen[128];  // the chosen value and its factor, "k[16] = 4.400000E-002 (x1.10)"; "" before one is chosen
};

// How bright the ghost is drawn beside the new points.
inline constexpr float GhostBrightness = 1.0f / 3;

// Takes a new run's portrait, which the window's source has put in exploration.Ghost: it becomes the shown one,
// and the one shown until then becomes the ghost. Both are shown on the scale shown until then, stretched with the
// ranges in use: the frozen ones, or else the new run's own.
void ShowNewRun(Portrait &shown, Exploration &exploration);
// Key f: freezes the ranges at those in use, or returns to the shown run's own, with which the shown points and
// the ghost are stretched again.
void ToggleFrozenRanges(Portrait &shown, Exploration &exploration, const Console &console);
// Key g: hides the ghost, or shows it again.
void ToggleGhost(Portrait &shown, Exploration &exploration, const Console &console);
// After the shown points have gone onto another scale: the ghost goes with them, and frozen ranges, which were
// of the other scale, thaw.
void FollowTheShownScale(const Portrait &shown, Exploration &exploration);

// The ghost's points as they are to be drawn: nullptr when there is no exploration, no ghost, or g hides it.
const PointSet *GhostToDraw(const Exploration *exploration);

// The status line's note: the chosen value and "ranges frozen", or "" for neither.
struct StatusNote {
    char text[160];
};
StatusNote StatusNoteOf(const Exploration *exploration);
