/*
 * Makes a portrait's points and ranges again from its kept values for the given log axes,
 * recording those axes only on success.
 */
#include "view/portrait.h"

#include "app/shown_points.h"

void ShowOnScales(Portrait &shown, const LogAxes &log, const Console &console) {
    // Normal output is discarded; errors still reach the caller's console.
    const Console diagnostics = {NullConsole().out, console.err};
    switch (ShowValues(shown.Values, log, shown.Points, shown.Ranges, diagnostics)) {
    case ShownOutcome::Shown: shown.Log = log; return;
    case ShownOutcome::NoMemory: Warn(console, "kinovex: the memory for the points on that scale cannot be had\n"); return;
    case ShownOutcome::NoneLeft: Warn(console, "kinovex: a log scale leaves no points that vary: the scale stays\n"); return;
    }
}
