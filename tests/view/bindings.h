#pragma once
// What the viewer's window runs for a key or a mouse event: the handlers RegisterInteraction registers for it, in
// their order, given the viewer, as the toolkit runs them (without the window and its repaint).
#include "view/interaction.h"
#include "view/viewer.h"

// The registrations of the viewer's window.
inline ToolkitState Bound() {
    ToolkitState bound = {};
    RegisterInteraction(bound);
    return bound;
}

// The number of handlers bound to a key code: a character as typed, or KeyUp and the other named keys.
inline int HandlersOf(int code) {
    const ToolkitState bound = Bound();
    int count = 0;
    for (int i = 0; i < bound.keyCount; i++) count += bound.keys[i].code == code;
    return count;
}

inline void Press(Viewer &viewer, int code) {
    const ToolkitState bound = Bound();
    for (int i = 0; i < bound.keyCount; i++)
        if (bound.keys[i].code == code) bound.keys[i].handler(viewer);
}

// A left-button event: MouseUp or MouseMotion at (x, y).
inline void LeftButton(Viewer &viewer, int kind, int x, int y) {
    const ToolkitState bound = Bound();
    for (int i = 0; i < bound.mouseCount; i++)
        if (bound.mice[i].button == ButtonLeft && bound.mice[i].kind == kind)
            (void)bound.mice[i].handler(viewer, {kind, x, y, ButtonLeft});
}
