// --scan as a user runs it: each value's maxima against a single run of a file with that value written in, the
// shards merged by sort, the table read by pandas, the refusals before any work, and a scan stopped by a signal.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/scan_table.h"
#include "support/run_program.h"

namespace {

std::string DefaultFile() { return ReadWholeFile(std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"); }

// The default file with the value line old (the whole line) replaced.
std::string WithLine(std::string text, const std::string &old, const std::string &replacement) {
    const size_t at = text.find("\n" + old + "\n");
    EXPECT_NE(at, std::string::npos) << old;
    if (at != std::string::npos) text.replace(at + 1, old.size(), replacement);
    return text;
}

// 300 s of samples after the transient: three cycles of the default model.
std::string ShortRun() { return WithLine(DefaultFile(), "30000", "3000"); }

// The numbers after "key": in a JSON text's list of extrema, in their order.
std::vector<double> JsonNumbers(const std::string &json, const std::string &list, const std::string &key) {
    std::vector<double> numbers;
    const size_t start = json.find("\"" + list + "\": ["), end = json.find(']', start);
    for (size_t at = json.find("\"" + key + "\": ", start); at < end; at = json.find("\"" + key + "\": ", at + 1))
        numbers.push_back(std::strtod(json.c_str() + at + key.size() + 4, nullptr));
    return numbers;
}

// The text with the value lines (those not begun by ';', counted from 0 in the file's order: k[N] is 4 + N, c[N]
// 22 + N) at the indices given replaced.
std::string WithValues(const std::string &text, const std::vector<std::pair<int, std::string>> &values) {
    std::string out;
    int value = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line[0] != ';') {
            for (const auto &[index, replacement] : values)
                if (index == value) line = replacement;
            value++;
        }
        out += line + "\n";
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

const int NumPointsIndex = 1, K16Index = 20, FirstConcentrationIndex = 22;

// The double as text that reads back to the same double.
std::string Exact(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

// The run of file by --analysis in dir has, to the bit, the maxima of column.
void ExpectMaximaOfSingleRun(const ScratchDir &dir, const std::string &file, const char *method,
                             const OrbitColumn &column) {
    dir.Write("one.dat", file);
    const ProgramRun single =
        RunKinovex({"--no-window", "--method", method, "--analysis", "one.json", "one.dat"}, {.workDir = dir.path});
    ASSERT_EQ(single.exitCode, 0) << single.err;
    const std::string json = ReadWholeFile(dir.path + "/one.json");
    const std::vector<double> times = JsonNumbers(json, "maxima", "time"), values = JsonNumbers(json, "maxima", "value");
    ASSERT_EQ(times.size(), column.maxima.size()) << column.value;
    ASSERT_FALSE(times.empty());
    for (size_t m = 0; m < times.size(); m++) {
        EXPECT_EQ(std::memcmp(&times[m], &column.maxima[m].Time, sizeof(double)), 0) << m;
        EXPECT_EQ(std::memcmp(&values[m], &column.maxima[m].Value, sizeof(double)), 0) << m;
    }
}

std::string Shell(const std::string &command) {
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) out.append(chunk, n);
    pclose(pipe);
    return out;
}

} // namespace

// Each value's row holds the maxima that --analysis finds in a run of the file with the value written in, to the
// bit, in a periodic and a chaotic range, for the built-in method and for rodas5p.
TEST(Scan, EachValuesMaximaAreThoseOfASingleRunOfThatValue) {
    const struct {
        const char *scan, *method, *line;
    } cases[] = {
        {"k16=0.03:0.05:3", "builtin", "0.04"},
        {"k16=0.03:0.05:3", "rodas5p", "0.04"},
        {"c7=1e-14:1e-10:2:log", "builtin", "1e-14"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.scan) + " " + c.method);
        ScratchDir dir;
        dir.Write("run.dat", ShortRun());
        const ProgramRun scan =
            RunKinovex({"--no-window", "--scan", c.scan, "--method", c.method, "--save", "scan.csv", "run.dat"}, {.workDir = dir.path});
        ASSERT_EQ(scan.exitCode, 0) << scan.err;
        const ScanTable table = ReadScanTable((dir.path + "/scan.csv").c_str());
        ASSERT_EQ(table.outcome, ScanTableOutcome::Read);
        int distinct = 0;
        for (const OrbitColumn &column : table.columns) {
            // The value as the table writes it, read back by the parameter file's reader: the same double.
            ExpectMaximaOfSingleRun(dir, WithLine(ShortRun(), c.line, Exact(column.value)), c.method, column);
            distinct += column.index == 0 || column.maxima[0].Value != table.columns[0].maxima[0].Value;
        }
        EXPECT_EQ(distinct, static_cast<int>(table.columns.size())); // the values do change the runs
    }
}

// Three shards, each on its own number of threads, concatenated and sorted, are the whole scan's rows byte for
// byte, in the C locale, C.UTF-8 and en_US.UTF-8; the whole scan's rows are already in sort's order; pandas reads the table
// with no options, and a failed value is a row with its message.
TEST(Scan, ShardsMergedBySortAreTheWholeScanAndPandasReadsIt) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRun());
    const std::string spec = "k16=0.02:0.06:7";
    ASSERT_EQ(RunKinovex({"--no-window", "--scan", spec, "--save", "whole.csv", "run.dat"}, {.workDir = dir.path}).exitCode, 0);
    for (const char *shard : {"1/3", "2/3", "3/3"}) {
        const std::string name = std::string("shard") + shard[0] + ".csv";
        const ProgramRun run = RunKinovex({"--no-window", "--scan", spec, "--shard", shard, "--jobs", std::string(1, shard[0]),
                                           "--save", name, "run.dat"},
                                          {.workDir = dir.path});
        ASSERT_EQ(run.exitCode, 0) << run.err;
    }
    const std::string whole = ReadWholeFile(dir.path + "/whole.csv");
    const std::string header = whole.substr(0, whole.find('\n') + 1);
    EXPECT_EQ(header, "index,maximum,k16,class,order,period_s,time_s,max_Ce(IV),message\n");
    // en_US.UTF-8, made here (the machine may have no locale but C), weighs no punctuation at first: "000,1y"
    // sorts before "0001,x" there, and only fields of one width keep the rows in order.
    ASSERT_EQ(Shell("localedef -i en_US -f UTF-8 '" + dir.path + "/en_US.UTF-8' >/dev/null 2>&1; echo $?"), "0\n");
    for (const char *locale : {"C", "C.UTF-8", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        const std::string sort = std::string(" | LOCPATH=. LC_ALL=") + locale + " sort";
        EXPECT_TRUE(Shell("cd '" + dir.path + "' && tail -q -n +2 shard3.csv shard1.csv shard2.csv" + sort) ==
                    whole.substr(header.size()));
        EXPECT_TRUE(Shell("cd '" + dir.path + "' && tail -n +2 whole.csv" + sort) == whole.substr(header.size()));
    }
    const long rows = std::count(whole.begin(), whole.end(), '\n') - 1;
    EXPECT_GT(rows, 7 * 2); // a few maxima a value

    dir.Write("failing.dat", DefaultFile());
    ASSERT_EQ(RunKinovex({"--no-window", "--scan", "k0=-1e6:-1e5:2", "--save", "failed.csv", "failing.dat"}, {.workDir = dir.path})
                  .exitCode,
              0);
    const std::string pandas = Shell("cd '" + dir.path + "' && /usr/bin/python3 -c '"
                                     "import pandas\n"
                                     "for name in [\"whole.csv\", \"failed.csv\"]:\n"
                                     "    t = pandas.read_csv(name)\n"
                                     "    print(len(t), list(t.columns), t[\"index\"].max(), t[\"k16\" if name == "
                                     "\"whole.csv\" else \"k0\"].iloc[-1], t[\"message\"].iloc[-1])' 2>&1");
    EXPECT_EQ(pandas, std::to_string(rows) + " ['index', 'maximum', 'k16', 'class', 'order', 'period_s', 'time_s', 'max_Ce(IV)', "
                      "'message'] 6 0.06 nan\n"
                      "2 ['index', 'maximum', 'k0', 'class', 'order', 'period_s', 'time_s', 'max_Ce(IV)', "
                      "'message'] 1 -100000.0 Integration failed at t = 1.130317E-002: concentration c[0] is no "
                      "longer a finite number\n");
}

