// What the viewer draws, read back from a real OpenGL context (Mesa under a private Xvfb).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/point_set.h"
#include "view/bindings.h"
#include "view/gl_window.h"
#include "view/interaction.h"
#include "view/view_state.h"
#include "view/viewer.h"

namespace {

// Each test draws a fresh viewer's view and points in the test window's context.
class Render : public ::testing::Test {
protected:
    Viewer viewer = {};
    ViewState &view = viewer.Look.View;
    PointSet &points = viewer.Shown.Points;

    void SetUp() override {
        ASSERT_NE(OpenTestWindow(), nullptr) << "no OpenGL window on a private Xvfb";
        ReshapeView(view, 700, 700);
    }

    void Show(const std::vector<PointRecord> &records) {
        ASSERT_TRUE(ObtainPointBuffer(points, static_cast<int>(records.size())));
        std::copy(records.begin(), records.end(), points.PointBuffer.get());
        points.PointCount = static_cast<int>(records.size());
    }
    Frame Draw() {
        DrawPortrait(view, points);
        return ReadFrame();
    }
};

// Pixel column (or row) of a viewing-cube coordinate in the 700-pixel square window with viewScale 1.
int PixelOf(double coordinate) { return static_cast<int>(350 + 350 * coordinate); }

// Points along the twelve edges of the viewing cube [-0.5, 0.5]^3.
std::vector<PointRecord> CubeEdges() {
    std::vector<PointRecord> edges;
    for (int axis = 0; axis < 3; axis++)
        for (int corner = 0; corner < 4; corner++)
            for (int i = 0; i <= 200; i++) {
                PointRecord p{};
                p.v[axis] = -0.5f + i / 200.0f;
                p.v[(axis + 1) % 3] = (corner & 1) ? 0.5f : -0.5f;
                p.v[(axis + 2) % 3] = (corner & 2) ? 0.5f : -0.5f;
                p.v[3] = 0.5f;
                edges.push_back(p);
            }
    return edges;
}

std::vector<float> Matrix(GLenum which) {
    std::vector<float> m(16);
    glGetFloatv(which, m.data());
    return m;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Projection
// ---------------------------------------------------------------------------------------------------------------

TEST_F(Render, ReshapeViewSetsTheProjectionOfEachWindowShape) {
    const double f = 1 / std::tan(3.141592653589793 / 6); // gluPerspective's cot(fov / 2) for 60 degrees
    struct Case {
        int perspective;
        double scale;
        int width, height;
        float xScale, yScale, zScale, zShift; // projection diagonal and translation
        float eyeShift;                         // modelview translation along z
    } cases[] = {
        {0, 1, 700, 700, 1, 1, -1, 0, 0},
        {0, 1, 1400, 700, 0.5f, 1, -1, 0, 0},  // wide: x from -2 to 2
        {0, 1, 700, 1400, 1, 0.5f, -1, 0, 0},  // tall: y from -2 to 2
        {0, 2, 700, 700, 0.5f, 0.5f, -0.5f, 0, 0},
        {1, 1, 700, 700, float(f), float(f), -21 / 19.0f, -40 / 19.0f, -2},
        {1, 1, 1400, 700, float(f / 2), float(f), -21 / 19.0f, -40 / 19.0f, -2},
        {1, 1, 700, 1400, float(f * 2), float(f), -21 / 19.0f, -40 / 19.0f, -2},
        {1, 1.2, 700, 700, float(f), float(f), -21 / 19.0f, -40 / 19.0f, -2.4f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "perspective " << c.perspective << ", scale " << c.scale << ", "
                                        << c.width << " x " << c.height);
        view.perspective = c.perspective;
        view.viewScale = c.scale;
        ReshapeView(view, c.width, c.height);
        EXPECT_EQ(view.windowWidth, c.width);
        EXPECT_EQ(view.windowHeight, c.height);
        GLint viewport[4];
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(viewport[2], c.width);
        EXPECT_EQ(viewport[3], c.height);
        std::vector<float> p = Matrix(GL_PROJECTION_MATRIX);
        EXPECT_NEAR(p[0], c.xScale, 1e-6);
        EXPECT_NEAR(p[5], c.yScale, 1e-6);
        EXPECT_NEAR(p[10], c.zScale, 1e-6);
        EXPECT_NEAR(p[14], c.zShift, 1e-6);
        EXPECT_EQ(p[11], c.perspective ? -1.0f : 0.0f);
        EXPECT_EQ(p[12], 0.0f);
        EXPECT_EQ(p[13], 0.0f);
        std::vector<float> m = Matrix(GL_MODELVIEW_MATRIX);
        EXPECT_FLOAT_EQ(m[14], c.eyeShift);
        EXPECT_EQ(m[0] + m[5] + m[10] + m[15], 4.0f);
    }
}

// A minimised window: the size is recorded as given and the projection stays finite.
TEST_F(Render, ReshapeViewKeepsAZeroSizedWindowUsable) {
    for (int perspective : {0, 1}) {
        view.perspective = perspective;
        for (auto [w, h] : {std::pair{0, 700}, std::pair{700, 0}, std::pair{0, 0}}) {
            ReshapeView(view, w, h);
            EXPECT_EQ(view.windowWidth, w);
            EXPECT_EQ(view.windowHeight, h);
            GLint viewport[4];
            glGetIntegerv(GL_VIEWPORT, viewport);
            EXPECT_EQ(viewport[2], w);
            EXPECT_EQ(viewport[3], h == 0 ? 1 : h);
            for (float v : Matrix(GL_PROJECTION_MATRIX)) EXPECT_TRUE(std::isfinite(v));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---------------------------------------------------------------------------------------------------------------
// Where points land
// ---------------------------------------------------------------------------------------------------------------

TEST_F(Render, CubeFillsHalfTheShorterSideInOrthographicView) {
    Show(CubeEdges());
    Box box = LitBox(Draw());
    for (int edge : {box.minX, box.minY}) EXPECT_NEAR(edge, 175, 1);
    for (int edge : {box.maxX, box.maxY}) EXPECT_NEAR(edge, 525, 1);
}

// The eye is 2 units from the centre: the near face (1.5 away) spans 2 * cot(30 deg) * 0.5 / 1.5 of the height.
TEST_F(Render, CubeNearFaceIsLargerInPerspectiveView) {
    view.perspective = 1;
    ReshapeView(view, 700, 700);
    Show(CubeEdges());
    Box box = LitBox(Draw());
    const double half = 350 * std::sqrt(3.0) * 0.5 / 1.5;
    EXPECT_NEAR(box.minX, 350 - half, 1.5);
    EXPECT_NEAR(box.maxX, 350 + half, 1.5);
    EXPECT_NEAR(box.minY, 350 - half, 1.5);
    EXPECT_NEAR(box.maxY, 350 + half, 1.5);
}

// The offsets move along the portrait's own axes: after a quarter turn clockwise its first axis points down.
TEST_F(Render, OffsetMovesAlongThePortraitsFirstAxis) {
    for (int i = 0; i < 9; i++) RotateView(0, 0, 1, 10, view.rotation);
    view.offsetX = 0.1f;
    view.pointSize = 3;
    Show({{{0, 0, 0, 0.5f}}, {{0, 0, 0, 0.5f}}});
    Box box = LitBox(Draw());
    EXPECT_NEAR((box.minX + box.maxX) / 2.0, 350, 1);
    EXPECT_NEAR((box.minY + box.maxY) / 2.0, 315, 1);
}

// ---------------------------------------------------------------------------------------------------------------
// Draw modes
// ---------------------------------------------------------------------------------------------------------------

TEST_F(Render, DrawModesShowPointsStripOrSegments) {
    // Three corners of a square: a horizontal then a vertical side.
    Show({{{-0.4f, -0.4f, 0, 0.5f}}, {{0.4f, -0.4f, 0, 0.5f}}, {{0.4f, 0.4f, 0, 0.5f}}});
    const int lo = PixelOf(-0.4), hi = PixelOf(0.4), mid = 350;
    struct Case {
        int mode;
        bool firstSide, secondSide, lastPoint;
    } cases[] = {
        {0, false, false, true},
        {1, true, true, true},
        {2, true, false, false}, // an odd count leaves the last point without a partner
        {3, false, false, true}, // anything above 2 draws points
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "drawMode " << c.mode);
        view.drawMode = c.mode;
        Frame frame = Draw();
        EXPECT_TRUE(frame.LitNear(lo, lo));
        EXPECT_EQ(frame.LitNear(mid, lo), c.firstSide);
        EXPECT_EQ(frame.LitNear(hi, mid), c.secondSide);
        EXPECT_EQ(frame.LitNear(hi, hi), c.lastPoint);
        EXPECT_EQ(view.drawMode, c.mode > 2 ? 0 : c.mode);
    }
}

// "4" twice from the segments before a repaint: the frame shows points and the next "4" gives the line strip.
TEST_F(Render, DrawModeAboveTwoFallsBackToPointsAtTheFrame) {
    Show({{{-0.4f, -0.4f, 0, 0.5f}}, {{0.4f, -0.4f, 0, 0.5f}}});
    view.drawMode = 2;
    Press(viewer, '4');
    Press(viewer, '4');
    EXPECT_EQ(view.drawMode, 4);
    Frame frame = Draw();
    EXPECT_FALSE(frame.LitNear(350, PixelOf(-0.4)));
    EXPECT_EQ(view.drawMode, 0);
    Press(viewer, '4');
    EXPECT_EQ(view.drawMode, 1);
    EXPECT_TRUE(Draw().LitNear(350, PixelOf(-0.4)));
}

TEST_F(Render, PointSizeSetsTheDrawnSize) {
    Show({{{0, 0, 0, 0.5f}}, {{0, 0, 0, 0.5f}}});
    for (double size : {1.0, 5.0}) {
        view.pointSize = size;
        Box box = LitBox(Draw());
        EXPECT_EQ(box.maxX - box.minX + 1, static_cast<int>(size));
        float drawn = 0;
        glGetFloatv(GL_POINT_SIZE, &drawn);
        EXPECT_EQ(drawn, static_cast<float>(size));
        glGetFloatv(GL_LINE_WIDTH, &drawn);
        EXPECT_EQ(drawn, static_cast<float>(size));
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Colours and lights
// ---------------------------------------------------------------------------------------------------------------

// A point at the origin has a zero normal, so it shows only the global ambient light (0.2) times its material:
// the first point (0.5, 1 - c, c), every later one (3.2, 4 (1 - c), 4 c).
TEST_F(Render, FirstPointIsDimmerThanTheRest) {
    view.pointSize = 3;
    const float c = 0.25f;
    const PointRecord origin = {{0, 0, 0, c}}, aside = {{0.3f, 0.3f, 0, 0.9f}};
    struct Case {
        std::vector<PointRecord> records;
        double r, g, b;
    } cases[] = {
        {{origin, aside}, 0.2 * 0.5, 0.2 * (1 - c), 0.2 * c},
        {{aside, origin}, 0.2 * 3.2, 0.2 * 4 * (1 - c), 0.2 * 4 * c},
    };
    for (const Case &k : cases) {
        Show(k.records);
        const Frame frame = Draw();
        const unsigned char *pixel = frame.At(350, 350);
        EXPECT_NEAR(pixel[0], 255 * k.r, 1.01);
        EXPECT_NEAR(pixel[1], 255 * k.g, 1.01);
        EXPECT_NEAR(pixel[2], 255 * k.b, 1.01);
    }
}

// Colours above 1 reach OpenGL as they are, as ambient, diffuse and specular material with shininess 51.2.
TEST_F(Render, LaterPointMaterialIsPassedUnclamped) {
    struct Case {
        float c;
        float expected[4];
    } cases[] = {{0, {3.2f, 4, 0, 1}}, {1, {3.2f, 0, 4, 1}}};
    for (const Case &k : cases) {
        Show({{{0.1f, 0.1f, 0, 0.5f}}, {{0.2f, 0.2f, 0, k.c}}}); // the material left set is the last point's
        DrawPortrait(view, points);
        for (GLenum which : {GL_AMBIENT, GL_DIFFUSE, GL_SPECULAR}) {
            float material[4];
            glGetMaterialfv(GL_FRONT, which, material);
            for (int i = 0; i < 4; i++) EXPECT_FLOAT_EQ(material[i], k.expected[i]);
        }
        float shininess = 0;
        glGetMaterialfv(GL_FRONT, GL_SHININESS, &shininess);
        EXPECT_FLOAT_EQ(shininess, 51.2f);
    }
    Show({{{0.1f, 0.1f, 0, 0}}});
    DrawPortrait(view, points);
    float first[4];
    glGetMaterialfv(GL_FRONT, GL_DIFFUSE, first);
    EXPECT_FLOAT_EQ(first[0], 0.5f);
    EXPECT_FLOAT_EQ(first[1], 1);
    EXPECT_FLOAT_EQ(first[2], 0);
}

// The positions are s = viewScale times the corners' directions, taken while the modelview matrix is the identity.
TEST_F(Render, LightsStandAtTheCornersOfTheViewingCubeInEyeSpace) {
    const float corners[4][4] = {{-0.5f, -0.5f, 1, 1}, {0.5f, 0.5f, 1, 1}, {-0.5f, 0.5f, 1, 0}, {0.5f, -0.5f, 1, 1}};
    for (double s : {1.44, 1.0}) { // 1 last: the lights the other tests draw with
        SCOPED_TRACE(testing::Message() << "viewScale " << s);
        view.viewScale = s;
        ReshapeView(view, 700, 700);
        InitLighting(view);
        for (int i = 0; i < 4; i++) {
            SCOPED_TRACE(i);
            const GLenum light = GL_LIGHT0 + i;
            EXPECT_TRUE(glIsEnabled(light));
            float position[4], specular[4], diffuse[4];
            glGetLightfv(light, GL_POSITION, position);
            glGetLightfv(light, GL_SPECULAR, specular);
            glGetLightfv(light, GL_DIFFUSE, diffuse);
            for (int k = 0; k < 4; k++) {
                EXPECT_FLOAT_EQ(position[k], k < 3 ? static_cast<float>(corners[i][k] * s) : corners[i][k]);
                EXPECT_FLOAT_EQ(specular[k], 1);
            }
            EXPECT_FLOAT_EQ(diffuse[0], i == 0 ? 1 : 0); // OpenGL's defaults: only light 0 is diffuse
        }
    }
    float ambient[4];
    glGetFloatv(GL_LIGHT_MODEL_AMBIENT, ambient);
    EXPECT_FLOAT_EQ(ambient[0], 0.2f);
    EXPECT_FLOAT_EQ(ambient[3], 0.5f);
    EXPECT_TRUE(glIsEnabled(GL_LIGHTING));
}

// ---------------------------------------------------------------------------------------------------------------
// From frame to frame
// ---------------------------------------------------------------------------------------------------------------

// No depth test: a later point covers an earlier one nearer the eye, and shows as it does with nothing under it.
TEST_F(Render, LaterPointsCoverEarlierOnes) {
    view.pointSize = 3;
    const PointRecord farther = {{0, 0, -0.4f, 1}};
    Show({{{0, 0, 0.4f, 0}}, farther});
    const Frame covered = Draw();
    Show({{{0.4f, 0.4f, 0, 0.5f}}, farther});
    const Frame alone = Draw();
    for (int k = 0; k < 3; k++) EXPECT_EQ(covered.At(350, 350)[k], alone.At(350, 350)[k]) << "channel " << k;
}

// A frame leaves the matrices and the switches as it found them, so a second frame is the same picture.
TEST_F(Render, FramesLeaveNoStateBehind) {
    RotateView(1, 0, 0, 40, view.rotation);
    RotateView(0, 1, 0, 30, view.rotation);
    view.drawMode = 1;
    Show(CubeEdges());
    const std::vector<float> modelview = Matrix(GL_MODELVIEW_MATRIX);
    const Frame first = Draw();
    EXPECT_EQ(Matrix(GL_MODELVIEW_MATRIX), modelview);
    EXPECT_TRUE(first.rgb == Draw().rgb) << "the second frame differs";
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_NORMALIZE)); // the brightness depends on the distance from the origin
    GLint shading = 0;
    glGetIntegerv(GL_SHADE_MODEL, &shading);
    EXPECT_EQ(shading, GL_SMOOTH);
}
