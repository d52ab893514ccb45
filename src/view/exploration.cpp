#include "view/exploration.h"

#include <cstdio>
#include <utility>

#include "app/shown_points.h"

namespace {

// The portrait's values shown anew on log's scale, stretched with ranges (its own when nullptr). A portrait
// without values (none yet, or one made elsewhere) is left as it is, and so is one whose points cannot be made
// again (the scale was shown for these values before, so only the memory can fail, and the points stay).
void ShowWith(Portrait &portrait, const LogAxes &log, const SampleRanges *ranges) {
    if (portrait.Values.PointBuffer == nullptr) return;
    if (ShowValues(portrait.Values, log, portrait.Points, portrait.Ranges, NullConsole(), ranges) == ShownOutcome::Shown)
        portrait.Log = log;
}

// The shown points with ranges (their own when nullptr), and the ghost stretched as they are.
void ShowBoth(Portrait &shown, Exploration &exploration, const LogAxes &log, const SampleRanges *ranges) {
    ShowWith(shown, log, ranges);
    ShowWith(exploration.Ghost, log, &shown.Ranges);
}

} // namespace

void ShowNewRun(Portrait &shown, Exploration &exploration) {
    const LogAxes log = shown.Log;
    std::swap(shown, exploration.Ghost);
    ShowBoth(shown, exploration, log, exploration.frozen == 1 ? &exploration.frozenRanges : nullptr);
}

void ToggleFrozenRanges(Portrait &shown, Exploration &exploration, const Console &) {
    exploration.frozen = 1 - exploration.frozen;
    if (exploration.frozen == 1)
        exploration.frozenRanges = shown.Ranges;
    else
        ShowBoth(shown, exploration, shown.Log, nullptr);
}

void ToggleGhost(Portrait &, Exploration &exploration, const Console &) {
    exploration.ghostHidden = 1 - exploration.ghostHidden;
}

void FollowTheShownScale(const Portrait &shown, Exploration &exploration) {
    exploration.frozen = 0;
    ShowWith(exploration.Ghost, shown.Log, &shown.Ranges);
}

const PointSet *GhostToDraw(const Exploration *exploration) {
    if (exploration == nullptr || exploration->ghostHidden == 1 || exploration->Ghost.Points.PointCount == 0)
        return nullptr;
    return &exploration->Ghost.Points;
}

StatusNote StatusNoteOf(const Exploration *exploration) {
    StatusNote note = {""};
    if (exploration == nullptr) return note;
    const bool chosen = exploration->chosen[0] != '\0';
    std::snprintf(note.text, sizeof note.text, "%s%s%s", exploration->chosen,
                  chosen && exploration->frozen == 1 ? ", " : "", exploration->frozen == 1 ? "ranges frozen" : "");
    return note;
}
