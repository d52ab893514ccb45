// The frame time of DrawPortrait in the viewer's own 700 x 700 window: 10,000, 100,000 and 1,000,000 generated
// points, drawn as points and as one line strip, each frame presented and finished; and the legend's share of a
// frame of 30,000 points. Without a display the program
// runs itself again under xvfb-run, so the figures are Mesa's software renderer on a private Xvfb.
#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "app/console.h"
#include "app/point_set.h"
#include "view/toolkit.h"
#include "view/view_state.h"
#include "view/viewer.h"

namespace {

// The benchmark's window: the viewer that is drawn, the toolkit's state, and the repaints it has shown.
struct BenchWindow : Viewer {
    ToolkitState toolkit;
    int framesShown = 0;
};
void CountFrame(void *user) { static_cast<BenchWindow *>(user)->framesShown++; }

// A trefoil knot through the viewing cube, coloured along its length: points spread over the whole window.
bool MakeRecords(PointSet &points, int count) {
    if (!ObtainPointBuffer(points, count)) return false;
    for (int i = 0; i < count; i++) {
        const double t = 2 * 3.141592653589793 * i / count * 7;
        points.PointBuffer[i] = {{static_cast<float>(0.18 * (std::sin(t) + 2 * std::sin(2 * t))),
                                  static_cast<float>(0.18 * (std::cos(t) - 2 * std::cos(2 * t))),
                                  static_cast<float>(0.45 * -std::sin(3 * t)), static_cast<float>(i) / count}};
    }
    points.PointCount = count;
    return true;
}

void DrawFrame(benchmark::State &state, Viewer *viewer) {
    if (!MakeRecords(viewer->Shown.Points, static_cast<int>(state.range(0)))) {
        state.SkipWithError("no memory for the points");
        return;
    }
    viewer->Look.View = {};
    viewer->Look.View.drawMode = static_cast<int>(state.range(1));
    ReshapeView(viewer->Look.View, 700, 700);
    for (auto _ : state) {
        DrawPortrait(viewer->Look.View, viewer->Shown.Points);
        PresentFrame();
        glFinish();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetLabel(state.range(1) == 0 ? "points" : "line strip");
}

// The legend's cost: frames of the same 30,000 points with the legend and without it, alternating, each presented
// and finished; the counter legend_ratio is the time of a frame with it over the time of one without.
void LegendCost(benchmark::State &state, Viewer *viewer) {
    if (!MakeRecords(viewer->Shown.Points, static_cast<int>(state.range(0)))) {
        state.SkipWithError("no memory for the points");
        return;
    }
    viewer->Look.View = {};
    viewer->Shown.Labels = {{"Br-", "Ce(IV)", "Br2"}, "Br"};
    viewer->Shown.Ranges = {{1.2e-9, 3.1e-7, 4.4e-10, 1.43e-12}, {4.8e-6, 2.6e-5, 7.9e-8, 2.86e-10}};
    ReshapeView(viewer->Look.View, 700, 700);
    std::chrono::duration<double> with{0}, without{0};
    for (auto _ : state) {
        for (int legend : {0, 1}) {
            viewer->Look.View.legend = legend;
            const auto start = std::chrono::steady_clock::now();
            DrawPicture(viewer->Shown, viewer->Look.View, viewer->Font, viewer->console);
            PresentFrame();
            glFinish();
            (legend ? with : without) += std::chrono::steady_clock::now() - start;
        }
    }
    viewer->Look.View.legend = 0;
    state.counters["legend_ratio"] = with.count() / without.count();
    state.counters["legend_ms"] = (with.count() - without.count()) * 1000 / state.iterations();
    state.SetLabel("a frame with the legend and one without");
}

} // namespace

int main(int argc, char **argv) {
    if (std::getenv("DISPLAY") == nullptr) {
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"), const_cast<char *>("-screen 0 1024x768x24")};
        for (int i = 0; i < argc; i++) args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        std::perror("bench_draw: xvfb-run");
        return 1;
    }
    // The toolkit keeps a pointer to the window's state until the process ends.
    static BenchWindow window = {};
    window.console = NullConsole();
    const WindowHandlers handlers = {&window, nullptr, nullptr, nullptr, CountFrame, nullptr, 0};
    if (OpenWindow(window.toolkit, handlers, {}, window.console, "Kinovex", 0, 0, 700, 700) != 0) {
        std::fprintf(stderr, "bench_draw: no OpenGL window on %s\n", std::getenv("DISPLAY"));
        return 1;
    }
    // The window is mapped once its first repaint comes: only then do frames reach the screen.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (window.framesShown == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "bench_draw: the window on %s was never shown\n", std::getenv("DISPLAY"));
            return 1;
        }
        HandlePendingEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    InitLighting(window.Look.View);
    std::printf("renderer: %s\n", reinterpret_cast<const char *>(glGetString(GL_RENDERER)));
    benchmark::RegisterBenchmark("DrawFrame", DrawFrame, &window)
        ->ArgsProduct({{10000, 100000, 1000000}, {0, 1}})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("LegendCost", LegendCost, &window)
        ->Arg(30000)->Arg(1)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
