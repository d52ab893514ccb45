#pragma once
// The reader of one floating-point number in the syntax of the "%le" conversion (C locale): optional sign, then a
// decimal number with optional point and exponent, a hexadecimal one ("0x", digits, point, "p" exponent), "inf",
// "infinity" or "nan" in any case. It takes exactly the characters that fscanf would take and gives the same value,
// but works on text already in memory, without the per-character stream calls that make fscanf slow.

// Where a scan ended.
enum NumberScanResult {
    NumberScanned = 0,  // a number was taken
    NumberNotFound = 1, // the text at first is not a number (fscanf would report a matching failure)
    NumberCutOff = 2,   // the text reached last while the number could still go on: more text is needed to decide
};

struct NumberScan {
    int result;
    const char *next; // after a number: the first character not taken
    double value;     // the number, when wanted and scanned
};

// Scans the number that begins at first (white space already skipped; first < last). last is the end of the text
// in memory; atEnd says that the text ends there for good (end of file), so a number that reaches last is complete.
// The character at last must be readable and end any number (the point-file reader keeps a NUL there).
// The value is converted only when convert is set (a number that is read and not used need only be recognised).
NumberScan ScanNumber(const char *first, const char *last, bool atEnd, bool convert);

// White space as fscanf skips it: blank, tab, line feed, vertical tab, form feed, carriage return.
inline bool IsScanSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
