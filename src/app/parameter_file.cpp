#include "app/parameter_file.h"

#include "app/value_steps.h"

#include <cerrno>
#include <climits>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

enum {
    NumValues = NumParameterValues,
    PrecisionIndex = 3,  // the run values end here; their echo follows it
    FirstRateIndex = 4,
    FirstConcentrationIndex = FirstRateIndex + NumRateConstants,
    LineBufferSize = 80, // one read takes at most 79 characters
};

// ------------------------------------------------------------------------------------------------------------
// Reader
// ------------------------------------------------------------------------------------------------------------

// The file as it is read, line by line: which line of the file the next read starts on, and whether it continues
// a line longer than one read.
struct LineReader {
    FILE *file;
    long offset;      // bytes of the file read so far: where the next read starts
    long readOffset;  // where the last read started
    long line;        // the line of the file where the next read starts, counted from 1
    long readLine;    // the line of the file the last read was on
    bool cut;         // the last read ended inside a line: the next one reads its rest
    long shiftedLine; // the first line whose rest was taken as a value line, 0 while none
    bool valueContinued; // the last value line read is the rest of a longer line
};

// Reads one line of at most LineBufferSize - 1 characters, its line end included, into line; the rest of a
// longer line is left for the next read. CR LF is turned into one LF as it is read, so a 78-character line ending
// in CR LF still fits one read, exactly as one ending in LF. Returns false at the end of the file when nothing was
// read. *continued tells whether the text read is the rest of a longer line.
static bool ReadLine(LineReader &r, char line[LineBufferSize], bool *continued) {
    *continued = r.cut;
    r.readLine = r.line;
    r.readOffset = r.offset;
    int length = 0;
    while (length < LineBufferSize - 1) {
        int ch = std::getc(r.file);
        if (ch == EOF) break;
        r.offset++;
        if (ch == '\r') {
            int next = std::getc(r.file);
            if (next == '\n') {
                ch = '\n';
                r.offset++;
            } else {
                std::ungetc(next, r.file); // a lone CR stays an ordinary character
            }
        }
        line[length++] = static_cast<char>(ch);
        if (ch == '\n') break;
    }
    line[length] = '\0';
    r.cut = length == LineBufferSize - 1 && line[length - 1] != '\n';
    if (length > 0 && line[length - 1] == '\n') r.line++;
    return length > 0;
}

// Reads lines until one is not a comment (its very first character is ';'). Returns false at the end of file.
// The rest of a long line that is not read as a comment takes a value's place: the first such line is noted.
static bool ReadValueLine(LineReader &r, char line[LineBufferSize]) {
    bool continued = false;
    do {
        if (!ReadLine(r, line, &continued)) return false;
    } while (line[0] == ';');
    if (continued && r.shiftedLine == 0) r.shiftedLine = r.readLine;
    r.valueContinued = continued;
    return true;
}

// The span of a number that starts after the line's leading blanks and ends before end (the line's start if no
// number was read); the line's bytes stand at lineOffset in the file, as read (a CR LF ends a line only after them).
static ValueSpan SpanOf(long lineOffset, const char *line, const char *end) {
    const char *start = line;
    while (start < end && std::isspace(static_cast<unsigned char>(*start))) start++;
    if (end <= start) return {lineOffset, 0};
    return {lineOffset + (start - line), static_cast<int>(end - start)};
}

// NumPoints is a decimal integer as "%d" reads it: leading blanks, a sign, digits; "10000.0" gives 10000 and
// "1e4" gives 1. A number beyond the int range is held at INT_MIN or INT_MAX, which the run check refuses, rather
// than wrapped into a count that looks valid.
static const char *ConvertInteger(const char *line, int *value) {
    char *end;
    long number = std::strtol(line, &end, 10);
    if (end == line) return line; // no number: the value stays as it was
    if (number > INT_MAX) number = INT_MAX;
    if (number < INT_MIN) number = INT_MIN;
    *value = static_cast<int>(number);
    return end;
}

// Every other value is a "%le" number; a line without one leaves the value as it was, which is zero. Returns where
// the number ends.
static const char *ConvertDouble(const char *line, double *value) {
    int consumed = 0;
    if (std::sscanf(line, "%le%n", value, &consumed) != 1) return line;
    return line + consumed;
}

