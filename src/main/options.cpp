/*
 * Turns the command line into a ProgramOptions, or into the outcome that ends the program early.
 * ParseOptions takes the arguments one by one through getopt_long and checks each value by itself.
 * What depends on several options waits until the loop is over, because they may come in any
 * order: first the input and its mode, then the options that need that mode, and last
 * CheckScanOptions, which gives the final result. A refusal goes through Refuse, which writes the
 * message and returns empty options. The texts kept in the result point into argv, so argv must
 * outlive it.
 */
#include "main/options.h"

#include <getopt.h>

#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "view/key_table.h"
#include "sim/species.h"

// ------------------------------------------------------------------------------------------------------------
// The usage text of --help
// ------------------------------------------------------------------------------------------------------------

static const char HelpBeforeKeys[] =
    "Usage: kinovex [OPTION]... [PARAMETER-FILE]\n"
    "       kinovex [OPTION]... --points POINT-FILE\n"
    "       kinovex [OPTION]... POINT-FILE ANY...\n"
    "       kinovex --png FILE [--size N] [--legend] [INPUT]...\n"
    "Simulates the Belousov-Zhabotinsky scheme of PARAMETER-FILE (kinovex.dat, else Kinovex.DAT or Kinovex.dat,\n"
    "when none is given) and shows its attractor as a phase portrait, or shows the points of POINT-FILE.\n"
    "\n"
    "Options:\n"
    "  -h, --help              show this text and exit\n"
    "  -V, --version           show the version and exit\n"
    "      --points FILE       show the points of FILE, up to 1,000,000 (groups of four numbers: time, x, y,\n"
    "                          z; lines that begin with '#' are comments)\n"
    "      --columns X,Y,Z[,C] read the point file one point per line, from these columns (1-based, separated\n"
    "                          by blanks, tabs or commas; a first line of names is a header); C gives the\n"
    "                          colour, else the point's place in the file does\n"
    "      --save FILE         write the sampled trajectory to FILE as text: a header line, then the time and\n"
    "                          the eight concentrations of each point shown (parameter files only); as CSV\n"
    "                          when FILE ends in .csv\n"
    "      --no-window         do everything but open the window (for scripts and sweeps)\n"
    "      --legend            show the legend from the start, in the window or the --png and --svg images:\n"
    "                          the axes, the box's ticks and numbers, the colour bar, the status line\n"
    "      --png FILE          draw the portrait offscreen into the PNG image FILE and exit\n"
    "      --svg FILE          write the portrait as the SVG image FILE and exit (with --png, both)\n"
    "      --size N            the images' width and height, 1 to 8192 (default 700)\n"
    "      --flat              draw the points unlit, each in the colour the colour bar gives its value\n"
    "      --log X,Y,Z,C       show the coordinates named (any of X, Y, Z and C, the colour) as log10 of\n"
    "                          their values; points with a value of 0 or below there are left out; with\n"
    "                          --scan or --orbit, Y puts the diagram's maxima on a log axis\n"
    "      --watch             run again whenever the input file is saved, as r does; with --no-window, --png\n"
    "                          or --svg, run and write the outputs again on every save, until Ctrl+C\n"
    "      --method NAME       integrate with NAME: builtin (the default, of order 3), rodas5p (order 5)\n"
    "                          or rodas4 (order 4), the last two with the exact Jacobian and faster at a\n"
    "                          tight Precision; the run prints the method's counters\n"
    "      --maxima-of NAME    find the maxima of this species (name or index 0 to 7; default Ce(IV)) for the\n"
    "                          analysis the run writes on standard error\n"
    "      --lyapunov [all]    add the largest Lyapunov exponent to the analysis, or all eight\n"
    "      --analysis FILE     write the analysis, all maxima included, to FILE as JSON (parameter files only)\n"
    "      --scan kN=LOW:HIGH:COUNT[:log]\n"
    "                          an orbit diagram: COUNT runs of the file with the rate constant kN (or the\n"
    "                          concentration cN) from LOW to HIGH, evenly or with :log evenly in its\n"
    "                          logarithm, each the maxima of --maxima-of after the transient; --save FILE\n"
    "                          writes them as CSV\n"
    "      --follow            start each value of the scan from its neighbour's last state, once up from\n"
    "                          LOW and once down from HIGH, on two threads (not with --shard)\n"
    "      --shard I/N         run every N-th value of the scan from the I-th (1 <= I <= N)\n"
    "      --jobs N            the scan's threads, 1 to 1024 (default: every processor thread)\n"
    "      --orbit FILE        show the orbit diagram of a scan's CSV FILE (or several merged by sort)\n"
    "  --                      end of the options\n"
    "\n"
    "Keys in the window:\n";

