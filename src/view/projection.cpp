#include "view/projection.h"

#include <cmath>

// The same steps as OpenGL's: the rotation (column-major) and, in perspective, the eye's distance 2 * viewScale
// give eye coordinates; glOrtho or gluPerspective (60 degrees, depth 1 to 20) give the normalised device
// coordinates; the viewport gives pixels. A point outside the depth range OpenGL keeps is not visible.
WindowPoint ProjectToWindow(const ViewState &view, double x, double y, double z) {
    const double v[3] = {x + view.offsetX, y + view.offsetY, z + view.offsetZ};
    double eye[3];
    for (int i = 0; i < 3; i++)
        eye[i] = view.rotation[i] * v[0] + view.rotation[4 + i] * v[1] + view.rotation[8 + i] * v[2];
    const double s = view.viewScale;
    const int w = view.windowWidth == 0 ? 1 : view.windowWidth, h = view.windowHeight == 0 ? 1 : view.windowHeight;
    double deviceX, deviceY;
    bool visible;
    if (view.perspective == 1) {
        const double depth = 2 * s - eye[2]; // the distance in front of the eye
        const double focal = 1 / std::tan(3.141592653589793 / 6);
        deviceX = focal * h / w * eye[0] / depth;
        deviceY = focal * eye[1] / depth;
        visible = depth >= 1 && depth <= 20;
    } else {
        deviceX = w <= h ? eye[0] / s : eye[0] / (s * w / h);
        deviceY = w <= h ? eye[1] / (s * h / w) : eye[1] / s;
        visible = eye[2] >= -s && eye[2] <= s;
    }
    return {(deviceX + 1) * w / 2, (deviceY + 1) * h / 2, visible};
}