ValueName NameOfValue(int index) {
    static const ValueName runValues[FirstRateIndex] = {{"BegRange", ValueRole::Transient},
                                                        {"NumPoints", ValueRole::Count},
                                                        {"DeltaSolve", ValueRole::Spacing},
                                                        {"Precision", ValueRole::Tolerance}};
    if (index < FirstRateIndex) return runValues[index];
    ValueName name = {"", ValueRole::Amount};
    if (index < FirstConcentrationIndex) std::snprintf(name.text, sizeof name.text, "k[%d]", index - FirstRateIndex);
    else std::snprintf(name.text, sizeof name.text, "c[%d]", index - FirstConcentrationIndex);
    return name;
}

// ------------------------------------------------------------------------------------------------------------
// Echo
// ------------------------------------------------------------------------------------------------------------

static void EchoRunValues(const RunParameters &p, const Console &console) {
    Print(console, "BegRange = %5.0f, NumPoints = %6d, DeltaSolve = %2.2f, Precision = %9s\n", p.BegRange,
          p.NumPoints, p.DeltaSolve, FormatE(p.Precision, 2).text);
}

// k[0..7] beside k[8..15] with the concentrations in the third column, then k[16] and k[17] alone.
static void EchoConstantsAndConcentrations(const RunParameters &p, const Console &console) {
    for (int j = 0; j < 8; j++)
        Print(console, "k[%2d] = %s    k[%2d] = %s    c[%2d] = %s\n", j, FormatE(p.k[j]).text, j + 8,
              FormatE(p.k[j + 8]).text, j, FormatE(p.c[j]).text);
    for (int j = 16; j < NumRateConstants; j++) Print(console, "k[%2d] = %s\n", j, FormatE(p.k[j]).text);
}

// ------------------------------------------------------------------------------------------------------------
// Reading the file
// ------------------------------------------------------------------------------------------------------------

// A parameter file is thirty short lines and their comments; a larger file is not stamped.
static const long long MaxStampedSize = 1 << 24;

