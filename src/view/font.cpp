#include "view/font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdlib>

// ---------------------------------------------------------------------------------------------------------------
// Finding and opening the font
// ---------------------------------------------------------------------------------------------------------------

void FontRelease::operator()(FT_LibraryRec_ *library) const { FT_Done_FreeType(library); }
void FontRelease::operator()(FT_FaceRec_ *face) const { FT_Done_Face(face); }

namespace {

// Whether one of the names fontconfig gives the matched font is family (a font may carry its name in several
// languages).
bool NamesFamily(FcPattern *match, const char *family) {
    FcChar8 *name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; i++)
        if (FcStrCmpIgnoreCase(name, reinterpret_cast<const FcChar8 *>(family)) == 0) return true;
    return false;
}

// The file and face index of the regular face of family. fontconfig always answers with the nearest font it has,
// which for a family it lacks is another one: that counts as not found. The configuration is the user's and the
// system's, loaded for this search and released after it.
bool FindFontFile(const char *family, std::string &file, int &index) {
    FcConfig *config = FcInitLoadConfigAndFonts();
    if (config == nullptr) return false;
    FcPattern *pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family));
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(config, pattern, &result);
    bool found = false;
    FcChar8 *path = nullptr;
    if (match != nullptr && NamesFamily(match, family) &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char *>(path);
        index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        found = true;
    }
    if (match != nullptr) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return found;
}

} // namespace

FontOutcome OpenFont(TextFont &font, const char *family) {
    font = {};
    int index = 0;
    if (!FindFontFile(family, font.file, index)) return FontOutcome::NotFound;
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return FontOutcome::Unreadable;
    font.library.reset(library);
    FT_Face face = nullptr;
    if (FT_New_Face(library, font.file.c_str(), index, &face) != 0) return FontOutcome::Unreadable;
    // The glyphs are looked up by Unicode code point; Latin-1's are its first 256.
    if (!FT_IS_SCALABLE(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return FontOutcome::Unreadable;
    }
    font.face.reset(face);
    return FontOutcome::Opened;
}

// ---------------------------------------------------------------------------------------------------------------
// Glyphs
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Hinting along y only: stems and the baseline, x-height and cap height fall on whole pixels, and the letters
// keep their shapes and widths.
const FT_Int32 LoadFlags = FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT;

// Rasterises character c into size: 256 levels of coverage, rows from the top. A character without a glyph in the
// font, or one FreeType cannot render, stays empty.
void Rasterise(TextFont &font, GlyphCache &size, unsigned char c) {
    GlyphImage &glyph = size.glyph[c];
    glyph = {};
    size.rasterised[c] = true;
    FT_Face face = font.face.get();
    if (face == nullptr) return;
    const FT_UInt index = FT_Get_Char_Index(face, c);
    if (index == 0 || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size.pixelSize)) != 0 ||
        FT_Load_Glyph(face, index, LoadFlags) != 0)
        return;
    const FT_GlyphSlot slot = face->glyph;
    const FT_Bitmap &bitmap = slot->bitmap;
    glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays != 256) return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int>(bitmap.width);
    glyph.rows = static_cast<int>(bitmap.rows);
    glyph.start = static_cast<int>(size.coverage.size());
    // A negative pitch stores the rows from the bottom up.
    for (int row = 0; row < glyph.rows; row++) {
        const int stored = bitmap.pitch >= 0 ? row : glyph.rows - 1 - row;
        const unsigned char *line = bitmap.buffer + static_cast<long>(stored) * std::abs(bitmap.pitch);
        size.coverage.insert(size.coverage.end(), line, line + glyph.width);
    }
}

} // namespace

GlyphCache &GlyphsAt(TextFont &font, int pixelSize) {
    for (GlyphCache &size : font.sizes)
        if (size.pixelSize == pixelSize) return size;
    GlyphCache &size = font.sizes[font.nextSlot];
    font.nextSlot = (font.nextSlot + 1) % FontSizeSlots;
    size.pixelSize = pixelSize;
    std::fill(std::begin(size.rasterised), std::end(size.rasterised), false);
    size.coverage.clear();
    return size;
}

const GlyphImage &GlyphOf(TextFont &font, GlyphCache &size, unsigned char c) {
    if (!size.rasterised[c]) Rasterise(font, size, c);
    return size.glyph[c];
}

// ---------------------------------------------------------------------------------------------------------------
// Measures
// ---------------------------------------------------------------------------------------------------------------

namespace {

// Extends the extent of a text by glyph, set where its pen has got to.
void Extend(TextExtent &extent, const GlyphImage &glyph) {
    const int pen = extent.advance;
    if (glyph.width > 0 && glyph.rows > 0) {
        extent.left = std::min(extent.left, pen + glyph.left);
        extent.right = std::max(extent.right, pen + glyph.left + glyph.width);
        extent.bottom = std::min(extent.bottom, glyph.top - glyph.rows);
        extent.top = std::max(extent.top, glyph.top);
    }
    extent.advance = pen + glyph.advance;
    extent.right = std::max(extent.right, extent.advance);
}

} // namespace

TextExtent MeasureText(TextFont &font, int pixelSize, const char *text, int length) {
    GlyphCache &size = GlyphsAt(font, pixelSize);
    TextExtent extent = {};
    for (int i = 0; text[i] != '\0' && (length < 0 || i < length); i++)
        Extend(extent, GlyphOf(font, size, static_cast<unsigned char>(text[i])));
    return extent;
}

int FittingLength(TextFont &font, int pixelSize, const char *text, int right) {
    GlyphCache &size = GlyphsAt(font, pixelSize);
    TextExtent extent = {};
    int length = 0;
    for (; text[length] != '\0'; length++) {
        TextExtent longer = extent;
        Extend(longer, GlyphOf(font, size, static_cast<unsigned char>(text[length])));
        if (longer.right > right) break;
        extent = longer;
    }
    return length;
}
