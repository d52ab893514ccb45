#pragma once
// Console output shared by every phase of the run.

// Writes text and one line end.
void WriteLine(const char *text);

// A number in the console's E format: like printf's %.*E, but with a signed exponent of at least three digits
// (1.000000E-006, 1.00E+002). Use the text with %s, and a field width there where the format asks for one.
// Infinities and NaNs come out as printf writes them ("INF", "-NAN"). digits is taken from 0 to 30.
struct ENumber {
    char text[40];
};
ENumber FormatE(double value, int digits = 6);

// Sets the title of the terminal window with the title escape, only when standard output is a terminal (a
// redirected output would otherwise carry the escape into the file or pipe).
void SetConsoleTitle(const char *title);
