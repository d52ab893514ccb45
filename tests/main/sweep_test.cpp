// examples/sweep as a user runs it: one trajectory per value of k[16], made by GNU parallel, and the command line
// for several hosts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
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

// The values become file names and parameter lines, so anything but a plain number is refused before any run.
TEST(Sweep, RefusesAValueThatIsNotAPlainNumber) {
    ScratchDir dir;
    const std::string command = "cd '" + dir.path + "' && KINOVEX='" + KINOVEX_BINARY + "' '" +
                                KINOVEX_SOURCE_DIR + "/examples/sweep' -o out 0.03 '1;touch x' 2>stderr.txt";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_EQ(ReadWholeFile(dir.path + "/stderr.txt"), "sweep: '1;touch x' is not a plain number\n");
    EXPECT_EQ(ReadWholeFile(dir.path + "/out/k16-0.03.dat"), ""); // nothing was written
}
