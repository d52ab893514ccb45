#pragma once
// Before any work: no output of the command line may be one of its inputs or another of its outputs, by whatever
// path each is named (app/file_identity.h). An output over its input would lose the input; two outputs over one
// file would leave only the one written last.
#include "app/console.h"
#include "main/options.h"

enum class [[nodiscard]] OutputCheck {
    Clear,
    Clash, // one line on the diagnostics names the two and why they cannot be one file
};

OutputCheck CheckOutputs(const ProgramOptions &options, const Console &console);