// Bad input: one line, exit code 2, nothing on standard output, no table written and no run started.
TEST(Scan, BadInputIsRefusedBeforeAnyWork) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRun());
    dir.Write("points.txt", "0 1 2 3\n1 2 3 4\n");
    const struct {
        std::vector<std::string> args;
        const char *line;
    } cases[] = {
        {{"--scan", "k18=0.01:0.08:300"},
         "--scan changes a rate constant k0 to k17 or a concentration c0 to c7: 'k18=0.01:0.08:300'"},
        {{"--scan", "Precision=1:2:3"},
         "--scan changes a rate constant k0 to k17 or a concentration c0 to c7: 'Precision=1:2:3'"},
        {{"--scan", "k16=0.01:0.08:1"}, "--scan takes 2 to 100000 values: 'k16=0.01:0.08:1'"},
        {{"--scan", "k16=0.01:0.08:100001"}, "--scan takes 2 to 100000 values: 'k16=0.01:0.08:100001'"},
        {{"--scan", "k16=0:0.08:10:log"}, "--scan with :log wants both bounds above zero: 'k16=0:0.08:10:log'"},
        {{"--scan", "k16=-1:0.08:10:log"}, "--scan with :log wants both bounds above zero: 'k16=-1:0.08:10:log'"},
        {{"--scan", "k16=0.01:0.08"}, "--scan wants kN=LOW:HIGH:COUNT or kN=LOW:HIGH:COUNT:log: 'k16=0.01:0.08'"},
        {{"--scan", "k16=0.01:0.08:3", "--points", "points.txt"},
         "--scan runs a parameter file: it cannot take a point file"},
        {{"--scan", "k16=0.01:0.08:3", "--shard", "3/2"}, "--shard wants I/N, whole numbers with 1 <= I <= N: '3/2'"},
        {{"--shard", "1/2"}, "--shard takes a share of --scan's values"},
        {{"--scan", "k16=0.01:0.08:3", "--jobs", "0"}, "--jobs wants a whole number of threads from 1 to 1024: '0'"},
        {{"--jobs", "2"}, "--jobs sets the threads of --scan"},
        {{"--scan", "k16=0.01:0.08:3", "--log", "X,Y"}, "--log with an orbit diagram takes Y alone: the maxima's axis"},
        {{"--scan", "k16=0.01:0.08:3", "--orbit", "scan.csv"}, "--scan and --orbit both name the diagram's data"},
        {{"--scan", "k16=0.01:0.08:3", "--watch"}, "--watch, --lyapunov and --analysis are for a single run, not --scan"},
        {{"--follow"}, "--follow starts each of --scan's values from its neighbour's"},
        {{"--scan", "k16=0.01:0.08:3", "--follow", "--shard", "1/2"},
         "--follow runs each chain of values in order on one machine: it cannot take --shard"},
        {{"--follow", "--scan", "c4=1e-7:1e-6:3"},
         "--follow carries the concentrations from value to value: it scans a rate constant kN"},
    };
    for (const auto &c : cases) {
        // A table to write and the parameter file, where the case has room for them.
        std::vector<std::string> args = c.args;
        if (std::find(args.begin(), args.end(), "--points") == args.end()) {
            args.insert(args.end(), {"--save", "scan.csv", "run.dat"});
        }
        const ProgramRun run = RunKinovex(args, {.workDir = dir.path});
        EXPECT_EQ(run.exitCode, 2) << c.line;
        EXPECT_EQ(run.out, "") << c.line;
        EXPECT_EQ(run.err, std::string("kinovex: ") + c.line + "\nTry 'kinovex --help' for more information.\n");
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/scan.csv")) << c.line;
    }
    // The table would replace the parameter file: refused before any work, as every output over an input is.
    const ProgramRun over = RunKinovex({"--scan", "k16=0.01:0.08:3", "--save", "./run.dat", "run.dat"},
                                       {.workDir = dir.path});
    EXPECT_EQ(over.exitCode, 2);
    EXPECT_EQ(over.err, "kinovex: --save './run.dat' is the parameter file 'run.dat': an output never replaces an "
                        "input\n");
    EXPECT_EQ(over.out, "");
    EXPECT_EQ(ReadWholeFile(dir.path + "/run.dat"), ShortRun());
}