// After the key list, which the key table writes.
static const char HelpAfterKeys[] =
    "\n"
    "Exit status:\n"
    "  0    the window was closed (or --help, --version, --no-window, --png, --svg)\n"
    "  1    no argument and no kinovex.dat (nor Kinovex.DAT, Kinovex.dat), or the points do not vary (on the\n"
    "       --log scale)\n"
    "  2    a file cannot be opened or read, a value is unusable, a wrong option, no window can be opened,\n"
    "       or the --save file cannot be written\n"
    "  3    the integration failed\n"
    "  255  the memory for the points cannot be had, or the OpenGL driver failed short of memory\n"
    "A signal (Ctrl+C, SIGTERM, SIGHUP, SIGPIPE) ends the run as the signal does, once the files not yet\n"
    "complete are removed (a scan's --save table holds the values done).\n";

static const char VersionText[] = "kinovex " KINOVEX_VERSION "\n";

// ------------------------------------------------------------------------------------------------------------
// Option values
// ------------------------------------------------------------------------------------------------------------

enum OptionCode {
    // The codes start at 256, above the value of a plain character, so no long option can be taken
    // for a short one's letter or for getopt_long's ':' and '?'. ParseOptions tells the two kinds
    // apart by comparing with OptionPoints, which must therefore stay the lowest.
    OptionPoints = 256,
    OptionColumns,
    OptionSave,
    OptionNoWindow,
    OptionLegend,
    OptionPng,
    OptionSize,
    OptionWatch,
    OptionMethod,
    OptionMaximaOf,
    OptionLyapunov,
    OptionAnalysis,
    OptionSvg,
    OptionFlat,
    OptionScan,
    OptionShard,
    OptionJobs,
    OptionOrbit,
    OptionLog,
    OptionFollow,
};

// With a null flag in each row, getopt_long returns the row's last field, so the order of the rows
// is free. The row of nulls must stay last: getopt_long and IsAmbiguous both stop at it. A new
// option needs a row here, a code above, a case in ParseOptions and its lines in the help text.
static const option LongOptions[] = {
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {"points", required_argument, nullptr, OptionPoints},
    {"columns", required_argument, nullptr, OptionColumns},
    {"save", required_argument, nullptr, OptionSave},
    {"no-window", no_argument, nullptr, OptionNoWindow},
    {"legend", no_argument, nullptr, OptionLegend},
    {"png", required_argument, nullptr, OptionPng},
    {"size", required_argument, nullptr, OptionSize},
    {"watch", no_argument, nullptr, OptionWatch},
    {"method", required_argument, nullptr, OptionMethod},
    {"maxima-of", required_argument, nullptr, OptionMaximaOf},
    {"lyapunov", optional_argument, nullptr, OptionLyapunov},
    {"analysis", required_argument, nullptr, OptionAnalysis},
    {"svg", required_argument, nullptr, OptionSvg},
    {"flat", no_argument, nullptr, OptionFlat},
    {"log", required_argument, nullptr, OptionLog},
    {"scan", required_argument, nullptr, OptionScan},
    {"shard", required_argument, nullptr, OptionShard},
    {"jobs", required_argument, nullptr, OptionJobs},
    {"orbit", required_argument, nullptr, OptionOrbit},
    {"follow", no_argument, nullptr, OptionFollow},
    {nullptr, 0, nullptr, 0},
};

