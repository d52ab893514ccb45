#pragma once
// What the viewer's window runs for a key or a mouse event: the key table's handlers for it, given the viewer, as
// the window runs them (without the window and its repaint).
#include "view/key_table.h"
#include "view/viewer.h"

// The number of handlers bound to a key code: a character as typed, or KeyUp and the other named keys.
inline int HandlersOf(int code) {
    int count = 0;
    for (const KeyBinding &key : KeyTable()) count += key.code == code;
    return count;
}

inline void Press(Viewer &viewer, int code) { (void)PressKey(viewer, code); }

// A left-button event: MouseUp or MouseMotion at (x, y).
inline void LeftButton(Viewer &viewer, int kind, int x, int y) {
    (void)HandleMouse(viewer, {kind, x, y, ButtonLeft});
}
