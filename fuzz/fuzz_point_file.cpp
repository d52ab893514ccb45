// Fuzz target: the point-file reader followed by the range search and the normalisation.
//
// The input is written to a file (one path per process, rewritten each run) and imported with ReadPointFile. A
// plain second reading of the same text, its line ends as other tools' files are read (fuzz_support.h) and its
// comment lines emptied, with fscanf("%le") gives what the import must
// find: one point per complete group of four numbers whose coordinates are finite as floats (the others are left
// out), up to the first text that is not a number, each coordinate the float of what "%le" converts. Then
// FindRanges must report the minima and maxima of the counted records and refuse exactly the sets without a
// coordinate range, and StretchPoints must bring the points into the viewing cube with the colour running from 0
// at the first point to 1 at the last. The number reader is also tried on the input's first word cut short, as it
// meets the end of a block of text. Every input is imported into the same point set, whose memory holds what the
// inputs before left there, so record 0 of an empty import must be set to zeros.
//
// An input whose first byte is 0xFF is written after nearly a megabyte of blanks (less the next two bytes' worth,
// modulo 8192), so that its numbers meet the end of the import's first block of text.
#include "app/number_scan.h"
#include "app/point_file.h"
#include "app/point_set.h"
#include "app/ranges.h"
#include "fuzz_support.h"


#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { MaxPointRecords = 1000000, BlockSize = 1 << 20 };

struct Point {
    float v[3];
};

// The file's text with its comment lines (a '#' as the first character that is not a blank) emptied.
std::string WithoutComments(const std::string &text) {
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        size_t first = start;
        while (first < end && IsScanSpace(text[first])) first++;
        if (first < end && text[first] == '#') kept += '\n';
        else kept.append(text, start, end - start);
        start = end;
    }
    return kept;
}

std::vector<Point> ReadPlainly(const std::string &text) {
    std::vector<Point> points;
    std::string plain = WithoutComments(WithPlainLineEnds(text, BlockSize));
    FILE *file = plain.empty() ? std::fopen("/dev/null", "r") : fmemopen(plain.data(), plain.size(), "r");
    FUZZ_CHECK(file != nullptr, "cannot read the input back");
    while (points.size() < MaxPointRecords) {
        double values[4];
        int got = 0;
        while (got < 4 && std::fscanf(file, "%le", &values[got]) == 1) got++;
        if (got < 4) break;
        const Point point = {{static_cast<float>(values[1]), static_cast<float>(values[2]),
                              static_cast<float>(values[3])}};
        if (std::isfinite(point.v[0]) && std::isfinite(point.v[1]) && std::isfinite(point.v[2]))
            points.push_back(point);
    }
    std::fclose(file);
    return points;
}

