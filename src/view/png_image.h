#pragma once
// PNG images of the portrait, written with libpng.
#include "app/console.h"
#include "view/exploration.h"
#include "view/portrait.h"
#include "view/view_state.h"

// Writes rgb, width x height pixels of 8-bit RGB with its rows from the bottom up (as glReadPixels gives them), to
// path as a PNG, replacing an earlier file only once the new one is complete (app/file_replace.h). Returns 0, or
// the errno of the failure (EIO for one of libpng's own). The notes go into text chunks: Software, Source and
// Description (the run's values).
[[nodiscard]] int WritePngImage(const char *path, int width, int height, const unsigned char *rgb,
                                const PictureNotes &notes = {});

// Draws the picture of shown as view says in the current OpenGL context (its legend's text set with font, the
// ghost and the note of exploration when given), reads it back from the viewport of the last ReshapeView and
// writes it to path, with the lines "Creating PNG file PATH" and "Creating PNG file PATH - all done", or the error
// line, on console; shown's notes go into it. Returns 0 or the error.
int ExportImage(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console, const char *path,
                const Exploration *exploration = nullptr);
// Reads back the frame drawn in the current OpenGL context, width x height pixels from the bottom left, and writes
// it to path as ExportImage does, with notes in its text chunks and the line "Creating PNG file PATH - all done" or
// the error line.
int ExportFrame(int width, int height, const PictureNotes &notes, const Console &console, const char *path);