// SIGINT and SIGTERM stop a long scan within a second: the table holds the values done, complete, and a last row
// says the scan was stopped; the program then ends as by the signal and no temporary file is left.
TEST(Scan, ASignalStopsTheScanAndKeepsTheTableOfTheValuesDone) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        ScratchDir dir;
        dir.Write("run.dat", DefaultFile());
        const std::string err = dir.path + "/err.txt";
        const pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.path.c_str()) != 0) _exit(127);
            std::freopen("/dev/null", "w", stdout);
            std::freopen(err.c_str(), "w", stderr);
            execl(KINOVEX_BINARY, KINOVEX_BINARY, "--no-window", "--scan", "k16=0.02:0.06:400", "--jobs", "2", "--save", "scan.csv",
                  "run.dat", static_cast<char *>(nullptr));
            _exit(127);
        }
        // Once some values are done, the signal.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (ReadWholeFile(err).find(" values done") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        kill(pid, signal);
        const auto sent = std::chrono::steady_clock::now();
        int status = 0;
        waitpid(pid, &status, 0);
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        EXPECT_LT(took, 1.0);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), signal);
        const ScanTable table = ReadScanTable((dir.path + "/scan.csv").c_str());
        ASSERT_EQ(table.outcome, ScanTableOutcome::Read);
        EXPECT_TRUE(table.stopped);
        EXPECT_GT(table.columns.size(), 0u);
        EXPECT_LT(table.columns.size(), 400u);
        for (const OrbitColumn &column : table.columns) EXPECT_FALSE(column.maxima.empty()) << column.index;
        const std::string text = ReadWholeFile(dir.path + "/scan.csv");
        char said[96];
        std::snprintf(said, sizeof said, ",,,stopped,,,,,\"the scan was stopped: %d of 400 values done\"\n",
                      static_cast<int>(table.columns.size()));
        EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1), said);
        const std::string lines = ReadWholeFile(err);
        EXPECT_NE(lines.find("kinovex: the scan was stopped: "), std::string::npos) << lines;
        EXPECT_NE(lines.find(signal == SIGINT ? "kinovex: ended by SIGINT; " : "kinovex: ended by SIGTERM; "),
                  std::string::npos)
            << lines;
        int files = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path)) files += entry.exists();
        EXPECT_EQ(files, 3); // run.dat, err.txt, scan.csv
    }
}

