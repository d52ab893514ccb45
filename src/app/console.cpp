#include "app/console.h"

#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

// ---------------------------------------------------------------------------------------------------------------
// Sinks
// ---------------------------------------------------------------------------------------------------------------

static void WriteToStream(void *context, const char *text, size_t length) {
    std::fwrite(text, 1, length, static_cast<FILE *>(context));
}
static void FlushStream(void *context) { std::fflush(static_cast<FILE *>(context)); }

static ConsoleSink StreamSink(FILE *stream) {
    return {WriteToStream, FlushStream, stream, isatty(fileno(stream)) == 1};
}

static void Drop(void *, const char *, size_t) {}
static void DropFlush(void *) {}

Console ProcessConsole() { return {StreamSink(stdout), StreamSink(stderr)}; }

// A write that fails (a full disk, a closed pipe) is kept, the first one only: errno says why.
static void KeepFailure(StreamState &state, bool failed) {
    if (failed && state.error == 0) state.error = errno != 0 ? errno : EIO;
}
static void WriteToState(void *context, const char *text, size_t length) {
    StreamState &state = *static_cast<StreamState *>(context);
    KeepFailure(state, std::fwrite(text, 1, length, state.stream) != length);
}
static void FlushState(void *context) {
    StreamState &state = *static_cast<StreamState *>(context);
    KeepFailure(state, std::fflush(state.stream) != 0);
}
static int StateFailure(void *context) { return static_cast<StreamState *>(context)->error; }

static ConsoleSink StateSink(StreamState &state) {
    return {WriteToState, FlushState, &state, isatty(fileno(state.stream)) == 1, StateFailure};
}

Console StandardConsole(StandardStreams &streams) { return {StateSink(streams.out), StateSink(streams.err)}; }

int ConsoleFailure(const Console &console) {
    Flush(console);
    for (const ConsoleSink *sink : {&console.out, &console.err})
        if (sink->failure != nullptr && sink->failure(sink->context) != 0) return sink->failure(sink->context);
    return 0;
}

Console NullConsole() {
    const ConsoleSink none = {Drop, DropFlush, nullptr, false};
    return {none, none};
}

// ---------------------------------------------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------------------------------------------

static void PutText(const ConsoleSink &sink, const char *text, size_t length) { sink.write(sink.context, text, length); }

// Formats into a line-sized buffer, or into one of the exact size for a longer text (a long file name).
static void PutFormatted(const ConsoleSink &sink, const char *format, va_list arguments) {
    char line[512];
    va_list again;
    va_copy(again, arguments);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    if (length < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(length) < sizeof line) {
        PutText(sink, line, static_cast<size_t>(length));
    } else {
        char *whole = static_cast<char *>(std::malloc(static_cast<size_t>(length) + 1));
        if (whole == nullptr) {
            PutText(sink, line, sizeof line - 1); // the text cut short rather than none
        } else {
            std::vsnprintf(whole, static_cast<size_t>(length) + 1, format, again);
            PutText(sink, whole, static_cast<size_t>(length));
            std::free(whole);
        }
    }
    va_end(again);
}

void Write(const Console &console, const char *text) { PutText(console.out, text, std::strlen(text)); }

void WriteLine(const Console &console, const char *text) {
    PutText(console.out, text, std::strlen(text));
    PutText(console.out, "\n", 1);
}

void Print(const Console &console, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PutFormatted(console.out, format, arguments);
    va_end(arguments);
}

void Flush(const Console &console) { console.out.flush(console.out.context); }

void Warn(const Console &console, const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    PutFormatted(console.err, format, arguments);
    va_end(arguments);
    console.err.flush(console.err.context);
}

ShownName ShowName(const char *text) {
    ShownName shown;
    size_t length = 0;
    for (size_t i = 0; text != nullptr && text[i] != '\0' && length < sizeof shown.text - 1; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        const unsigned char next = static_cast<unsigned char>(text[i + 1]);
        if (c == 0xC2 && next >= 0x80 && next <= 0x9F) {
            shown.text[length++] = '?'; // a C1 control in UTF-8: both of its bytes
            i++;
        } else {
            shown.text[length++] = c < 32 || c == 127 ? '?' : static_cast<char>(c);
        }
    }
    shown.text[length] = '\0';
    return shown;
}

// printf writes the exponent with at least two digits; the console shows at least three. The exponent is widened
// after printf has rounded the mantissa, so a value that rounds up into the next decade (9.9999995E-07 with two
// digits) carries the exponent printf chose for it.
ENumber FormatE(double value, int digits) {
    enum { MaxDigits = 30, ExponentDigits = 3 };
    if (digits < 0) digits = 0;
    if (digits > MaxDigits) digits = MaxDigits;
    ENumber n;
    std::snprintf(n.text, sizeof n.text, "%.*E", digits, value);
    char *mark = std::strchr(n.text, 'E');
    if (mark == nullptr) return n; // INF or NAN: no exponent to widen
    char *exponent = mark + 2;     // past the 'E' and the sign
    size_t length = std::strlen(exponent);
    if (length < ExponentDigits) {
        size_t pad = ExponentDigits - length;
        std::memmove(exponent + pad, exponent, length + 1);
        std::memset(exponent, '0', pad);
    }
    return n;
}

void SetConsoleTitle(const Console &console, const char *title) {
    if (!console.out.terminal) return;
    Print(console, "\033]0;%s\007", title);
    Flush(console);
}
