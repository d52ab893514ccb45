// Fuzz target: the parameter-file reader followed by the check that guards the simulation.
//
// The input is read twice: by ReadParameterFile from a memory stream, and by a plain second reading of the same
// bytes by the rules of the format (a byte order mark at the start is skipped, CR LF is one line end and so is a
// lone CR in a file whose first line ends with one, at most 79 characters per read, a line whose first
// character is ';' is a comment, every other line is the next value, converted as "%le", NumPoints as its
// leading digits held to the int range). Both must agree value for value and on whether the file was complete;
// and the run check must let through only parameters the simulation can run with: BegRange and DeltaSolve finite
// and not negative, a finite Precision from 1e-14 on, NumPoints from 1 to MaxNumPoints.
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
    const std::string file = WithPlainLineEnds(std::string(reinterpret_cast<const char *>(data), size), size);
    std::string text;
    for (size_t i = 0; i < file.size(); i++)
        if (!(file[i] == '\r' && i + 1 < file.size() && file[i + 1] == '\n')) text += file[i];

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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    RunParameters expected = {};
    int valuesInFile = ReadPlainly(data, size, expected);

    std::vector<char> bytes(data, data + size);
    FILE *file = size > 0 ? fmemopen(bytes.data(), size, "r") : std::fopen("/dev/null", "r");
    FUZZ_CHECK(file != nullptr, "cannot open the input as a stream");
    const Console console = NullConsole();
    ParameterFile read = ReadParameterFile(file, "fuzz.dat", console);
    const RunParameters &p = read.parameters;
    const int result = static_cast<int>(read.outcome);

    FUZZ_CHECK((read.outcome == ParameterFileOutcome::EndedEarly) == (valuesInFile < NumValues),
               "outcome %d with %d values in the file", result, valuesInFile);
    FUZZ_CHECK(read.outcome == ParameterFileOutcome::Read || read.outcome == ParameterFileOutcome::EndedEarly,
               "outcome %d", result);
    FUZZ_CHECK(p.NumPoints == expected.NumPoints, "NumPoints %d, expected %d", p.NumPoints,
               expected.NumPoints);
    for (int index = 0; index < NumValues; index++) {
        if (index == 1) continue;
        double got = *ValueSlot(read.parameters, index), want = *ValueSlot(expected, index);
        FUZZ_CHECK(SameBits(got, want), "value %d is %.17g, expected %.17g", index, got, want);
    }
    if (read.outcome != ParameterFileOutcome::Read) return 0;

    auto usableInterval = [](double t) { return std::isfinite(t) && t >= 0; };
    bool runnable = usableInterval(p.BegRange) && usableInterval(p.DeltaSolve) && std::isfinite(p.Precision) &&
                    p.Precision >= 1e-14 && p.NumPoints >= 1 && p.NumPoints <= MaxNumPoints;
    const RunCheck check = CheckRunParameters(p, console);
    FUZZ_CHECK(check == RunCheck::Refused || runnable, "passed BegRange %g, DeltaSolve %g, Precision %g, NumPoints %d",
               p.BegRange, p.DeltaSolve, p.Precision, p.NumPoints);
    return 0;
}
