// The key table as text: the help text's key list and the window's first line.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "view/key_table.h"

namespace {

// A help line: its keys in the first 30 columns after two blanks, then its text.
struct HelpLine {
    // Stays null-terminated: each line starts zeroed, and Append ends it anew after every piece.
    char keys[64];
    size_t length;
};

// Cuts text that does not fit: at length 60, room is 3, so three bytes are copied and the last
// byte stays for the terminator.
void Append(HelpLine &line, const char *text) {
    const size_t room = sizeof line.keys - 1 - line.length;
    const size_t length = std::min(std::strlen(text), room);
    std::memcpy(line.keys + line.length, text, length);
    line.length += length;
    line.keys[line.length] = '\0';
}

void WriteHelpLine(const Console &console, const HelpLine &line, const char *help) {
    // Keys longer than 30 characters are not cut; they push the help text to the right.
    Print(console, "  %-30s%s\n", line.keys, help);
}

} // namespace

void WriteKeyHelp(const Console &console) {
    const std::span<const KeyBinding> keys = KeyTable();
    for (size_t first = 0; first < keys.size();) {
        HelpLine line = {};
        Append(line, keys[first].name);
        size_t next = first + 1;
        // Gathers the keys that share this line, giving "Left, Right, Up, Down, z, x" for the
        // first one. A key without help needs a joint, since Append takes its length.
        for (; next < keys.size() && keys[next].help == nullptr; next++) {
            Append(line, keys[next].joint);
            Append(line, keys[next].name);
        }
        WriteHelpLine(console, line, keys[first].help);
        first = next;
    }
    for (const MouseBinding &binding : MouseTable()) {
        if (binding.name == nullptr) continue;
        HelpLine line = {};
        Append(line, binding.name);
        WriteHelpLine(console, line, binding.help);
    }
}

void WarnWindowKeys(const Console &console) {
    char text[512] = "Keys in the window besides those above:";
    const char *separator = " ";
    for (const KeyBinding &key : KeyTable()) {
        if (key.brief == nullptr) continue;
        const size_t length = std::strlen(text);
        // Measuring the text anew keeps the offset inside the buffer even after snprintf has cut
        // an entry.
        std::snprintf(text + length, sizeof text - length, "%s%s %s", separator, key.name, key.brief);
        separator = ", ";
    }
    Warn(console, "%s\n", text);
}
