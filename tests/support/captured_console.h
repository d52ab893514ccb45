#pragma once
// A console whose text is kept in two strings, for tests that read what a function writes.
#include <string>

#include "app/console.h"

struct CapturedConsole {
    std::string out; // what went to the run's output
    std::string err; // what went to the diagnostics

    Console console() {
        auto append = [](void *text, const char *data, size_t length) {
            static_cast<std::string *>(text)->append(data, length);
        };
        auto ignore = [](void *) {};
        return {{append, ignore, &out, false}, {append, ignore, &err, false}};
    }
};
