#pragma once
// A fresh folder as the current directory for as long as the object lives, for the tests of the plot file, which
// goes to the current directory. The previous directory is restored when the object goes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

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
