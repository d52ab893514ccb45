#include "app/number_scan.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

// The rules below follow what fscanf does with "%le", which is not quite what strtod does: fscanf takes characters
// as long as they could still be part of a number and only then converts them. So "1e+" is taken whole and gives 1,
// "0x" alone or "infin" is no number, and "nan" is taken without a following "(...)".

static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
static bool IsHexDigit(char c) { return IsDigit(c) || (Lower(c) >= 'a' && Lower(c) <= 'f'); }

// The outcome when the text ends before the number could be decided.
static NumberScan TextEnds(const char *first, bool atEnd) {
    return {atEnd ? NumberNotFound : NumberCutOff, first, 0.0};
}

// "inf", "infinity" or "nan" (any case) at p, after the sign of the number at first.
static NumberScan ScanWord(const char *first, const char *p, const char *last, bool atEnd, bool negative) {
    bool infinite = Lower(*p) == 'i';
    const char *word = infinite ? "infinity" : "nan";
    int length = 3;
    for (int k = 0; k < length; k++) {
        if (p + k == last) return TextEnds(first, atEnd);
        if (Lower(p[k]) != word[k]) return {NumberNotFound, first, 0.0};
    }
    // After "inf" an "i" commits fscanf to "infinity".
    if (infinite) {
        if (p + 3 == last && !atEnd) return {NumberCutOff, first, 0.0};
        if (p + 3 < last && Lower(p[3]) == 'i') {
            length = 8;
            for (int k = 3; k < length; k++) {
                if (p + k == last) return TextEnds(first, atEnd);
                if (Lower(p[k]) != word[k]) return {NumberNotFound, first, 0.0};
            }
        }
    }
    double value = infinite ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    return {NumberScanned, p + length, negative ? -value : value};
}

// The common case in one call: a decimal number followed by white space. Where from_chars stops before white
// space, fscanf stops there too, as its rules take every character from_chars takes; whatever else follows the
// number (an "e" without digits, an "x", the end of the text) goes the long way below. Returns false then.
static bool ScanPlainDecimal(const char *first, const char *last, NumberScan *scan) {
    const char *digits = (*first == '+' || *first == '-') ? first + 1 : first;
    if (digits == last || !(IsDigit(*digits) || *digits == '.')) return false;
    double value;
    std::from_chars_result converted =
        std::from_chars(*first == '+' ? digits : first, last, value, std::chars_format::general);
    if (converted.ec != std::errc() || converted.ptr == last || !IsScanSpace(*converted.ptr)) return false;
    *scan = {NumberScanned, converted.ptr, value};
    return true;
}

NumberScan ScanNumber(const char *first, const char *last, bool atEnd, bool convert) {
    NumberScan plain;
    if (ScanPlainDecimal(first, last, &plain)) return plain;

    const char *p = first;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        if (++p == last) return TextEnds(first, atEnd);
    }
    if (Lower(*p) == 'i' || Lower(*p) == 'n') return ScanWord(first, p, last, atEnd, negative);

    // A "0x" right at the start makes the number hexadecimal, with "p" for its exponent.
    const char *digits = p;
    bool hex = false;
    if (*p == '0') {
        if (p + 1 == last && !atEnd) return {NumberCutOff, first, 0.0};
        if (p + 1 < last && Lower(p[1]) == 'x') {
            hex = true;
            p += 2;
        }
    }
    char exponentMark = hex ? 'p' : 'e';
    bool gotDigit = false, gotPoint = false, gotExponent = false;
    for (; p < last; p++) {
        char c = *p;
        if (IsDigit(c) || (hex && !gotExponent && IsHexDigit(c)))
            gotDigit = true;
        else if (gotExponent && Lower(p[-1]) == exponentMark && (c == '+' || c == '-'))
            continue;
        else if (gotDigit && !gotExponent && Lower(c) == exponentMark)
            gotExponent = gotPoint = true;
        else if (!gotPoint && c == '.')
            gotPoint = true;
        else
            break;
    }
    if (p == last && !atEnd) return {NumberCutOff, first, 0.0};
    // Converting what was taken must give at least one digit; "0x." still gives the 0.
    if (!gotDigit && !(hex && p > digits + 2)) return {NumberNotFound, first, 0.0};

    NumberScan scan = {NumberScanned, p, 0.0};
    if (!convert) return scan;
    // The common decimal case by the fast correctly rounded conversion; hexadecimal numbers, and values out of
    // range (which from_chars refuses, while fscanf gives infinity, zero or a subnormal), by strtod. Both round
    // to nearest, and neither reads past what was taken, so the value is the one fscanf gives.
    if (!hex) {
        const char *start = *first == '+' ? first + 1 : first;
        std::from_chars_result converted = std::from_chars(start, p, scan.value, std::chars_format::general);
        if (converted.ec == std::errc()) return scan;
    }
    scan.value = std::strtod(first, nullptr);
    return scan;
}
