#pragma once
// Console output: every line the program writes goes through a Console, which a caller builds and passes down.
// The program's top writes to the process's standard output and standard error; tests collect the text in
// strings, and benchmarks and fuzzers drop it.
#include <cstddef>
#include <cstdio>

// One destination of text. write takes the text exactly as given (no line end is added); flush pushes out what
// is buffered, so that a progress count rewritten in place shows at once.
struct ConsoleSink {
    void (*write)(void *context, const char *text, size_t length);
    void (*flush)(void *context);
    void *context;
    bool terminal;                      // the text reaches a terminal (the title escape is written only then)
    int (*failure)(void *context) = {}; // the errno of the first write that failed, 0 while none; none when unset
};

struct Console {
    ConsoleSink out; // the run's own text: banner, echo, progress, counters, ranges, messages
    ConsoleSink err; // diagnostics beside the run's text, which leave the run's text as it is
};

// Standard output and standard error of the process.
Console ProcessConsole();

// One standard stream and the first error of a write to it, kept by the owner of the console.
struct StreamState {
    FILE *stream;
    int error = 0;
};
struct StandardStreams {
    StreamState out{stdout};
    StreamState err{stderr};
};
// Standard output and standard error, whose write errors streams keeps (ConsoleFailure reads them).
Console StandardConsole(StandardStreams &streams);
// Flushes the console's output and returns the errno of the first failed write to its output, else to its
// diagnostics; 0 when every write went through.
int ConsoleFailure(const Console &console);
// A console that drops everything.
Console NullConsole();

// Writes text as it is.
void Write(const Console &console, const char *text);
// Writes text and one line end.
void WriteLine(const Console &console, const char *text);
// Writes the formatted text as it is (no line end beyond the ones it holds).
void Print(const Console &console, const char *format, ...) __attribute__((format(printf, 2, 3)));
// Flushes the console's output sink.
void Flush(const Console &console);
// Writes the formatted text to the diagnostics and flushes them.
void Warn(const Console &console, const char *format, ...) __attribute__((format(printf, 2, 3)));

// A text from outside (a file name, an argument) as the console shows it: control characters (below 32, 127, and
// the C1 controls 128 to 159 as UTF-8 writes them) become '?', so that a name cannot move the cursor, set the
// title or clear the screen. Other bytes, UTF-8 letters among them, stay. A longer text is cut at 4095 bytes;
// nullptr gives "".
struct ShownName {
    char text[4096];
};
ShownName ShowName(const char *text);

// A number in the console's E format: like printf's %.*E, but with a signed exponent of at least three digits
// (1.000000E-006, 1.00E+002). Use the text with %s, and a field width there where the format asks for one.
// Infinities and NaNs come out as printf writes them ("INF", "-NAN"). digits is taken from 0 to 30.
struct ENumber {
    char text[40];
};
ENumber FormatE(double value, int digits = 6);

// Sets the title of the terminal window with the title escape, only when the console's output is a terminal (a
// redirected output would otherwise carry the escape into the file or pipe).
void SetConsoleTitle(const Console &console, const char *title);