// --follow: each chain's first value is the fresh start that a scan without it runs, every other value the run of
// a file with its neighbour's last state written in as the initial concentrations, to the bit, up and down.
TEST(ScanFollow, EachValueStartsFromItsNeighboursLastState) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRun());
    const ProgramRun scan = RunKinovex({"--no-window", "--follow", "--scan", "k16=0.03:0.05:3", "--jobs", "8", "--save",
                                        "follow.csv", "run.dat"},
                                       {.workDir = dir.path});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    EXPECT_NE(scan.out.find(", each from its neighbour's last state, up and down, on 2 threads\n"), std::string::npos);
    const ScanTable table = ReadScanTable((dir.path + "/follow.csv").c_str());
    ASSERT_EQ(table.outcome, ScanTableOutcome::Read);
    EXPECT_TRUE(table.names.followed);
    ASSERT_EQ(table.columns.size(), 6u);
    for (const ScanDirection direction : {ScanDirection::Up, ScanDirection::Down}) {
        SCOPED_TRACE(direction == ScanDirection::Up ? "up" : "down");
        std::vector<std::pair<int, std::string>> start; // the file's own at first
        for (int step = 0; step < 3; step++) {
            const int index = direction == ScanDirection::Up ? step : 2 - step;
            const OrbitColumn &column = table.columns[direction == ScanDirection::Up ? index : 3 + index];
            ASSERT_EQ(column.direction, direction);
            ASSERT_EQ(column.index, index);
            std::vector<std::pair<int, std::string>> values = start;
            values.push_back({K16Index, Exact(column.value)});
            const std::string file = WithValues(ShortRun(), values);
            ExpectMaximaOfSingleRun(dir, file, "builtin", column);
            const std::vector<std::string> ended =
                EndStateOfRun(dir, WithValues(file, {{NumPointsIndex, "3002"}}), 1050 + 3000 * 0.1);
            ASSERT_EQ(ended.size(), 8u);
            start.clear();
            for (int i = 0; i < 8; i++) start.push_back({FirstConcentrationIndex + i, ended[static_cast<size_t>(i)]});
        }
    }
}

