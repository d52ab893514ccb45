#pragma once
// PNG images of the portrait, written with libpng.
#include "app/console.h"

struct Viewer;

// Writes rgb, width x height pixels of 8-bit RGB with its rows from the bottom up (as glReadPixels gives them), to
// path as a PNG, replacing an earlier file only once the new one is complete (app/file_replace.h). Returns 0, or
// the errno of the failure (EIO for one of libpng's own).
[[nodiscard]] int WritePngImage(const char *path, int width, int height, const unsigned char *rgb);

// Writes rgb (as WritePngImage takes it) to path, with the lines "Creating PNG file PATH" and "Creating PNG file
// PATH - all done", or the error line, on console. Returns 0 or the error.
int WriteImageFile(const char *path, int width, int height, const unsigned char *rgb, const Console &console);

// Draws the viewer's picture in the current OpenGL context, reads it back from the viewport of the last
// ReshapeView into rgb, 3 x width x height bytes for the viewport's width and height.
void ReadPicture(Viewer &viewer, unsigned char *rgb);

// Draws the viewer's picture and writes it to path through WriteImageFile, on the viewer's console. Returns 0 or
// the error.
int ExportImage(Viewer &viewer, const char *path);
