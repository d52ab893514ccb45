// Changed values written back into their parameter file: only their text changes, and a fresh read gives exactly
// the values written.
#include "app/parameter_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "support/captured_console.h"

namespace {

enum { K0 = 4, C0 = 22 };

// A folder of its own for each test, removed with what is in it.
struct ScratchFolder {
    std::string path;
    ScratchFolder() {
        char name[] = "/tmp/kinovex-edit-XXXXXX";
        path = mkdtemp(name);
    }
    ~ScratchFolder() { std::system(("rm -rf '" + path + "'").c_str()); }
    std::string File(const char *name) const { return path + "/" + name; }
};

std::string Contents(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void Put(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
}

ParameterFile ReadFrom(const std::string &path) {
    FILE *file = std::fopen(path.c_str(), "r");
    EXPECT_NE(file, nullptr) << path;
    CapturedConsole captured;
    return ReadParameterFile(file, path.c_str(), captured.console());
}

// Thirty value lines; line i holds value i after the text before it, and the comment after it.
std::string ThirtyLines(const char *lineEnd, const char *before = "", const char *after = "") {
    std::string text = "; a parameter file" + std::string(lineEnd);
    for (int i = 0; i < NumParameterValues; i++)
        text += std::string(before) + (i == 1 ? "100" : std::to_string(i + 1) + ".5") + after + lineEnd;
    return text;
}

std::string Replaced(std::string text, const std::string &from, const std::string &to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return text.replace(at, from.size(), to);
}

} // namespace

// Each layout with k[16] (line "21.5", value index 20) times 1.1, which is 23.650000000000002 in its shortest
// exact text, and c[7] (value 29, "30.5") set to 0.1: the expected files are the originals with those texts alone
// replaced.
TEST(ParameterWriteBack, ReplacesOnlyTheChangedValuesText) {
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"LF line ends", ThirtyLines("\n")},
        {"CR LF line ends", ThirtyLines("\r\n")},
        {"blanks before and comments after", ThirtyLines("\n", "  \t", " ; note")},
        {"no line end after the last value", ThirtyLines("\n").substr(0, ThirtyLines("\n").size() - 1)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder folder;
        const std::string path = folder.File("run.dat");
        Put(path, c.text);
        ParameterFile read = ReadFrom(path);
        ASSERT_EQ(read.outcome, ParameterFileOutcome::Read);
        RunParameters edited = read.parameters;
        edited.k[16] *= 1.1;
        edited.c[7] = 0.1;
        const WriteBack back = WriteValuesBack(path.c_str(), read, edited);
        ASSERT_EQ(back.outcome, WriteBackOutcome::Written);
        EXPECT_EQ(back.written, 2);
        const std::string expected = Replaced(Replaced(c.text, "21.5", "23.650000000000002"), "30.5", "0.1");
        EXPECT_EQ(Contents(path), expected);
        // The reader's record of the file is that of the new text: a second edit goes in the right places.
        edited.k[0] = 7;
        ASSERT_EQ(WriteValuesBack(path.c_str(), read, edited).outcome, WriteBackOutcome::Written);
        EXPECT_EQ(Contents(path), Replaced(expected, "5.5", "7"));
        const ParameterFile again = ReadFrom(path);
        EXPECT_EQ(std::memcmp(&again.parameters, &edited, sizeof edited), 0);
    }
}

// Nudged values of every size read back to their bits from the written text.
TEST(ParameterWriteBack, WrittenValuesReadBackToTheSameBits) {
    ScratchFolder folder;
    const std::string path = folder.File("run.dat");
    Put(path, ThirtyLines("\n"));
    ParameterFile read = ReadFrom(path);
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> decades(-16, 12);
    for (int round = 0; round < 50; round++) {
        RunParameters edited = read.parameters;
        for (int i = 0; i < NumParameterValues; i++)
            if (i != 1) *DoubleValueOf(edited, i) = std::pow(10.0, decades(random)) * std::pow(1.1, round % 7);
        ASSERT_EQ(WriteValuesBack(path.c_str(), read, edited).outcome, WriteBackOutcome::Written);
        const ParameterFile again = ReadFrom(path);
        for (int i = 0; i < NumParameterValues; i++) {
            if (i == 1) continue;
            ASSERT_EQ(DoubleValueOf(again.parameters, i), *DoubleValueOf(edited, i)) << NameOfValue(i).text;
        }
    }
}

TEST(ParameterWriteBack, RefusesAndKeepsTheFileWhenItCannotBeDoneSafely) {
    ScratchFolder folder;
    const std::string path = folder.File("run.dat");

    // Saved by someone else since it was read: the other edit is not lost.
    Put(path, ThirtyLines("\n"));
    ParameterFile read = ReadFrom(path);
    RunParameters edited = read.parameters;
    edited.k[16] *= 1.1;
    const std::string theirs = Replaced(ThirtyLines("\n"), "5.5", "6.5");
    Put(path, theirs);
    EXPECT_EQ(WriteValuesBack(path.c_str(), read, edited).outcome, WriteBackOutcome::FileChanged);
    EXPECT_EQ(Contents(path), theirs);

    // A line that the new text would take beyond 78 characters would be cut into two value lines.
    const std::string comment = " ; " + std::string(71, 'x'); // 4 + 74 = 78 characters with "21.5"
    const std::string full = Replaced(ThirtyLines("\n"), "21.5\n", "21.5" + comment + "\n");
    Put(path, full);
    read = ReadFrom(path);
    edited = read.parameters;
    edited.k[16] = 21.25;
    const WriteBack tooLong = WriteValuesBack(path.c_str(), read, edited);
    EXPECT_EQ(tooLong.outcome, WriteBackOutcome::LineTooLong);
    EXPECT_EQ(tooLong.value, K0 + 16);
    EXPECT_EQ(Contents(path), full);
    edited.k[16] = 21.4; // as long as before: fits
    EXPECT_EQ(WriteValuesBack(path.c_str(), read, edited).outcome, WriteBackOutcome::Written);

    // Nothing changed: nothing written.
    read = ReadFrom(path);
    EXPECT_EQ(WriteValuesBack(path.c_str(), read, read.parameters).outcome, WriteBackOutcome::Unchanged);
}

TEST(ParameterWriteBack, KeepsTheModeAndALinkToTheFile) {
    ScratchFolder folder;
    const std::string path = folder.File("run.dat"), link = folder.File("link.dat");
    Put(path, ThirtyLines("\n"));
    ASSERT_EQ(chmod(path.c_str(), 0640), 0);
    ASSERT_EQ(symlink("run.dat", link.c_str()), 0);
    ParameterFile read = ReadFrom(link);
    RunParameters edited = read.parameters;
    edited.c[0] = 2e-6;
    ASSERT_EQ(WriteValuesBack(link.c_str(), read, edited).outcome, WriteBackOutcome::Written);
    struct stat status;
    ASSERT_EQ(lstat(link.c_str(), &status), 0);
    EXPECT_TRUE(S_ISLNK(status.st_mode));
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0640u);
    EXPECT_EQ(Contents(path), Replaced(ThirtyLines("\n"), "23.5", "2e-06"));
}

TEST(ParameterWriteBack, NamesTheValuesAsTheFileDoes) {
    EXPECT_STREQ(NameOfValue(0).text, "BegRange");
    EXPECT_STREQ(NameOfValue(2).text, "DeltaSolve");
    EXPECT_STREQ(NameOfValue(K0 + 16).text, "k[16]");
    EXPECT_STREQ(NameOfValue(C0).text, "c[0]");
    EXPECT_STREQ(NameOfValue(29).text, "c[7]");
}