// Both bounds are also written out as numbers in the help text and in the refusals of --size and
// --jobs, which must change with them.
enum { MaxImageSize = 8192, MaxJobs = 1024 };

// A whole decimal number from low to high, nothing after it.
static bool ParseCount(const char *text, int low, int high, int *value) {
    // strtol leaves end at the first character it cannot use. For "12px" that is the 'p', so the
    // text is refused; for "" or "px" end has not moved from text. A number too large for long
    // comes back as the largest long, which the test against high turns away as long as high is
    // smaller. On refusal *value keeps what it had.
    char *end = nullptr;
    const long number = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || number < low || number > high) return false;
    *value = static_cast<int>(number);
    return true;
}

// "X,Y,Z" or "X,Y,Z,C": three or four column numbers from 1.
static bool ParseColumns(const char *text, ColumnSelection *columns) {
    // The columns are gathered in a copy, so a list that turns out wrong halfway leaves the
    // caller's selection untouched.
    ColumnSelection read = {};
    const char *p = text;
    for (;;) {
        // Tested before the next number is read: in "1,2,3,4,5" the count is 4 when the 5 comes
        // up, and the list is refused before a fifth number could be stored.
        if (read.count == 4) return false;
        char *end = nullptr;
        const long number = std::strtol(p, &end, 10);
        // The test against INT_MAX must come before the cast below, which would otherwise change a
        // larger number. The test of end also refuses an empty place, as in "2,,7" or after the
        // last comma of "2,6,7,".
        if (end == p || number < 1 || number > INT_MAX) return false;
        read.column[read.count++] = static_cast<int>(number);
        if (*end == '\0') break;
        if (*end != ',') return false;
        p = end + 1;
    }
    if (read.count < 3) return false;
    *columns = read;
    return true;
}

// "X,Z" and the like: one or more of the letters X, Y, Z and C (the colour), in either case, separated by commas.
static bool ParseLogAxes(const char *text, LogAxes *log) {
    // A letter's place in this string is its index in LogAxes::axis: X 0, Y 1, Z 2, C 3.
    // CheckScanOptions counts on the same order.
    static const char letters[] = "XYZC";
    LogAxes read = {};
    const char *p = text;
    for (;;) {
        // The end of the text is tested first because strchr also finds a string's terminating
        // zero: it would give place 4, one past the last letter. That test is also what refuses ""
        // and a comma at the end, as in "X,". The cast is needed because toupper is undefined for
        // a negative char.
        const char *letter = *p != '\0' ? std::strchr(letters, std::toupper(static_cast<unsigned char>(*p))) : nullptr;
        if (letter == nullptr) return false;
        read.axis[letter - letters] = true;
        if (p[1] == '\0') break;
        if (p[1] != ',') return false;
        // Steps over one letter and its comma. For "x,z" the first round sets axis[0], the second
        // sets axis[2] and ends the loop. A letter given twice sets the same axis again and is no
        // error.
        p += 2;
    }
    *log = read;
    return true;
}

// Whether the long option of the argument (its name up to any '=') begins more than one option's name, as "--p"
// does: getopt_long refuses it as it refuses an unknown one.
static bool IsAmbiguous(const char *argument) {
    if (std::strncmp(argument, "--", 2) != 0) return false;
    const char *name = argument + 2;
    // The name is compared up to its '=', so "--p=3" is looked up as "p", which begins both points
    // and png and gives 2 matches. With nothing before the '=' the length is 0 and each row would
    // match, hence the test of length in the result.
    const size_t length = std::strcspn(name, "=");
    int matches = 0;
    for (const option *o = LongOptions; o->name != nullptr; o++) matches += std::strncmp(o->name, name, length) == 0;
    return length > 0 && matches > 1;
}

