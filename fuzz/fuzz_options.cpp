// Fuzz target: the option parser on argument vectors.
//
// The input is split at its NUL bytes into up to 24 arguments after the program's name. ParseOptions must end with
// one of its outcomes and say it as the program does: for a refusal, nothing on the output and one line on the
// diagnostics that begins "kinovex: ", then the hint to --help; for --help and --version, their text on the output
// (the same as for the option alone) and nothing on the diagnostics; for a run, no text at all. A second parse of
// the same vector gives the same outcome and the same text (getopt_long's globals are set back). The arguments
// may be put in another order, but none is lost or changed. A run's options hold together: each name points into
// an argument, the image size is from 1 to 8192 and set only with --png or --svg, columns are three or four from 1 and only
// with a point file, --save only with a parameter file, no option that would do nothing beside the others; and a
// vector of "--NAME=VALUE" arguments alone, with NAME in full, is refused when an option that takes a value comes
// twice.
#include "main/options.h"
#include "fuzz_support.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum { MaxArguments = 24 };

struct Parse {
    ParsedOptions parsed;
    std::string out, err;
};

Parse ParseVector(std::vector<char *> argv) {
    Parse parse;
    auto append = [](void *text, const char *data, size_t length) {
        static_cast<std::string *>(text)->append(data, length);
    };
    auto ignore = [](void *) {};
    const Console console = {{append, ignore, &parse.out, false}, {append, ignore, &parse.err, false}};
    argv.push_back(nullptr);
    parse.parsed = ParseOptions(static_cast<int>(argv.size()) - 1, argv.data(), console);
    return parse;
}

// The output of the program's name and one option alone.
std::string TextOf(const char *option) {
    static char name[] = "kinovex";
    std::string copy = option;
    return ParseVector({name, copy.data()}).out;
}

bool PointsInto(const char *name, const std::vector<std::string> &arguments) {
    if (name == nullptr) return true;
    for (const std::string &argument : arguments)
        if (name >= argument.data() && name <= argument.data() + argument.size()) return true;
    return false;
}

// Whether every argument is "--NAME=VALUE" with NAME an option that takes a value, in full, and one NAME comes
// twice.
bool RepeatsAValueOption(const std::vector<std::string> &arguments) {
    static const char *const valueOptions[] = {"points", "columns", "save",  "png",   "size",
                                               "method", "maxima-of", "lyapunov", "analysis", "svg",
                                               "log",    "scan",    "shard", "jobs",  "orbit"};
    enum { ValueOptions = sizeof valueOptions / sizeof valueOptions[0] };
    int given[ValueOptions] = {};
    bool repeated = false;
    for (const std::string &argument : arguments) {
        const size_t equals = argument.find('=');
        if (argument.compare(0, 2, "--") != 0 || equals == std::string::npos) return false;
        const std::string name = argument.substr(2, equals - 2);
        bool known = false;
        for (int o = 0; o < ValueOptions; o++)
            if (name == valueOptions[o]) {
                known = true;
                repeated = repeated || given[o]++ > 0;
            }
        if (!known) return false;
    }
    return repeated;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::vector<std::string> arguments;
    for (size_t at = 0; at <= size && arguments.size() < MaxArguments;) {
        const void *nul = std::memchr(data + at, '\0', size - at);
        const size_t end = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t *>(nul) - data) : size;
        arguments.emplace_back(reinterpret_cast<const char *>(data) + at, end - at);
        at = end + 1;
    }
    static char name[] = "kinovex";
    std::vector<char *> argv = {name};
    for (std::string &argument : arguments) argv.push_back(argument.data());

    std::vector<char *> first = argv;
    const Parse parse = ParseVector(first);
    const Parse again = ParseVector(argv);
    const OptionsOutcome outcome = parse.parsed.outcome;
    FUZZ_CHECK(again.parsed.outcome == outcome && again.out == parse.out && again.err == parse.err,
               "a second parse gave outcome %d, not %d", static_cast<int>(again.parsed.outcome),
               static_cast<int>(outcome));

    // getopt_long may move the arguments, never lose or change one (the vector is copied in ParseVector, so the
    // order is checked on a parse of the vector itself).
    std::vector<char *> moved = argv;
    moved.push_back(nullptr);
    static_cast<void>(ParseOptions(static_cast<int>(argv.size()), moved.data(), NullConsole()));
    std::vector<char *> before(argv.begin(), argv.end()), after(moved.begin(), moved.end() - 1);
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    FUZZ_CHECK(before == after, "the arguments changed under the parse");

    switch (outcome) {
    case OptionsOutcome::Refused: {
        const std::string hint = "Try 'kinovex --help' for more information.\n";
        const size_t lineEnd = parse.err.find('\n');
        FUZZ_CHECK(parse.out.empty(), "a refusal wrote to the output");
        FUZZ_CHECK(parse.err.compare(0, 9, "kinovex: ") == 0 && lineEnd != std::string::npos &&
                       parse.err.substr(lineEnd + 1) == hint,
                   "a refusal said '%s'", parse.err.c_str());
        return 0;
    }
    case OptionsOutcome::Help:
        FUZZ_CHECK(parse.out == TextOf("--help") && parse.err.empty(), "the help text differs");
        return 0;
    case OptionsOutcome::Version:
        FUZZ_CHECK(parse.out == TextOf("--version") && parse.err.empty(), "the version text differs");
        return 0;
    case OptionsOutcome::Run: break;
    }
    FUZZ_CHECK(static_cast<int>(outcome) == static_cast<int>(OptionsOutcome::Run), "outcome %d",
               static_cast<int>(outcome));
    FUZZ_CHECK(parse.out.empty() && parse.err.empty(), "a run's parse wrote '%s' '%s'", parse.out.c_str(),
               parse.err.c_str());
    FUZZ_CHECK(!RepeatsAValueOption(arguments), "an option given twice was taken");
    const ProgramOptions &o = parse.parsed.options;
    FUZZ_CHECK(PointsInto(o.input, arguments) && PointsInto(o.saveFile, arguments) &&
                   PointsInto(o.pngFile, arguments) && PointsInto(o.svgFile, arguments) &&
                   PointsInto(o.analysisFile, arguments) && PointsInto(o.orbitFile, arguments),
               "a file name points outside the arguments");
    FUZZ_CHECK(o.pngSize >= 1 && o.pngSize <= 8192 &&
                   (o.pngFile != nullptr || o.svgFile != nullptr || o.pngSize == 700),
               "size %d", o.pngSize);
    FUZZ_CHECK(o.columns.count == 0 || ((o.columns.count == 3 || o.columns.count == 4) && o.mode == InputMode::Points),
               "%d columns in mode %d", o.columns.count, static_cast<int>(o.mode));
    for (int k = 0; k < o.columns.count; k++) FUZZ_CHECK(o.columns.column[k] >= 1, "column %d", o.columns.column[k]);
    FUZZ_CHECK(o.saveFile == nullptr || o.mode == InputMode::Parameters, "--save with points");
    FUZZ_CHECK(o.mode == InputMode::Parameters || o.input != nullptr, "a point mode without a file");
    FUZZ_CHECK(!(o.legend && o.noWindow), "an option that does nothing was taken");
    return 0;
}
