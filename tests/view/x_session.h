#pragma once
// A private X server (Xvfb) for the real-window tests, and the commands that look at it and drive it.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

// Starts Xvfb (1024 x 768, 24 bits, with the extra options given) on the first free display number from 1 (never
// :0, which another user may own) and returns the display name (":3"), or "" when Xvfb does not start. Servers are stopped when the program ends,
// and end with it when it is killed or crashes.
std::string StartXServer(const std::vector<std::string> &options = {});

// One server per test program, started on first use, with DISPLAY set to it for this process and its children.
std::string StartPrivateDisplay();

struct CommandResult {
    int exitCode = -1; // -1: not started, killed or timed out
    std::string out;   // standard output
};
// Runs a command (a program on PATH and its arguments) and waits for it, for at most timeoutSeconds.
CommandResult RunCommand(const std::vector<std::string> &argv, double timeoutSeconds = 20);

// The whole screen as raw 8-bit RGB ("" when ImageMagick's import fails).
std::string Screenshot();

// How long a wait for what should come lasts at most: 20 s, and 60 s in a sanitized build, whose programs run
// several times slower.
#ifdef KINOVEX_SANITIZED
inline constexpr double PatientSeconds = 60;
#else
inline constexpr double PatientSeconds = 20;
#endif

// Polls condition until it holds or the time is up; returns whether it held.
bool WaitUntil(const std::function<bool()> &condition, double seconds = PatientSeconds);

// Waits for a screen that three shots in a row show and that wanted accepts; returns it ("" when none came in
// PatientSeconds). A frame the server had shown only in part when a shot was taken never stays that long on a
// loaded machine, and a program that draws a frame twice has drawn the second one by then.
std::string SettledScreenshot(const std::function<bool(const std::string &)> &wanted);
