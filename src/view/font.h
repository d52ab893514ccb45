#pragma once
// Text from a real font: a scalable typeface found through fontconfig and read with FreeType, its glyphs
// rasterised with anti-aliasing at any pixel size, and text measured and placed in pixels. Nothing here draws:
// the OpenGL drawing of placed text is view/text_drawing.h, and a writer of vector pictures can take the same
// placed text and its measures.
//
// Text is Latin-1, one byte a character, as the legend's labels and a point file's header give it.
#include <memory>
#include <string>
#include <vector>

struct FT_LibraryRec_;
struct FT_FaceRec_;

// The family the legend's text is set in: DejaVu Sans, of Debian's package fonts-dejavu-core.
inline constexpr const char *LabelFamily = "DejaVu Sans";

enum class [[nodiscard]] FontOutcome {
    Opened,
    NotFound,   // fontconfig knows no font of the family (it would only have offered another one)
    Unreadable, // FreeType cannot read the file fontconfig names for it
};

// FreeType's handles, released by their owner.
struct FontRelease {
    void operator()(FT_LibraryRec_ *library) const;
    void operator()(FT_FaceRec_ *face) const;
};

// One character's glyph at one size, in pixels from the pen's place on the baseline (x right, y up): how far it
// moves the pen, and where its coverage lies. Coverage row r, column c (from the top left) covers the pixel
// left + c columns right of the pen and top - 1 - r rows above the baseline.
struct GlyphImage {
    int advance;
    int left, top;
    int width, rows;
    int start; // its first byte in GlyphCache::coverage, rows from the top, width bytes each, 0 to 255
};

// The glyphs of one pixel size, each rasterised the first time it is asked for and kept.
struct GlyphCache {
    int pixelSize = 0; // 0: no size yet
    bool rasterised[256] = {};
    GlyphImage glyph[256] = {};
    std::vector<unsigned char> coverage;
};

// A font and its glyphs at the last sizes asked for. The caller keeps it from frame to frame, so that each glyph is
// rasterised once per size, and passes it to every function that measures or draws text.
enum { FontSizeSlots = 2 };
struct TextFont {
    std::unique_ptr<FT_LibraryRec_, FontRelease> library;
    std::unique_ptr<FT_FaceRec_, FontRelease> face; // released before the library it belongs to
    std::string file;                               // the font's file, as fontconfig names it
    GlyphCache sizes[FontSizeSlots];
    int nextSlot = 0; // the slot a new size takes
};

// Finds family through fontconfig and opens it (font.face is then set); font.file names the file also when
// FreeType cannot read it.
FontOutcome OpenFont(TextFont &font, const char *family);

// The glyphs of pixelSize (at least 1): the slot that has them, or else the one filled longest ago, emptied for
// them. It stays the size's until FontSizeSlots other sizes have been asked for.
GlyphCache &GlyphsAt(TextFont &font, int pixelSize);
// The glyph of character c in size, rasterised on first use. A character the font has no glyph for (the control
// characters among them), and every character of a font that is not open, is an empty glyph that does not move
// the pen.
const GlyphImage &GlyphOf(TextFont &font, GlyphCache &size, unsigned char c);

// What text takes at pixelSize, in pixels from the pen's start on the baseline: its pixels and the pen's path
// together cover the columns left to right - 1 (left is at most 0: a first glyph may reach left of the pen) and
// the rows bottom to top - 1; the pen ends at advance. Empty text takes nothing.
struct TextExtent {
    int advance;
    int left, right;
    int bottom, top;
};
// The extent of the first length bytes of text (all of it for -1).
TextExtent MeasureText(TextFont &font, int pixelSize, const char *text, int length = -1);

// The longest start of text whose extent stays left of column right (counted from the pen's start): a glyph that
// would reach it is left out with the rest of the text. Returns its length in bytes.
int FittingLength(TextFont &font, int pixelSize, const char *text, int right);

// A line of text placed in window pixels (origin at the bottom left) at pixelSize: its pen starts at column x on
// the baseline at the bottom edge of row y, so a capital letter's lowest row is y and a descender reaches below.
// What the legend lays out and the drawing sets, and what a vector picture would write as text.
struct PlacedText {
    int x, y;
    int pixelSize;
    char text[160];
};