// text is what the user gave (an argument or a file name), shown with its control characters as '?'.
static ParsedOptions Refuse(const Console &console, const char *format, const char *text) {
    // format must hold exactly one %s, which takes text. A caller with a fixed message passes "%s"
    // as the format and the message as text. What the user typed must go in as text and not as
    // part of format, where a '%' in it would be read as a conversion.
    Warn(console, "kinovex: ");
    Warn(console, format, ShowName(text).text);
    Warn(console, "\nTry 'kinovex --help' for more information.\n");
    return {OptionsOutcome::Refused, {}};
}

// Why the text of --scan is no plan.
static ParsedOptions RefuseScan(const Console &console, ScanPlanOutcome outcome, const char *text) {
    // ParseOptions calls this for an outcome other than Planned; that case is listed to complete
    // the switch and shares the general message with NotARange.
    switch (outcome) {
    case ScanPlanOutcome::UnknownName:
        return Refuse(console, "--scan changes a rate constant k0 to k17 or a concentration c0 to c7: '%s'", text);
    case ScanPlanOutcome::BadCount: return Refuse(console, "--scan takes 2 to 100000 values: '%s'", text);
    case ScanPlanOutcome::BadLogBound:
        return Refuse(console, "--scan with :log wants both bounds above zero: '%s'", text);
    case ScanPlanOutcome::NotARange:
    case ScanPlanOutcome::Planned: break;
    }
    return Refuse(console, "--scan wants kN=LOW:HIGH:COUNT or kN=LOW:HIGH:COUNT:log: '%s'", text);
}

// A name that is no method's is refused with the list of the names.
static ParsedOptions RefuseMethod(const Console &console, const char *name) {
    // Builds the format for Refuse, not the finished message: with methods a and b it becomes
    // "--method wants one of a, b: '%s'". The fixed parts take 27 characters, which leaves 132 of
    // the 159 for the names and what separates them. A longer table needs a larger array, or the
    // closing %s is cut off.
    char format[160] = "--method wants one of";
    for (const MethodName &m : MethodNames) {
        // strncat's last argument is the room left without the terminating zero, so it is worked
        // out anew before each piece. The first name follows a blank, the others a comma.
        std::strncat(format, &m == &MethodNames[0] ? " " : ", ", sizeof format - std::strlen(format) - 1);
        std::strncat(format, m.name, sizeof format - std::strlen(format) - 1);
    }
    std::strncat(format, ": '%s'", sizeof format - std::strlen(format) - 1);
    return Refuse(console, format, name);
}

// ------------------------------------------------------------------------------------------------------------
// Parsing
// ------------------------------------------------------------------------------------------------------------

