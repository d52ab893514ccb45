/*
 * The outputs asked for are gathered into a list, and each is compared with the run's one input,
 * then with the outputs listed before it. The first match ends the check, so one clash is reported
 * even if there are more.
 */
#include "main/output_check.h"

#include "app/file_identity.h"
#include "main/input_phase.h"

namespace {

// A file the command line names, with what it is for.
struct NamedFile {
    const char *role; // "--save", "the parameter file", ...
    const char *path;
};

// The input of the run options describe: the table of --orbit, or the point or parameter file.
NamedFile InputOf(const ProgramOptions &options) {
    // Tested before the mode, which has a value even with --orbit and would name the wrong file as
    // input.
    if (options.orbitFile != nullptr) return {"the --orbit table", options.orbitFile};
    return {options.mode == InputMode::Points ? "the point file" : "the parameter file", InputFile(options)};
}

} // namespace

OutputCheck CheckOutputs(const ProgramOptions &options, const Console &console) {
    // One slot for each option tested below, so a further output option needs a larger array.
    // Entries from count on stay unset and must not be read.
    NamedFile outputs[4];
    int count = 0;
    if (options.saveFile != nullptr) outputs[count++] = {"--save", options.saveFile};
    if (options.pngFile != nullptr) outputs[count++] = {"--png", options.pngFile};
    if (options.svgFile != nullptr) outputs[count++] = {"--svg", options.svgFile};
    if (options.analysisFile != nullptr) outputs[count++] = {"--analysis", options.analysisFile};
    const NamedFile input = InputOf(options);
    for (int o = 0; o < count; o++) {
        const NamedFile &output = outputs[o];
        if (OutputIsInput(output.role, output.path, input.role, input.path, console)) return OutputCheck::Clash;
        const FileIdentity identity = IdentityOf(output.path);
        // Stopping before o compares each pair once and no output with itself: with --save, --png
        // and --svg, o = 2 checks --svg against --save, then --png.
        for (int other = 0; other < o; other++)
            if (SameFile(identity, IdentityOf(outputs[other].path))) {
                Warn(console, "kinovex: %s '%s' and %s '%s' are the same file: one output would replace the other\n",
                     outputs[other].role, ShowName(outputs[other].path).text, output.role,
                     ShowName(output.path).text);
                return OutputCheck::Clash;
            }
    }
    return OutputCheck::Clear;
}