bool SameFloat(float a, float b) { return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0; }
bool SameDouble(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

std::string WriteInput(const uint8_t *data, size_t size) {
    std::string text;
    if (size >= 3 && data[0] == 0xFF) {
        text.assign(BlockSize - (data[1] | data[2] << 8) % 8192, ' ');
        data += 3;
        size -= 3;
    }
    text.append(reinterpret_cast<const char *>(data), size);
    WriteScratchInput(text);
    return text;
}

// The range search's own rule, record 0 first and strict comparisons, on the points as the file gives them.
SampleRanges ExpectedRanges(const std::vector<Point> &points) {
    SampleRanges r;
    for (int f = 0; f < 3; f++) r.min[f] = r.max[f] = points[0].v[f];
    for (const Point &p : points)
        for (int f = 0; f < 3; f++) {
            if (p.v[f] > r.max[f]) r.max[f] = p.v[f];
            else if (p.v[f] < r.min[f]) r.min[f] = p.v[f];
        }
    r.min[3] = 0;
    r.max[3] = static_cast<double>(points.size() - 1);
    return r;
}

void CheckStretched(const std::vector<Point> &points, const PointSet &stretched) {
    const double slack = 1e-6;
    double last = static_cast<double>(points.size() - 1);
    for (size_t i = 0; i < points.size(); i++) {
        const float *v = stretched.PointBuffer[i].v;
        for (int f = 0; f < 3; f++)
            FUZZ_CHECK(v[f] >= -0.5 - slack && v[f] <= 0.5 + slack, "record %zu field %d is %g", i, f, v[f]);
        FUZZ_CHECK(std::fabs(v[3] - i / last) <= slack, "record %zu colour %g, not %g", i, v[3], i / last);
    }
}

// The number reader on its own, as the import uses it at the end of a block of text: a scan of the first word cut
// short anywhere must either ask for more text (NumberCutOff) or decide exactly as the scan of the whole word does.
void CheckCutScans(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    size_t start = 0;
    while (start < text.size() && IsScanSpace(text[start])) start++;
    text = text.substr(start, 64);
    if (text.empty()) return;
    std::string whole = text + '\0';
    NumberScan full = ScanNumber(whole.data(), whole.data() + text.size(), true, true);
    for (size_t cut = 1; cut < text.size(); cut++) {
        std::string part = text.substr(0, cut) + '\0';
        NumberScan scan = ScanNumber(part.data(), part.data() + cut, false, true);
        if (scan.result == NumberCutOff) continue;
        bool same = scan.result == full.result &&
                    (scan.result != NumberScanned ||
                     (scan.next - part.data() == full.next - whole.data() && SameDouble(scan.value, full.value)));
        FUZZ_CHECK(same, "cut after %zu characters: result %d, %td taken; whole word: result %d, %td taken", cut,
                   scan.result, scan.next - part.data(), full.result, full.next - whole.data());
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    MakeScratchInput();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    CheckCutScans(data, size);
    const std::vector<Point> expected = ReadPlainly(WriteInput(data, size));

    const Console console = NullConsole();
    // One set for every input, as a program that imports again keeps its memory: 16 MB obtained per input would
    // cost more than the import.
    static PointSet points;
    const PointFileRead read = ReadPointFile(ScratchInputPath(), points, console);
    FUZZ_CHECK(read.outcome == PointFileOutcome::Read, "outcome %d", static_cast<int>(read.outcome));
    const int count = points.PointCount;
    FUZZ_CHECK(count == static_cast<int>(expected.size()), "%d points imported, fscanf finds %zu", count,
               expected.size());
    for (int i = 0; i < count; i++)
        for (int f = 0; f < 3; f++)
            FUZZ_CHECK(SameFloat(points.PointBuffer[i].v[f], expected[i].v[f]), "record %d field %d: %a, fscanf %a",
                       i, f, points.PointBuffer[i].v[f], expected[i].v[f]);

    const RangeSearch search = FindRanges(points, console);
    const SampleRanges &ranges = search.ranges;
    const bool refused = search.outcome == RangeOutcome::OnlyAttractingPoint;
    if (count > 0) {
        SampleRanges want = ExpectedRanges(expected);
        bool flat = true;
        for (int f = 0; f < 4; f++) {
            FUZZ_CHECK(SameDouble(ranges.min[f], want.min[f]) && SameDouble(ranges.max[f], want.max[f]),
                       "field %d: range %g..%g, expected %g..%g", f, ranges.min[f], ranges.max[f], want.min[f],
                       want.max[f]);
            if (f < 3 && std::fabs(want.max[f] - want.min[f]) >= 1e-10) flat = false;
        }
        FUZZ_CHECK(refused == flat, "refused %d for %d points", refused, count);
    } else {
        FUZZ_CHECK(refused, "an empty import was not refused");
        for (int f = 0; f < 4; f++)
            FUZZ_CHECK(ranges.min[f] == 0 && ranges.max[f] == 0, "empty import: field %d ranges %g..%g", f,
                       ranges.min[f], ranges.max[f]);
    }
    if (!refused) {
        StretchPoints(points, ranges, console);
        CheckStretched(expected, points);
    }

    return 0;
}
