#include "view/gl_window.h"

#include <GL/gl.h>

#include <algorithm>

#include "view/toolkit.h"
#include "view/viewer.h"
#include "view/x_session.h"

namespace {

// The handlers are given the test window the window was opened with.
TestWindow &WindowOf(void *user) { return *static_cast<TestWindow *>(user); }

void CountFrame(void *user) { WindowOf(user).calls.frames++; }
void RecordReshape(void *user, int width, int height) {
    ToolkitCalls &calls = WindowOf(user).calls;
    if (calls.reshapes++ > 0) return;
    calls.firstWidth = width;
    calls.firstHeight = height;
    calls.framesBeforeFirstReshape = calls.frames;
}
EventReply KeyOfTest(void *user, int code) {
    TestWindow &window = WindowOf(user);
    return window.key != nullptr ? window.key(window, code) : EventReply::Ignored;
}
EventReply MouseOfTest(void *user, MouseEvent event) {
    TestWindow &window = WindowOf(user);
    return window.mouse != nullptr ? window.mouse(window, event) : EventReply::Ignored;
}

} // namespace

TestWindow *OpenTestWindow() {
    // The toolkit keeps a pointer to the window's state, which hands it the test window, until the process ends.
    static TestWindow window = {};
    static int state = 0; // 0 not tried, 1 open, -1 failed
    if (state != 0) return state == 1 ? &window : nullptr;
    state = -1;
    window.console = NullConsole();
    const WindowHandlers handlers = {&window, KeyOfTest, MouseOfTest, RecordReshape, CountFrame, nullptr, 0};
    if (StartPrivateDisplay().empty() ||
        OpenWindow(window.toolkit, handlers, {}, window.console, "Kinovex", 0, 0, 700, 700) != 0)
        return nullptr;
    // The first repaint comes once the window is mapped; only then does the front buffer show what is drawn.
    if (!WaitUntil([] {
            HandlePendingEvents();
            return window.calls.frames > 0;
        }))
        return nullptr;
    InitLighting(window.Look.View);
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