// The options of a scan and of a scan's table, which the other options' checks have passed: what goes with them.
static ParsedOptions CheckScanOptions(const Console &console, ProgramOptions &options, const char *shard, bool follow,
                                      int positional, bool simulationChosen) {
    // This test stands before ReadScanShard, which works on the plan that --scan has made; without
    // --scan there is none to take a share of.
    if (shard != nullptr && !options.scan) return Refuse(console, "%s", "--shard takes a share of --scan's values");
    if (shard != nullptr && !ReadScanShard(shard, options.plan))
        return Refuse(console, "--shard wants I/N, whole numbers with 1 <= I <= N: '%s'", shard);
    // A chain runs its values in order, each from the last: no shard can start in the middle of one, and the state
    // carried over would overwrite a scanned initial concentration.
    if (follow && !options.scan) return Refuse(console, "%s", "--follow starts each of --scan's values from its neighbour's");
    // After the two tests above, a shard that reaches this point is well formed and belongs to a
    // scan, so the message is about the pair alone.
    if (follow && shard != nullptr)
        return Refuse(console, "%s", "--follow runs each chain of values in order on one machine: it cannot take --shard");
    if (follow && !ScansRateConstant(options.plan))
        return Refuse(console, "%s", "--follow carries the concentrations from value to value: it scans a rate constant kN");
    options.plan.follow = follow;
    // ParseCount accepts no --jobs below 1, so a count of 0 means that the option was not given.
    if (options.jobs != 0 && !options.scan) return Refuse(console, "%s", "--jobs sets the threads of --scan");
    // An orbit diagram's y axis holds the maxima: --log Y puts them on a log scale, and names nothing else there.
    if (options.scan || options.orbitFile != nullptr) {
        // log refers to options.log itself and is no copy. Its Y must therefore be moved into
        // logMaxima before options.log is cleared below; the other way round the choice would be
        // lost. For "--log Y" this ends with logMaxima true and no axis left in log, while "--log
        // X,Y" is refused for its X.
        const LogAxes &log = options.log;
        if (log.axis[0] || log.axis[2] || log.axis[3])
            return Refuse(console, "%s", "--log with an orbit diagram takes Y alone: the maxima's axis");
        options.logMaxima = log.axis[1];
        options.log = {};
    }
    // The mode is tested rather than --points, because two or more file arguments also choose a
    // point file. --method, --maxima-of and --save are left to pass: they apply to a scan's runs
    // too.
    if (options.scan) {
        if (options.orbitFile != nullptr) return Refuse(console, "%s", "--scan and --orbit both name the diagram's data");
        if (options.mode != InputMode::Parameters)
            return Refuse(console, "%s", "--scan runs a parameter file: it cannot take a point file");
        if (options.watch || options.analysisFile != nullptr || options.analysis.lyapunov != LyapunovRequest::None)
            return Refuse(console, "%s", "--watch, --lyapunov and --analysis are for a single run, not --scan");
    }
    if (options.orbitFile != nullptr) {
        // Both tests are needed: a single file argument leaves the mode at Parameters and shows up
        // in positional alone, while --points changes the mode and leaves positional at 0.
        if (positional > 0 || options.mode != InputMode::Parameters)
            return Refuse(console, "--orbit shows the table it names and takes no other input: '%s'",
                          options.orbitFile);
        // simulationChosen stands for --method or --maxima-of having been given. Their values
        // alone could not tell, since each has a default.
        if (simulationChosen || options.saveFile != nullptr || options.watch || options.analysisFile != nullptr ||
            options.analysis.lyapunov != LyapunovRequest::None)
            return Refuse(console, "%s",
                          "--orbit shows a saved table: --save, --watch, --method and the analysis's options need a "
                          "simulation");
    }
    return {OptionsOutcome::Run, options};
}

