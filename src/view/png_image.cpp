#include "view/png_image.h"

#include <GL/gl.h>
#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "app/file_replace.h"
#include "app/file_writer.h"
#include "view/viewer.h"

// ---------------------------------------------------------------------------------------------------------------
// The file
// ---------------------------------------------------------------------------------------------------------------

namespace {

// libpng hands every block of the encoded image to WriteBlock; a failed write stops the encoding through libpng's
// error path, which returns to WritePngImage by longjmp.
void WriteBlock(png_structp png, png_bytep data, size_t length) {
    FileReplacement &file = *static_cast<FileReplacement *>(png_get_io_ptr(png));
    WriteReplacement(file, data, length);
    if (file.error != 0) png_error(png, "write failed");
}
void FlushBlocks(png_structp) {}

// libpng's messages are not the console's: an error is reported by its number alone, a warning not at all.
void PngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarning(png_structp, png_const_charp) {}

// Encodes the image into file; returns false when libpng gave up. Kept apart from WritePngImage so that nothing
// with a destructor lives across the setjmp.
bool Encode(png_structp png, png_infop info, FileReplacement &file, int width, int height,
            const unsigned char *rgb, const PictureNotes &notes) {
    if (setjmp(png_jmpbuf(png)) != 0) return false;
    png_set_write_fn(png, &file, WriteBlock, FlushBlocks);
    // The fastest deflate level: a picture of 8192 x 8192 pixels is written in a few seconds, and the portrait's
    // large black areas compress well at any level.
    png_set_compression_level(png, 1);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The notes as text chunks under PNG's registered keywords; an empty one is left out.
    png_text chunks[3];
    int count = 0;
    for (const auto &[keyword, text] : {std::pair{"Software", &notes.software}, std::pair{"Source", &notes.source},
                                        std::pair{"Description", &notes.values}}) {
        if (text->empty()) continue;
        chunks[count] = {};
        chunks[count].compression = PNG_TEXT_COMPRESSION_NONE;
        chunks[count].key = const_cast<char *>(keyword);
        chunks[count].text = const_cast<char *>(text->c_str());
        chunks[count].text_length = text->size();
        count++;
    }
    if (count > 0) png_set_text(png, info, chunks, count);
    png_write_info(png, info);
    const size_t stride = 3 * static_cast<size_t>(width);
    for (int row = height - 1; row >= 0; row--) png_write_row(png, rgb + stride * static_cast<size_t>(row));
    png_write_end(png, info);
    return true;
}

} // namespace

int WritePngImage(const char *path, int width, int height, const unsigned char *rgb, const PictureNotes &notes) {
    FileReplacement file;
    BeginReplacement(file, path);
    if (file.error == 0) {
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
        png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
        const bool encoded = info != nullptr && Encode(png, info, file, width, height, rgb, notes);
        if (!encoded && file.error == 0) file.error = info == nullptr ? ENOMEM : EIO;
        png_destroy_write_struct(&png, &info);
    }
    return FinishReplacement(file);
}

// ---------------------------------------------------------------------------------------------------------------
// The picture
// ---------------------------------------------------------------------------------------------------------------

int WriteImageFile(const char *path, int width, int height, const unsigned char *rgb, const PictureNotes &notes,
                   const Console &console) {
    return WriteAnnouncedFile("PNG", path, console, [&](const char *file) {
        return rgb != nullptr ? WritePngImage(file, width, height, rgb, notes) : ENOMEM;
    });
}

void ReadPicture(int width, int height, unsigned char *rgb) {
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGB, GL_UNSIGNED_BYTE, rgb);
}

int ExportImage(const Portrait &shown, ViewState &view, LegendFont &font, const Console &console, const char *path,
                const Exploration *exploration) {
    DrawPicture(shown, view, font, console, exploration);
    return ExportFrame(view.windowWidth, view.windowHeight, shown.Notes, console, path);
}

int ExportFrame(int width, int height, const PictureNotes &notes, const Console &console, const char *path) {
    const size_t size = 3 * static_cast<size_t>(width) * static_cast<size_t>(height);
    std::unique_ptr<unsigned char[]> rgb(new (std::nothrow) unsigned char[size > 0 ? size : 1]);
    if (rgb != nullptr) ReadPicture(width, height, rgb.get());
    return WriteImageFile(path, width, height, rgb.get(), notes, console);
}
