#pragma once
// A fresh folder as the current directory for as long as the object lives, for the tests of the plot file and the
// image, which go to the current directory. The previous directory is restored when the object goes. With it, what
// those tests look at in a folder, and the file size limit that makes a write fail midway.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "support/run_program.h"

struct ScratchCurrentDir {
    ScratchDir scratch;
    std::string previousDir = std::filesystem::current_path().string();

    ScratchCurrentDir() {
        EXPECT_FALSE(scratch.path.empty());
        EXPECT_EQ(0, chdir(scratch.path.c_str()));
    }
    ~ScratchCurrentDir() { EXPECT_EQ(0, chdir(previousDir.c_str())); }
    ScratchCurrentDir(const ScratchCurrentDir &) = delete;
    ScratchCurrentDir &operator=(const ScratchCurrentDir &) = delete;
};

// The names in a folder, sorted.
inline std::vector<std::string> FolderEntries(const std::string &path) {
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs write with files limited to bytes, and the signal of a file grown beyond the limit ignored: a write that
// would go beyond fails with EFBIG, as on a full disk it fails with ENOSPC. The limit is lifted afterwards.
template <typename Write> auto UnderFileSizeLimit(rlim_t bytes, Write write) {
    rlimit previousLimit{};
    EXPECT_EQ(0, getrlimit(RLIMIT_FSIZE, &previousLimit));
    rlimit small = previousLimit;
    small.rlim_cur = bytes;
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    auto result = write();
    setrlimit(RLIMIT_FSIZE, &previousLimit);
    std::signal(SIGXFSZ, previousHandler);
    return result;
}
