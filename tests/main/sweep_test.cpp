// examples/sweep as a user runs it: one trajectory per value of k[16], made by GNU parallel, and the command line
// for several hosts.
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/run_program.h"

TEST(Sweep, WritesOneTrajectoryPerValueWithParallel) {
    ScratchDir dir;
    const std::string script = std::string(KINOVEX_SOURCE_DIR) + "/examples/sweep";
    const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' '" + script +
                                "' -o out 0.03 0.04 >stdout.txt 2>stderr.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << ReadWholeFile(dir.path + "/stderr.txt");
    const std::string out = ReadWholeFile(dir.path + "/stdout.txt");
    EXPECT_NE(out.find("parallel --sshlogin host1,host2,: "), std::string::npos) << out;
    EXPECT_NE(out.find("::: k16-0.03.dat k16-0.04.dat\n"), std::string::npos) << out;

    // k[16] = 0.04 is the default model's own value: its trajectory is the one --save gives for kinovex.dat.
    ProgramRun direct = RunKinovex({"--no-window", "--save", "direct.txt",
                                    std::string(KINOVEX_SOURCE_DIR) + "/examples/kinovex.dat"},
                                   {.workDir = dir.path, .timeoutSeconds = 60});
    ASSERT_EQ(direct.exitCode, 0);
    const std::string expected = ReadWholeFile(dir.path + "/direct.txt");
    ASSERT_EQ(std::count(expected.begin(), expected.end(), '\n'), 1 + 29999); // the header and the points shown
    EXPECT_TRUE(ReadWholeFile(dir.path + "/out/k16-0.04.txt") == expected);
    const std::string other = ReadWholeFile(dir.path + "/out/k16-0.03.txt");
    EXPECT_EQ(std::count(other.begin(), other.end(), '\n'), 1 + 29999);
    EXPECT_FALSE(other == expected);
    EXPECT_NE(ReadWholeFile(dir.path + "/out/k16-0.03.log").find("k[16] = 3.000000E-002\n"), std::string::npos);
}

// Refused before any run, with one line and exit code 2: the values become file names and parameter lines, so
// anything but a plain number; a rate constant that does not exist; a machine without GNU parallel (a PATH that
// holds only bash and dirname, which the script needs to start).
TEST(Sweep, RefusesBeforeAnyRun) {
    struct Case {
        const char *what;
        std::string arguments;
        bool withoutParallel;
        std::string err;
    } cases[] = {
        {"a value that is not a plain number", "-o out 0.03 '1;touch x'", false,
         "sweep: '1;touch x' is not a plain number\n"},
        {"a rate constant beyond k[17]", "-k 18 -o out 0.03", false,
         "sweep: -k wants a rate constant from 0 to 17: '18'\n"},
        {"no GNU parallel", "-o out 0.03", true, "sweep: GNU parallel is needed (Debian: apt install parallel)\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        std::string path;
        if (c.withoutParallel) {
            path = "PATH='" + dir.path + "/bin' ";
            const std::string links = "mkdir '" + dir.path + "/bin' && ln -s \"$(command -v bash)\" \"$(command -v dirname)\" '" +
                                      dir.path + "/bin/'";
            ASSERT_EQ(std::system(links.c_str()), 0);
        }
        const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' " + path + "'" +
                                    KINOVEX_SOURCE_DIR + "/examples/sweep' " + c.arguments + " 2>stderr.txt";
        const int status = std::system(command.c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << status;
        EXPECT_EQ(ReadWholeFile(dir.path + "/stderr.txt"), c.err);
        EXPECT_FALSE(std::filesystem::exists(dir.path + "/out")); // nothing was written
    }
}
