#include "main/output_check.h"

#include "app/file_identity.h"
#include "main/input_phase.h"

namespace {

// A file the command line names, with what it is for.
struct NamedFile {
    const char *role; // "--save", "the parameter file", ...
    const char *path;
    FileIdentity identity;
};

NamedFile Named(const char *role, const char *path) { return {role, path, IdentityOf(path)}; }

} // namespace

OutputCheck CheckOutputs(const ProgramOptions &options, const Console &console) {
    NamedFile outputs[2];
    int count = 0;
    if (options.saveFile != nullptr) outputs[count++] = Named("--save", options.saveFile);
    if (options.pngFile != nullptr) outputs[count++] = Named("--png", options.pngFile);
    const NamedFile input =
        Named(options.mode == InputMode::Points ? "the point file" : "the parameter file", InputFile(options));
    for (int o = 0; o < count; o++) {
        const NamedFile &output = outputs[o];
        if (SameFile(output.identity, input.identity)) {
            Warn(console, "kinovex: %s '%s' is %s '%s': an output never replaces an input\n", output.role,
                 ShowName(output.path).text, input.role, ShowName(input.path).text);
            return OutputCheck::Clash;
        }
        for (int other = 0; other < o; other++)
            if (SameFile(output.identity, outputs[other].identity)) {
                Warn(console, "kinovex: %s '%s' and %s '%s' are the same file: one output would replace the other\n",
                     outputs[other].role, ShowName(outputs[other].path).text, output.role,
                     ShowName(output.path).text);
                return OutputCheck::Clash;
            }
    }
    return OutputCheck::Clear;
}
