#include "view/gl_window.h"

#include <GL/gl.h>

#include <algorithm>

#include "view/toolkit.h"
#include "view/viewer.h"
#include "view/x_session.h"

namespace {

// The handlers are given the viewer the window was opened with, which is the test window's.
ToolkitCalls &CallsOf(Viewer &viewer) { return static_cast<TestWindow &>(viewer).calls; }

void CountFrame(Viewer &viewer) { CallsOf(viewer).frames++; }
void RecordReshape(Viewer &viewer, int width, int height) {
    ToolkitCalls &calls = CallsOf(viewer);
    if (calls.reshapes++ > 0) return;
    calls.firstWidth = width;
    calls.firstHeight = height;
    calls.framesBeforeFirstReshape = calls.frames;
}

} // namespace

TestWindow *OpenTestWindow() {
    // The toolkit keeps pointers to the window's viewer and handler tables until the process ends.
    static TestWindow window = {};
    static int state = 0; // 0 not tried, 1 open, -1 failed
    if (state != 0) return state == 1 ? &window : nullptr;
    state = -1;
    window.console = NullConsole();
    if (StartPrivateDisplay().empty() || OpenWindow(window.toolkit, window, "Kinovex", 0, 0, 700, 700) != 0)
        return nullptr;
    OnReshape(window.toolkit, RecordReshape);
    OnDisplay(window.toolkit, CountFrame);
    // The first repaint comes once the window is mapped; only then does the front buffer show what is drawn.
    if (!WaitUntil([] {
            HandlePendingEvents();
            return window.calls.frames > 0;
        }))
        return nullptr;
    InitLighting(window.View);
    state = 1;
    return &window;
}

bool Frame::LitNear(int x, int y) const {
    for (int dy = -1; dy <= 1; dy++)
        for (int dx = -1; dx <= 1; dx++)
            if (Lit(x + dx, y + dy)) return true;
    return false;
}

Box LitBox(const Frame &frame, int level) {
    Box box;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            const unsigned char *pixel = frame.At(x, y);
            if (std::max({pixel[0], pixel[1], pixel[2]}) < level) continue;
            box.minX = std::min(box.minX, x);
            box.maxX = std::max(box.maxX, x);
            box.minY = std::min(box.minY, y);
            box.maxY = std::max(box.maxY, y);
        }
    return box;
}

Frame ReadFrame() {
    Frame frame;
    frame.width = 700;
    frame.height = 700;
    frame.rgb.resize(3 * 700 * 700);
    glReadBuffer(GL_BACK); // where the frame was drawn
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, frame.width, frame.height, GL_RGB, GL_UNSIGNED_BYTE, frame.rgb.data());
    return frame;
}
