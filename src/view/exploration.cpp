#include "view/exploration.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

bool SameRanges(const SampleRanges &a, const SampleRanges &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The portrait's points stretched anew from the unstretched ones with ranges, which the legend then gives. The
// stretched buffer holds the run's records already, so no memory is taken; a portrait without unstretched points
// (none yet, or one made elsewhere) is left as it is.
void StretchWith(Portrait &portrait, const SampleRanges &ranges) {
    const PointSet &from = portrait.Unstretched;
    if (from.PointBuffer == nullptr || SameRanges(portrait.Ranges, ranges)) return;
    if (portrait.Points.PointBuffer == nullptr || portrait.Points.Capacity < from.PointCount) return;
    std::memcpy(portrait.Points.PointBuffer.get(), from.PointBuffer.get(),
                sizeof(PointRecord) * static_cast<size_t>(from.PointCount));
    portrait.Points.PointCount = from.PointCount;
    StretchPoints(portrait.Points, ranges, NullConsole());
    portrait.Ranges = ranges;
    portrait.Labels.colourMin = ranges.min[3];
    portrait.Labels.colourMax = ranges.max[3];
}

void StretchBoth(Portrait &shown, Exploration &exploration, const SampleRanges &ranges) {
    StretchWith(shown, ranges);
    StretchWith(exploration.Ghost, ranges);
}

} // namespace

void ShowNewRun(Portrait &shown, Exploration &exploration) {
    std::swap(shown, exploration.Ghost);
    StretchBoth(shown, exploration, exploration.frozen ? exploration.frozenRanges : shown.OwnRanges);
}

void ToggleFrozenRanges(Portrait &shown, Exploration &exploration) {
    exploration.frozen = 1 - exploration.frozen;
    if (exploration.frozen == 1)
        exploration.frozenRanges = shown.Ranges;
    else
        StretchBoth(shown, exploration, shown.OwnRanges);
}

void ToggleGhost(Portrait &, Exploration &exploration) { exploration.ghostHidden = 1 - exploration.ghostHidden; }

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