ParsedOptions ParseOptions(int argc, char **argv, const Console &console) {
    ProgramOptions options;
    const char *pointsOption = nullptr;
    // These record that an option was given, whatever its value: "--size 700" names the default
    // size and is still refused when there is no image to apply it to.
    bool columnsGiven = false, sizeGiven = false, methodGiven = false, maximaGiven = false;
    const char *shard = nullptr;
    // How often each option has been given: one that takes a value may come once, or the last would silently win.
    int given[sizeof LongOptions / sizeof LongOptions[0]] = {};
    bool follow = false;
    // getopt_long keeps its place in globals of the C library; a new scan starts from the first argument.
    optind = 0;
    // Keeps getopt_long from writing its own messages; the refusals below are the ones the user
    // sees.
    opterr = 0;
    for (;;) {
        int index = 0;
        // The ':' at the start of the short options makes getopt_long return ':' for a missing
        // value, apart from the '?' of an unknown option. index is set for a long option alone, so
        // it may be used as a row of the table just when code is a long option's.
        const int code = getopt_long(argc, argv, ":hV", LongOptions, &index);
        if (code == -1) break;
        // The count is raised after it is compared: the first --png finds 0 and passes, the second
        // finds 1 and is refused. Rows are counted, so a shortened name counts as the full one.
        // Options without a value may be repeated, since a second one changes nothing.
        if (code >= OptionPoints && LongOptions[index].has_arg != no_argument && given[index]++ > 0)
            return Refuse(console, "--%s given twice", LongOptions[index].name);
        switch (code) {
        // Returns at once, so the order matters: after --help a wrong option is not looked at,
        // while one before it is refused. The key list is written between the two halves of the
        // text.
        case 'h':
            Write(console, HelpBeforeKeys);
            WriteKeyHelp(console);
            Write(console, HelpAfterKeys);
            return {OptionsOutcome::Help, options};
        case 'V': Write(console, VersionText); return {OptionsOutcome::Version, options};
        case OptionPoints: pointsOption = optarg; break;
        case OptionColumns:
            if (!ParseColumns(optarg, &options.columns))
                return Refuse(console, "--columns wants three or four column numbers from 1, as 2,6,7 or 2,6,7,9: '%s'",
                              optarg);
            columnsGiven = true;
            break;
        case OptionSave: options.saveFile = optarg; break;
        case OptionNoWindow: options.noWindow = true; break;
        case OptionLegend: options.legend = true; break;
        case OptionPng: options.pngFile = optarg; break;
        case OptionSize:
            if (!ParseCount(optarg, 1, MaxImageSize, &options.pngSize))
                return Refuse(console, "--size wants a whole number of pixels from 1 to 8192: '%s'", optarg);
            sizeGiven = true;
            break;
        case OptionWatch: options.watch = true; break;
        case OptionSvg: options.svgFile = optarg; break;
        case OptionFlat: options.flat = true; break;
        case OptionLog:
            if (!ParseLogAxes(optarg, &options.log))
                return Refuse(console, "--log wants one or more of X, Y, Z and C separated by commas, as X,Z: '%s'",
                              optarg);
            break;
        case OptionMethod:
            if (!MethodOfName(optarg, &options.method)) return RefuseMethod(console, optarg);
            methodGiven = true;
            break;
        case OptionMaximaOf:
            // The index is stored before it is tested. A negative one does not get out, because
            // Refuse returns empty options and not these.
            options.analysis.species = SpeciesIndexOf(optarg);
            maximaGiven = true;
            if (options.analysis.species < 0)
                return Refuse(console,
                              "--maxima-of wants a species: Br-, HBrO2, HOBr, BrO2, Ce(IV), Br2, MA, Br or 0 to 7: "
                              "'%s'",
                              optarg);
            break;
        case OptionLyapunov: {
            // "--lyapunov all" as well as "--lyapunov=all": a following "all" is the option's value.
            const char *value = optarg;
            // For an optional value getopt_long fills optarg from the "=all" form alone, so the
            // next argument is looked at here. Moving optind past it keeps "all" from being taken
            // as an input file. In "--lyapunov run.dat" the argument is another word and stays the
            // input; a parameter file named all has to be written as ./all after this option.
            if (value == nullptr && optind < argc && std::strcmp(argv[optind], "all") == 0) value = argv[optind++];
            if (value != nullptr && std::strcmp(value, "all") != 0)
                return Refuse(console, "--lyapunov takes nothing or 'all': '%s'", value);
            // Past the test above, a value that is not null can only be "all".
            options.analysis.lyapunov = value != nullptr ? LyapunovRequest::All : LyapunovRequest::Largest;
            break;
        }
        case OptionAnalysis: options.analysisFile = optarg; break;
        case OptionScan: {
            const ScanPlanRead read = ReadScanPlan(optarg);
            if (read.outcome != ScanPlanOutcome::Planned) return RefuseScan(console, read.outcome, optarg);
            options.plan = read.plan;
            options.scan = true;
            break;
        }
        // Kept as text until CheckScanOptions, because --shard may come before the --scan whose
        // plan it divides. --follow waits there for the same reason.
        case OptionShard: shard = optarg; break;
        case OptionJobs:
            if (!ParseCount(optarg, 1, MaxJobs, &options.jobs))
                return Refuse(console, "--jobs wants a whole number of threads from 1 to 1024: '%s'", optarg);
            break;
        case OptionOrbit: options.orbitFile = optarg; break;
        case OptionFollow: follow = true; break;
        // A value is missing when the option is the last argument, and getopt_long has by then
        // moved past it, so argv[optind - 1] is the option itself.
        case ':': return Refuse(console, "option '%s' needs a value", argv[optind - 1]);
        default: {
            // An unknown short option is named by its letter (it may stand in a cluster such as -xv, where optind
            // has not moved on). Otherwise the long option is argv[optind - 1]: unknown (optopt 0), or one that
            // takes no value given one ("--help=x"), for which optopt is its code.
            if (optopt != 0 && optopt != 'h' && optopt != 'V' && optopt < OptionPoints) {
                // 'h' and 'V' are kept out of this branch because "--help=x" and "--version=x"
                // report those letters in optopt. For "-xv" optopt is 'x', and the message names
                // "-x" rather than the whole cluster.
                const char letter[3] = {'-', static_cast<char>(optopt), '\0'};
                return Refuse(console, "unknown option '%s'", letter);
            }
            if (optopt != 0) return Refuse(console, "option '%s' takes no value", argv[optind - 1]);
            // Asked last, when optopt is 0: getopt_long answers an ambiguous name and an unknown
            // one alike, and looking through the table again tells them apart.
            if (IsAmbiguous(argv[optind - 1]))
                return Refuse(console, "option '%s' is ambiguous: it begins more than one option", argv[optind - 1]);
            return Refuse(console, "unknown option '%s'", argv[optind - 1]);
        }
        }
    }

    // By default the C library moves the arguments that are no options behind the others, so when
    // the loop ends they stand from argv[optind] on, wherever they were typed.
    const int positional = argc - optind;
    if (pointsOption != nullptr) {
        if (positional > 0) return Refuse(console, "--points and the file '%s' both name the input", argv[optind]);
        options.mode = InputMode::Points;
        options.input = pointsOption;
    } else if (positional >= 2) {
        // The number of file arguments chooses the mode: "a.dat b.dat" reads a.dat as a point file
        // and ignores b.dat, "a.dat" alone is a parameter file. With none, input stays null, and
        // InputFile looks for the default names.
        options.mode = InputMode::Points;
        options.input = argv[optind];
    } else if (positional == 1) {
        options.input = argv[optind];
    }
    // This and the tests of the mode below must follow the choice of the input, since the mode can
    // depend on the count of file arguments, known once the loop is over.
    if (columnsGiven && options.mode != InputMode::Points)
        return Refuse(console, "%s", "--columns reads a point file: give it with --points FILE");
    if (options.saveFile != nullptr && options.mode != InputMode::Parameters)
        return Refuse(console, "%s", "--save writes a simulated trajectory: it needs a parameter file, not points");
    if (methodGiven && options.mode != InputMode::Parameters)
        return Refuse(console, "%s", "--method chooses the integrator of a simulation: it needs a parameter file");
    if (sizeGiven && options.pngFile == nullptr && options.svgFile == nullptr)
        return Refuse(console, "%s", "--size sets the size of --png FILE or --svg FILE");
    // maximaGiven is part of this because the species has a default: its value does not show
    // whether the user asked. The other two show it by being set.
    const bool analysisAsked = options.analysis.lyapunov != LyapunovRequest::None || options.analysisFile != nullptr ||
                               maximaGiven;
    if (analysisAsked && options.mode != InputMode::Parameters)
        return Refuse(console, "%s",
                      "--lyapunov, --maxima-of and --analysis analyse a simulated trajectory: they need a parameter "
                      "file, not points");
    // Options that would change nothing beside the others are refused, so that a mistyped plan is not run as if
    // it did what was meant.
    if (options.legend && options.noWindow)
        return Refuse(console, "%s", "--legend does nothing with --no-window: the legend is shown in the window or the "
                                     "--png and --svg images");
    // Comes last because it relies on the mode and input settled above, and its result is what the
    // program runs with. A command line without --scan and --orbit passes through it unchanged,
    // unless it has --shard, --follow or --jobs, which are refused there.
    return CheckScanOptions(console, options, shard, follow, argc - optind, methodGiven || maximaGiven);
}
