// The import of a point file of 1,000,000 groups: ReadPointFile beside a plain fscanf("%le") loop over the same
// file in the same run. The file is written to the temporary folder at start and removed at the end; afterwards
// the records of the two readers are compared, so the figures are for the same work.
#include "app/console.h"
#include "app/point_file.h"
#include "app/point_set.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const int GroupCount = 1000000;
std::string PointFilePath;
long PointFileBytes = 0;
std::vector<PointRecord> FscanfRecords(GroupCount);
std::vector<PointRecord> ImportedRecords(GroupCount);

// A trajectory written as another program would: the time with six decimals, coordinates with nine significant
// digits and an exponent, some of them negative.
bool WritePointFile() {
    FILE *file = std::fopen(PointFilePath.c_str(), "w");
    if (file == nullptr) return false;
    for (int i = 0; i < GroupCount; i++) {
        double t = i * 0.001;
        std::fprintf(file, "%.6f %.9e %.9e %.9e\n", t, 12.5 * std::sin(t), -3.25e-4 * std::cos(1.7 * t),
                     std::exp(std::sin(0.3 * t)) * 1e6);
    }
    PointFileBytes = std::ftell(file);
    return std::fclose(file) == 0;
}

// The import with its console counts dropped by a null console, so that the report stays readable.
void BM_ReadPointFile(benchmark::State &state) {
    const Console console = NullConsole();
    int count = 0;
    for (auto _ : state) {
        PointSet points;
        PointFileRead read = ReadPointFile(PointFilePath.c_str(), points, console);
        state.PauseTiming();
        count = read.outcome == PointFileOutcome::Read ? points.PointCount : -1;
        if (count == GroupCount)
            std::memcpy(ImportedRecords.data(), points.PointBuffer.get(), sizeof(PointRecord) * GroupCount);
        points = {};
        state.ResumeTiming();
    }
    if (count != GroupCount) state.SkipWithError("the import did not read every group");
    state.SetBytesProcessed(state.iterations() * PointFileBytes);
}
BENCHMARK(BM_ReadPointFile)->Unit(benchmark::kMillisecond);

// Four "%le" conversions per group, the coordinates kept as floats, the time as the colour's index.
void BM_FscanfLoop(benchmark::State &state) {
    for (auto _ : state) {
        FILE *file = std::fopen(PointFilePath.c_str(), "r");
        double t, x, y, z;
        int count = 0;
        while (count < GroupCount && std::fscanf(file, "%le %le %le %le", &t, &x, &y, &z) == 4) {
            FscanfRecords[count] = {{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z),
                                     static_cast<float>(count)}};
            count++;
        }
        std::fclose(file);
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(state.iterations() * PointFileBytes);
}
BENCHMARK(BM_FscanfLoop)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    PointFilePath = (std::filesystem::temp_directory_path() / ("kinovex-bench-points-" + std::to_string(getpid()) +
                                                               ".txt")).string();
    if (!WritePointFile()) return 1;
    std::printf("Point file: %d groups, %ld bytes\n", GroupCount, PointFileBytes);

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::remove(PointFilePath.c_str());

    bool same = std::memcmp(ImportedRecords.data(), FscanfRecords.data(), sizeof(PointRecord) * GroupCount) == 0;
    std::printf("The records of the import and of the fscanf loop are %s\n", same ? "identical" : "DIFFERENT");
    return same ? 0 : 1;
}
