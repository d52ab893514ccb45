// A fatal error of the window's toolkit on cue, for the real program (loaded with LD_PRELOAD): the first window
// title that shows a later run past its start, "Kinovex - running N %" with N above 0, is set, and then freeglut
// is initialised a second time, which freeglut refuses with a fatal error, as it does any error it cannot go on
// from. A run past its start has its --save file open.
#include <GL/freeglut.h>
#include <dlfcn.h>

#include <cstring>

extern "C" void glutSetWindowTitle(const char *title) {
    using TitleSetter = void (*)(const char *);
    static const TitleSetter real = reinterpret_cast<TitleSetter>(dlsym(RTLD_NEXT, "glutSetWindowTitle"));
    real(title);
    const char running[] = "Kinovex - running ";
    if (std::strncmp(title, running, sizeof running - 1) != 0 || std::strcmp(title + sizeof running - 1, "0 %") == 0)
        return;
    int argc = 1;
    char name[] = "kinovex";
    char *argv[] = {name, nullptr};
    glutInit(&argc, argv);
}
