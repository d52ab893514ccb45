// Text set with the legend's font and drawn in the test window's context (Mesa under a private Xvfb): the font is
// found through fontconfig, text is lit only where it is measured to lie, capitals are as tall as the font's design
// makes them at every size, the glyphs' coverage is blended over the frame, and a cut text stays left of its column.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "view/font.h"
#include "view/gl_window.h"
#include "view/text_drawing.h"

namespace {

const float White[3] = {1, 1, 1};

// The test window over a background colour (black unless given), projected onto its pixels as the legend projects
// it, and the legend's font.
class Text : public ::testing::Test {
protected:
    TextFont font;
    TextPixels pixels;

    void SetUp() override {
        ASSERT_NE(OpenTestWindow(), nullptr) << "no OpenGL window on a private Xvfb";
        ASSERT_EQ(OpenFont(font, LabelFamily), FontOutcome::Opened) << "no " << LabelFamily << " through fontconfig";
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, 700, 0, 700, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
    }
    void TearDown() override { glClearColor(0, 0, 0, 0); }

    Frame Draw(const PlacedText &placed, const float background[3] = nullptr) {
        if (background != nullptr) glClearColor(background[0], background[1], background[2], 0);
        glClear(GL_COLOR_BUFFER_BIT);
        DrawTexts(font, pixels, &placed, 1, White);
        return ReadFrame();
    }
};

PlacedText Placed(int x, int y, int pixelSize, const std::string &text) {
    PlacedText placed = {x, y, pixelSize, {}};
    text.copy(placed.text, sizeof placed.text - 1);
    return placed;
}

} // namespace

// The legend's family is found and read; a family fontconfig lacks is not taken for the nearest one it has.
TEST(OpenFont, FindsTheLegendsFamilyAndNoOther) {
    TextFont font;
    ASSERT_EQ(OpenFont(font, LabelFamily), FontOutcome::Opened);
    EXPECT_NE(font.face, nullptr);
    EXPECT_NE(font.file.find("DejaVuSans"), std::string::npos) << font.file;
    TextFont missing;
    EXPECT_EQ(OpenFont(missing, "Kinovex Nonexistent Sans"), FontOutcome::NotFound);
    EXPECT_EQ(missing.face, nullptr);
    // Without a face, text takes no room and is drawn as nothing.
    EXPECT_EQ(MeasureText(missing, 12, "Br-").right, 0);
}

// Every lit pixel of a text lies within the extent MeasureText gives it, from its pen's start on the baseline, and
// the lit rows reach the extent's top and bottom; characters without a glyph take no room.
TEST_F(Text, IsLitOnlyWithinItsMeasure) {
    for (int size : {12, 24, 48}) {
        for (const char *text : {"Br-", "Ce(IV)", "jog", "2.86E-010", "place in file"}) {
            SCOPED_TRACE(std::to_string(size) + " px: " + text);
            const int x = 40, y = 300;
            const TextExtent extent = MeasureText(font, size, text);
            const Box lit = LitBox(Draw(Placed(x, y, size, text)));
            ASSERT_LE(lit.minX, lit.maxX) << "nothing lit";
            EXPECT_GE(lit.minX, x + extent.left);
            EXPECT_LT(lit.maxX, x + extent.right);
            EXPECT_EQ(lit.minY, y + extent.bottom);
            EXPECT_EQ(lit.maxY, y + extent.top - 1);
            EXPECT_GT(extent.advance, 0);
        }
    }
    const TextExtent plain = MeasureText(font, 12, "AB"), controls = MeasureText(font, 12, "A\x01\tB");
    EXPECT_EQ(controls.advance, plain.advance);
    EXPECT_EQ(controls.right, plain.right);
}

// A capital H stands on the baseline and is as tall as DejaVu Sans draws it: 1493 of the 2048 units of its em,
// from the glyph's outline (yMin 0, yMax 1493 in the font's glyf table, read by a small parser of the TrueType
// tables), within a row for the hinting, at every size; so 48 pixels are four times 12. Its height counts the
// rows it covers at least half, as the eye sees it.
TEST_F(Text, CapitalsAreAsTallAsTheFontsDesignAtEverySize) {
    for (int size : {9, 12, 24, 48, 96}) {
        SCOPED_TRACE(size);
        const Box lit = LitBox(Draw(Placed(40, 300, size, "H")), 128);
        EXPECT_EQ(lit.minY, 300) << "H does not stand on the baseline";
        EXPECT_NEAR(lit.maxY - lit.minY + 1, size * 1493.0 / 2048, 1.0);
    }
}

// Over a coloured frame, each pixel the text changes takes the text's colour in the same share on every channel:
// the glyph's coverage blended with what was there. The stems are fully covered; their edges are shares between.
TEST_F(Text, CoverageIsBlendedOverTheFrame) {
    const float background[3] = {0.2f, 0.4f, 0.6f};
    const Frame frame = Draw(Placed(40, 300, 12, "Ce(IV) 2.86E-010 orthographic"), background);
    const Frame empty = Draw(Placed(40, 300, 12, ""), background);
    int full = 0, partial = 0;
    for (int y = 0; y < frame.height; y++)
        for (int x = 0; x < frame.width; x++) {
            const unsigned char *now = frame.At(x, y), *was = empty.At(x, y);
            if (std::equal(now, now + 3, was)) continue;
            const double share = (now[0] - was[0]) / (255.0 - was[0]);
            for (int k = 1; k < 3; k++) EXPECT_NEAR(was[k] + share * (255 - was[k]), now[k], 1.5) << x << "," << y;
            if (share > 0.995)
                full++;
            else if (share > 0)
                partial++;
            else
                ADD_FAILURE() << "pixel " << x << "," << y << " darkened";
        }
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 100) << "no anti-aliasing";
}

// FittingLength gives the longest start of a text that stays left of a column: drawn, it lights nothing at or
// beyond it, and one character more would reach it.
TEST_F(Text, ACutTextStaysLeftOfItsColumn) {
    const char *const text = "concentration_of_the_species_WW";
    const int whole = MeasureText(font, 12, text).right;
    for (int right : {whole, whole - 1, whole / 2, 7, 0}) {
        SCOPED_TRACE(right);
        const int length = FittingLength(font, 12, text, right);
        EXPECT_LE(MeasureText(font, 12, text, length).right, right);
        if (text[length] != '\0') {
            EXPECT_GT(MeasureText(font, 12, text, length + 1).right, right);
        }
        if (right == whole) {
            EXPECT_EQ(text[length], '\0');
        }
        const Box lit = LitBox(Draw(Placed(100, 300, 12, std::string(text, length))));
        if (length > 0) {
            EXPECT_LT(lit.maxX, 100 + right);
        }
    }
}

// The glyphs of a size that has left the cache and come back are drawn as the first time: its slot took only that
// size's glyphs.
TEST_F(Text, ASizeDrawnAgainAfterOthersLooksTheSame) {
    const PlacedText small = Placed(40, 300, 12, "Br- Ce(IV) Br2");
    const Frame first = Draw(small);
    for (int size : {30, 48, 20}) Draw(Placed(40, 300, size, "Br- Ce(IV) Br2 and more"));
    EXPECT_TRUE(Draw(small).rgb == first.rgb);
}
