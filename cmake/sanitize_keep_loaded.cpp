// Linked into every executable of the sanitized build (cmake/Sanitize.cmake): libraries that are opened at run time
// stay loaded until the process ends. The OpenGL driver (Mesa's swrast_dri.so) is opened and closed again by the
// GL libraries; once it is unmapped, the memory it still held through its own globals looks leaked, and
// LeakSanitizer can no longer even name the library to suppress it. Kept loaded, that memory stays reachable, and
// what the leak check reports are leaks of the program's own code.
extern "C" int dlclose(void *) { return 0; }
