#include "view/lighting.h"

#include <cmath>

// OpenGL's lighting equation for one vertex, as its fixed-function pipeline evaluates it with these settings:
// emission 0, the material's ambient times the scene's ambient, and for each light its diffuse term n.l and its
// specular term (n.h)^shininess when n.l > 0, with h the unit half-way vector between the unit direction to the
// light and the viewer's direction (0, 0, 1). The lights have no ambient colour, no attenuation and no spot.
// n is the eye-space normal: the rotation of the point's position, not normalised, so that its length scales
// both terms as it does in OpenGL.

namespace {

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void Normalise(double v[3]) {
    const double length = std::sqrt(Dot(v, v));
    if (length == 0) return;
    for (int i = 0; i < 3; i++) v[i] /= length;
}

} // namespace

void LitColour(const ViewState &view, double lightScale, const float position[3], const float material[4],
               float lit[3]) {
    const double v[3] = {position[0] + view.offsetX, position[1] + view.offsetY, position[2] + view.offsetZ};
    double normal[3], eye[3];
    for (int i = 0; i < 3; i++)
        normal[i] = view.rotation[i] * v[0] + view.rotation[4 + i] * v[1] + view.rotation[8 + i] * v[2];
    for (int i = 0; i < 3; i++) eye[i] = normal[i];
    if (view.perspective == 1) eye[2] -= 2 * view.viewScale;

    double diffuse = 0, specular = 0; // the sums over the lights, of white light
    for (const PortraitLight &light : PortraitLights) {
        double toLight[3] = {light.x * lightScale, light.y * lightScale, light.z * lightScale};
        if (light.w != 0)
            for (int i = 0; i < 3; i++) toLight[i] -= eye[i];
        Normalise(toLight);
        const double facing = Dot(normal, toLight);
        if (facing <= 0) continue;
        if (light.diffuse) diffuse += facing;
        double halfway[3] = {toLight[0], toLight[1], toLight[2] + 1};
        Normalise(halfway);
        const double highlight = Dot(normal, halfway);
        if (highlight > 0) specular += std::pow(highlight, static_cast<double>(PointShininess));
    }
    for (int k = 0; k < 3; k++) {
        const double sum = material[k] * (LightModelAmbient + diffuse + specular);
        lit[k] = static_cast<float>(sum < 0 ? 0 : sum > 1 ? 1 : sum);
    }
}
