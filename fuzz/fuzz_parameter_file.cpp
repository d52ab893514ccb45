// Fuzz target: the parameter-file reader followed by the check that guards the simulation.
//
// The input is read twice: by ReadParameterFile from a memory stream, and by a plain second reading of the same
// bytes by the rules of the format (CR LF is one line end, at most 79 characters per read, a line whose first
// character is ';' is a comment, every other line is the next value, converted as "%le", NumPoints as its
// leading digits held to the int range). Both must agree value for value and on whether the file was complete;
// and the run check must let through only parameters the simulation can run with: BegRange and DeltaSolve finite
// and not negative, a finite positive Precision, NumPoints from 1 to MaxNumPoints.
#include "app/parameter_file.h"
#include "fuzz_support.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { NumValues = 30, LineChars = 79 };

double *ValueSlot(RunParameters &p, int index) {
    if (index == 0) return &p.BegRange;
    if (index == 2) return &p.DeltaSolve;
    if (index == 3) return &p.Precision;
    if (index < 22) return &p.k[index - 4];
    return &p.c[index - 22];
}

// Returns the number of values the bytes hold (at most thirty) and fills expected with them.
int ReadPlainly(const uint8_t *data, size_t size, RunParameters &expected) {
    std::string text;
    for (size_t i = 0; i < size; i++)
        if (!(data[i] == '\r' && i + 1 < size && data[i + 1] == '\n')) text += static_cast<char>(data[i]);

    int index = 0;
    size_t pos = 0;
    while (index < NumValues && pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && end - pos < LineChars && text[end++] != '\n') {
        }
        std::string line = text.substr(pos, end - pos);
        pos = end;
        if (line[0] == ';') continue;
        if (index == 1) {
            char *stop;
            long number = std::strtol(line.c_str(), &stop, 10);
            if (stop != line.c_str()) expected.NumPoints = static_cast<int>(number > INT_MAX   ? INT_MAX
                                                                            : number < INT_MIN ? INT_MIN
                                                                                               : number);
        } else {
            std::sscanf(line.c_str(), "%le", ValueSlot(expected, index));
        }
        index++;
    }
    return index;
}

bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    SilenceConsole();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    Params = {};
    RunParameters expected = {};
    int valuesInFile = ReadPlainly(data, size, expected);

    std::vector<char> bytes(data, data + size);
    FILE *file = size > 0 ? fmemopen(bytes.data(), size, "r") : std::fopen("/dev/null", "r");
    FUZZ_CHECK(file != nullptr, "cannot open the input as a stream");
    int result = ReadParameterFile(file, "fuzz.dat");

    FUZZ_CHECK((result == ParameterFileShort) == (valuesInFile < NumValues), "result %d with %d values in the file",
               result, valuesInFile);
    FUZZ_CHECK(result == ParameterFileRead || result == ParameterFileShort, "result %d", result);
    FUZZ_CHECK(Params.NumPoints == expected.NumPoints, "NumPoints %d, expected %d", Params.NumPoints,
               expected.NumPoints);
    for (int index = 0; index < NumValues; index++) {
        if (index == 1) continue;
        double got = *ValueSlot(Params, index), want = *ValueSlot(expected, index);
        FUZZ_CHECK(SameBits(got, want), "value %d is %.17g, expected %.17g", index, got, want);
    }
    if (result != ParameterFileRead) return 0;

    auto usableInterval = [](double t) { return std::isfinite(t) && t >= 0; };
    bool runnable = usableInterval(Params.BegRange) && usableInterval(Params.DeltaSolve) &&
                    std::isfinite(Params.Precision) && Params.Precision > 0 && Params.NumPoints >= 1 &&
                    Params.NumPoints <= MaxNumPoints;
    int refused = CheckRunParameters();
    FUZZ_CHECK(refused != 0 || runnable, "passed BegRange %g, DeltaSolve %g, Precision %g, NumPoints %d",
               Params.BegRange, Params.DeltaSolve, Params.Precision, Params.NumPoints);
    return 0;
}