// Where the steady state and the cycle are both stable, the chains part: the up chain stays on the cycle, its maxima
// well above the steady state's Ce(IV), the down chain at the steady state. The steady state's Ce(IV) and its
// stability come from SciPy, the latter as the largest real part of the eigenvalues of the Jacobian there:
//   /usr/bin/python3 tests/main/steady_state_reference.py 0.112 0.110 0.108 0.106 0.104
// The table's rows are in sort's order in the C locale and in en_US.UTF-8, where "down" and "up" differ in width,
// and pandas reads its direction column with no options.
TEST(ScanFollow, TheChainsPartWhereTheSteadyStateAndTheCycleAreBothStable) {
    const struct {
        int index;
        double k16, steadyCeIV, largestRealPart; // mol/L, 1/s
    } reference[] = {{0, 0.104, 0.000248543, 0.006472}, {2, 0.108, 0.000254084, -0.004052}, {4, 0.112, 0.000259328, -0.01477}};
    ScratchDir dir;
    dir.Write("run.dat", ShortRun());
    const ProgramRun scan = RunKinovex(
        {"--no-window", "--follow", "--scan", "k16=0.104:0.112:5", "--save", "follow.csv", "run.dat"}, {.workDir = dir.path});
    ASSERT_EQ(scan.exitCode, 0) << scan.err;
    const ProgramRun fresh =
        RunKinovex({"--no-window", "--scan", "k16=0.104:0.112:5", "--save", "fresh.csv", "run.dat"}, {.workDir = dir.path});
    ASSERT_EQ(fresh.exitCode, 0) << fresh.err;
    const ScanTable table = ReadScanTable((dir.path + "/follow.csv").c_str()),
                    freshTable = ReadScanTable((dir.path + "/fresh.csv").c_str());
    ASSERT_EQ(table.columns.size(), 10u);
    ASSERT_EQ(freshTable.columns.size(), 5u);
    for (const auto &r : reference) {
        SCOPED_TRACE(r.k16);
        const OrbitColumn &up = table.columns[static_cast<size_t>(r.index)], &down = table.columns[5 + static_cast<size_t>(r.index)];
        EXPECT_DOUBLE_EQ(up.value, r.k16);
        if (r.largestRealPart > 0) {
            // No stable steady state: both chains on the cycle.
            EXPECT_EQ(up.attractor, AttractorClass::Periodic);
            EXPECT_EQ(down.attractor, AttractorClass::Periodic);
        } else {
            EXPECT_EQ(down.attractor, AttractorClass::SteadyState);
        }
    }
    // At 0.108 the cycle is stable too: a fresh start reaches it, and so does the up chain.
    EXPECT_EQ(freshTable.columns[2].attractor, AttractorClass::Periodic);
    EXPECT_EQ(table.columns[2].attractor, AttractorClass::Periodic);
    EXPECT_EQ(table.columns[2].order, 1);
    for (const Extremum &m : table.columns[2].maxima) EXPECT_GT(m.Value, 1.05 * reference[1].steadyCeIV);

    const std::string text = ReadWholeFile(dir.path + "/follow.csv");
    const std::string header = text.substr(0, text.find('\n') + 1);
    EXPECT_EQ(header, "index,direction,maximum,k16,class,order,period_s,time_s,max_Ce(IV),message\n");
    ASSERT_EQ(Shell("localedef -i en_US -f UTF-8 '" + dir.path + "/en_US.UTF-8' >/dev/null 2>&1; echo $?"), "0\n");
    for (const char *locale : {"C", "en_US.UTF-8"}) {
        SCOPED_TRACE(locale);
        EXPECT_TRUE(Shell("cd '" + dir.path + "' && tail -n +2 follow.csv | LOCPATH=. LC_ALL=" + locale + " sort") ==
                    text.substr(header.size()));
    }
    const std::string pandas = Shell("cd '" + dir.path + "' && /usr/bin/python3 -c '"
                                     "import pandas\n"
                                     "t = pandas.read_csv(\"follow.csv\")\n"
                                     "print(len(t), sorted(set(t[\"direction\"])))' 2>&1");
    EXPECT_EQ(pandas, std::to_string(std::count(text.begin(), text.end(), '\n') - 1) + " ['down', 'up']\n");
}

// examples/scan-cluster prints the commands for GNU parallel over --sshlogin and a Slurm job array; with --run its
// local form merges its shards into the whole scan's table and draws the diagram.
TEST(ScanCluster, RunsTheLocalFormIntoTheWholeScansTable) {
    ScratchDir dir;
    dir.Write("run.dat", ShortRun());
    ASSERT_EQ(RunKinovex({"--no-window", "--scan", "k16=0.02:0.06:5", "--save", "whole.csv", "run.dat"}, {.workDir = dir.path})
                  .exitCode,
              0);
    const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' '" + KINOVEX_SOURCE_DIR +
                                "/examples/scan-cluster' --run -n 2 -o out k16=0.02:0.06:5 run.dat 2>&1";
    const std::string out = Shell(command);
    EXPECT_NE(out.find("parallel --sshlogin host1,host2,: "), std::string::npos) << out;
    EXPECT_NE(out.find("sbatch --array=1-2 "), std::string::npos) << out;
    EXPECT_NE(out.find("scan-cluster: "), std::string::npos) << out;
    EXPECT_TRUE(ReadWholeFile(dir.path + "/out/scan.csv") == ReadWholeFile(dir.path + "/whole.csv"));
    EXPECT_EQ(ReadWholeFile(dir.path + "/out/scan.png").compare(0, 4, "\x89PNG"), 0);
}