static const unsigned long long HashStart = 14695981039346656037ull;
static unsigned long long Hash(unsigned long long hash, const unsigned char *bytes, long long count) {
    for (long long i = 0; i < count; i++) hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

FileStamp StampOfText(const char *text, long long size) {
    if (size > MaxStampedSize) return {-1, 0};
    return {size, Hash(HashStart, reinterpret_cast<const unsigned char *>(text), size)};
}

FileStamp StampOf(int descriptor) {
    struct stat status;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size > MaxStampedSize)
        return {-1, 0};
    unsigned long long hash = HashStart;
    long long size = 0;
    for (;;) {
        unsigned char block[65536];
        const ssize_t got = pread(descriptor, block, sizeof block, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return {-1, 0};
        if (got == 0) break;
        hash = Hash(hash, block, got);
        size += got;
        if (size > MaxStampedSize) return {-1, 0};
    }
    return {size, hash};
}

// The values as the echo gives them: those of the run, stepped when there are steps.
static RunParameters EchoedValues(const RunParameters &p, const ValueSteps *steps) {
    return steps == nullptr ? p : SteppedParameters(p, *steps);
}

ParameterFile ReadParameterFile(FILE *file, const char *name, const Console &console, const ValueSteps *steps) {
    ParameterFile read = {ParameterFileOutcome::Read, {}, {}, StampOf(fileno(file)), {}};
    RunParameters &p = read.parameters;
    LineReader reader = {file, 0, 0, 1, 1, false, 0, false};
    bool warned = false;
    for (int index = 0; index < NumValues; index++) {
        char line[LineBufferSize];
        if (!ReadValueLine(reader, line)) {
            // The values not in the file are not invented: the run stops before anything uses them. A read
            // error (the name of a folder, say) is told apart from a file that is simply too short.
            if (std::ferror(file)) {
                Print(console, "Error reading file '%s' #%d\n", ShowName(name).text, errno);
                read.outcome = ParameterFileOutcome::ReadFailed;
            } else {
                Print(console, "Error reading file '%s': it ends after %d of %d values\n", ShowName(name).text, index,
                      NumValues);
                read.outcome = ParameterFileOutcome::EndedEarly;
            }
            WarnSlipCount(read.slips, name, console);
            std::fclose(file);
            return read;
        }
        if (reader.shiftedLine != 0 && !warned) {
            WarnSlip(read.slips, console,
                     "%s: line %ld is longer than 78 characters: its rest is read as the next value, and every value "
                     "after it shifts by one",
                     ShowName(name).text, reader.shiftedLine);
            warned = true;
        }
        const char *end = index == 1 ? ConvertInteger(line, &p.NumPoints) : ConvertDouble(line, DoubleValueOf(p, index));
        read.spans[index] = SpanOf(reader.readOffset, line, end);
        const double value = index == 1 ? p.NumPoints : DoubleValueOf(std::as_const(p), index);
        // The rest of a long line has had its warning.
        if (!reader.valueContinued) {
            const ValueName valueName = NameOfValue(index);
            CheckValueLine(read.slips, name, {line, reader.readLine, valueName.text, valueName.role, value}, console);
        }
        if (index == PrecisionIndex) EchoRunValues(EchoedValues(p, steps), console); // before k[0] is read
    }
    EchoConstantsAndConcentrations(EchoedValues(p, steps), console);
    WarnSlipCount(read.slips, name, console);
    std::fclose(file);
    return read;
}

// ------------------------------------------------------------------------------------------------------------
// Validation
// ------------------------------------------------------------------------------------------------------------

// The integrator divides by the tolerance and the sampling run sizes its memory by NumPoints and counts its end
// time in a 32-bit integer; values outside these limits would make it loop, divide by zero, overrun the buffer or
// lose the end time, so they are refused before the run.
// An interval that is not a finite number would keep the integrator stepping towards a time it never reaches; a
// negative one would be covered by one backward step without error control, since the integrator only goes
// forward in time.
static bool RefuseUnusableInterval(const char *name, double interval, const Console &console) {
    if (!std::isfinite(interval)) {
        Print(console, "%s = %s is not a finite number: the run would never end\n", name, FormatE(interval).text);
        return true;
    }
    if (interval < 0.0) {
        Print(console, "%s = %s is negative: the integrator only steps forward in time\n", name,
              FormatE(interval).text);
        return true;
    }
    return false;
}

// The error test asks every step to keep its error below 2 x Precision relative to the concentrations. A double
// holds a concentration to a relative u = 2^-53 = 1.1e-16, and one step forms its candidate and its error vector
// from the state and four stage vectors with about twenty rounded operations (each term of the candidate is a
// product of a stage, a coefficient and h added to the running sum; the error vector is a difference of terms
// as large as the stages). Its measured error therefore carries rounding of some 20u = 2e-15 of the
// concentration, whatever the true error: with 2 x Precision near that floor the test is passed or failed by
// the rounding, the tolerance is no longer what decides, and the step size shrinks like Precision^(1/3) for
// nothing (at 1e-16 the default transient takes about a day). The bound keeps the limit 2 x Precision ten times
// above the floor.
static const double MinPrecision = 1e-14;

RunCheck CheckRunParameters(const RunParameters &p, const Console &console) {
    if (RefuseUnusableInterval("BegRange", p.BegRange, console) ||
        RefuseUnusableInterval("DeltaSolve", p.DeltaSolve, console))
        return RunCheck::Refused;
    if (!(std::isfinite(p.Precision) && p.Precision > 0.0)) {
        Print(console, "Precision = %s is not a finite positive number: the integrator cannot work with it\n",
              FormatE(p.Precision).text);
        return RunCheck::Refused;
    }
    if (p.Precision < MinPrecision) {
        Print(console, "Precision = %s is below %s: double precision arithmetic cannot meet it\n",
              FormatE(p.Precision).text, FormatE(MinPrecision).text);
        return RunCheck::Refused;
    }
    if (p.NumPoints < 1 || p.NumPoints > MaxNumPoints) {
        Print(console, "NumPoints = %d is outside the supported range 1 to %d\n", p.NumPoints, MaxNumPoints);
        return RunCheck::Refused;
    }
    // The sampling run counts its end time in a 32-bit integer. The transient ends within 1e-12 of BegRange, so an
    // end time below MaxEndTime here stays within that integer there.
    double endTime = p.DeltaSolve * p.NumPoints + p.BegRange;
    if (!(endTime < static_cast<double>(MaxEndTime))) {
        Print(console, "The run would end at t = %s, beyond the largest end time %d\n", FormatE(endTime).text,
              MaxEndTime);
        return RunCheck::Refused;
    }
    return RunCheck::Usable;
}
