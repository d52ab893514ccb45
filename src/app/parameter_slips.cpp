#include "app/parameter_slips.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "app/number_scan.h"

// The word of a line that a message quotes, at most this long.
enum { QuotedWordSize = 41 };

// ------------------------------------------------------------------------------------------------------------
// Reading a line again
// ------------------------------------------------------------------------------------------------------------

static bool IsBlank(char c) { return c != '\n' && IsScanSpace(c); }

// What the reader made of a value line, looked at again by the rules it reads by: leading white space skipped,
// then a number as "%le" takes it.
struct LineLook {
    bool blank;          // nothing but white space
    bool indented;       // blanks first, then ';': meant as a comment, read as a value
    bool number;         // a number follows the leading white space
    bool textAfter;      // the number is followed by more than white space or a ';' remark
    double scanned;      // the number as "%le" reads it (for NumPoints, which is read as a whole number)
    const char *word;    // the first word after the leading white space
};

static LineLook LookAt(const char *text) {
    LineLook look = {};
    const char *p = text;
    while (IsScanSpace(*p)) p++;
    look.word = p;
    look.blank = *p == '\0';
    look.indented = *p == ';' && p != text && IsBlank(text[0]);
    if (look.blank || look.indented) return look;
    const char *end = p + std::strlen(p);
    const NumberScan scan = ScanNumber(p, end, true, true);
    look.number = scan.result == NumberScanned;
    if (!look.number) return look;
    look.scanned = scan.value;
    look.textAfter = *scan.next != '\0' && !IsScanSpace(*scan.next) && *scan.next != ';';
    return look;
}

// The word at text, up to white space, as the console shows outside text.
static ShownName QuotedWord(const char *text) {
    char word[QuotedWordSize];
    size_t length = 0;
    while (length < sizeof word - 1 && text[length] != '\0' && !IsScanSpace(text[length])) length++;
    std::memcpy(word, text, length);
    word[length] = '\0';
    return ShowName(word);
}

// ------------------------------------------------------------------------------------------------------------
// Warnings
// ------------------------------------------------------------------------------------------------------------

static void VaWarnSlip(ParameterSlips &slips, const Console &console, const char *format, va_list arguments) {
    SlipText slip;
    std::vsnprintf(slip.text, sizeof slip.text, format, arguments);
    if (slips.count++ == 0) slips.first = slip;
    Warn(console, "kinovex: %s\n", slip.text);
}

void WarnSlip(ParameterSlips &slips, const Console &console, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    VaWarnSlip(slips, console, format, arguments);
    va_end(arguments);
}

// A value as the messages write it: "0", "1.5", "2147483647".
struct ShownValue {
    char text[32];
};
static ShownValue ValueText(double value) {
    ShownValue shown;
    std::snprintf(shown.text, sizeof shown.text, "%.10g", value);
    return shown;
}

void CheckValueLine(ParameterSlips &slips, const char *file, const ValueLine &line, const Console &console) {
    const LineLook look = LookAt(line.text);
    const ShownName name = ShowName(file);
    const char *value = line.name;
    if (look.blank) {
        WarnSlip(slips, console, "%s: line %ld is blank, and a blank line is a value line: %s is read as 0 from it",
                 name.text, line.line, value);
    } else if (look.indented) {
        WarnSlip(slips, console,
                 "%s: line %ld starts with blanks before its ';', so it is no comment: %s is read as 0 from it",
                 name.text, line.line, value);
    } else if (!look.number) {
        WarnSlip(slips, console, "%s: line %ld: '%s' is not a number: %s is read as 0", name.text, line.line,
                 QuotedWord(look.word).text, value);
    } else if (look.textAfter || (line.role == ValueRole::Count && look.scanned != line.value)) {
        WarnSlip(slips, console, "%s: line %ld: '%s' is read as %s = %s", name.text, line.line,
                 QuotedWord(look.word).text, value, ValueText(line.value).text);
    } else if (line.role == ValueRole::Amount && line.value < 0.0) {
        WarnSlip(slips, console, "%s: line %ld: %s = %s is negative", name.text, line.line, value,
                 FormatE(line.value).text);
    } else if (line.role == ValueRole::Spacing && line.value == 0.0) {
        WarnSlip(slips, console, "%s: line %ld: DeltaSolve = 0: every sample is taken at the same time", name.text,
                 line.line);
    } else if (line.role == ValueRole::Count && line.value == 0.0) {
        WarnSlip(slips, console, "%s: line %ld: NumPoints = 0: the run takes no sample", name.text, line.line);
    }
}

void WarnSlipCount(const ParameterSlips &slips, const char *file, const Console &console) {
    if (slips.count == 0) return;
    Warn(console, "kinovex: %d %s of %s %s wrong; see above\n", slips.count, slips.count == 1 ? "line" : "lines",
         ShowName(file).text, slips.count == 1 ? "looks" : "look");
}
