// The plot of the largest point file, 999,999 records (999,998 pen-down lines): ExportPlot beside a plain fprintf
// loop that writes the same text, both into one scratch folder in the same run. At the end the two files are
// compared, so the figures are for the same output.
#include "app/console.h"
#include "app/point_set.h"
#include "app/plot_file.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

const int RecordCount = 999999;
PointSet Spiral;

// A spiral through the whole viewing square, so the lines carry positions of four and five digits.
bool MakeRecords(PointSet &points) {
    if (!ObtainPointBuffer(points, RecordCount)) return false;
    for (int i = 0; i < RecordCount; ++i) {
        double turn = i * 0.001, radius = 0.5 * i / RecordCount;
        points.PointBuffer[i] = {{(float)(radius * std::cos(turn)), (float)(radius * std::sin(turn)), 0.0f, 0.5f}};
    }
    points.PointCount = RecordCount;
    return true;
}

int PlotterUnits(float coordinate) { return (int)(10000.0 * (1.0 - (double)coordinate)); }

void FprintfPlot(const PointSet &points, const char *name) {
    FILE *file = std::fopen(name, "w");
    if (file == nullptr) return;
    std::fputs("IN;\nVS32,1;\nVS32,2;\nVS32,3;\nVS32,4;\nVS32,5;\nVS32,6;\nVS32,7;\nVS32,8;\nWU0;\n"
               "PW0.350,1;\nPW0.350,2;\nPW0.350,3;\nPW0.350,4;\nPW0.350,5;\nPW0.350,6;\nPW0.350,7;\nPW0.350,8;\n",
               file);
    std::fprintf(file, "SP3;\nPU%d %d;\nPD%d %d;\n", 0, 0, 1000, 0);
    std::fprintf(file, "SP4;\nPU%d %d;\nPD%d %d;\n", 0, 0, 0, 1000);
    std::fprintf(file, "SP2;\nPU%d %d;\nPD%d %d;\n", 0, 0, 0, 0);
    std::fputs("SP1;\n", file);
    const PointRecord *r = points.PointBuffer.get();
    std::fprintf(file, "PU%d %d;\n", PlotterUnits(r[0].v[1]), PlotterUnits(r[0].v[0]));
    for (int i = 1; i < points.PointCount; ++i)
        std::fprintf(file, "PD%d %d;\n", PlotterUnits(r[i].v[1]), PlotterUnits(r[i].v[0]));
    std::fputs("SP5;\nSP0;", file);
    std::fclose(file);
}

void BM_ExportPlot(benchmark::State &state) {
    // ExportPlot's two console lines per press would bury the report; a null console drops them.
    const Console console = NullConsole();
    for (auto _ : state) ExportPlot(Spiral, console);
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_ExportPlot)->Unit(benchmark::kMillisecond);

void BM_FprintfLoop(benchmark::State &state) {
    for (auto _ : state) FprintfPlot(Spiral, "Fprintf.PLT");
    state.SetItemsProcessed(state.iterations() * RecordCount);
}
BENCHMARK(BM_FprintfLoop)->Unit(benchmark::kMillisecond);

std::string WholeFile(const char *name) {
    std::ifstream in(name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

int main(int argc, char **argv) {
    std::string folder = (std::filesystem::temp_directory_path() / "kinovex-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr || chdir(folder.c_str()) != 0) return 1;
    if (!MakeRecords(Spiral)) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::string exported = WholeFile("Kinovex.PLT"), printed = WholeFile("Fprintf.PLT");
    int result = 0;
    if (!exported.empty() && !printed.empty()) {
        result = exported == printed ? 0 : 1;
        std::printf("Kinovex.PLT (%zu bytes) and the fprintf file are %s\n", exported.size(),
                    result == 0 ? "identical" : "DIFFERENT");
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return result;
}
