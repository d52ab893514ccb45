#!/usr/bin/env python3
"""Writes lorenz.txt, a point file for kinovex: 20,000 points of the Lorenz attractor.

The Lorenz system dx/dt = s (y - x), dy/dt = x (r - z) - y, dz/dt = x y - b z with s = 10, r = 28, b = 8/3 is
integrated by the classical fourth-order Runge-Kutta method with step 0.005 from (1, 1, 1). The first 2,000 steps
are left out, so the points lie on the attractor; then every second step is written as one line "t x y z".

Show the points with:  kinovex lorenz.txt x
"""
import os

S, R, B = 10.0, 28.0, 8.0 / 3.0
STEP = 0.005
SKIPPED_STEPS = 2000
POINTS = 20000
STEPS_PER_POINT = 2


def rates(x, y, z):
    return S * (y - x), x * (R - z) - y, x * y - B * z


def runge_kutta_step(x, y, z, h):
    k1 = rates(x, y, z)
    k2 = rates(x + 0.5 * h * k1[0], y + 0.5 * h * k1[1], z + 0.5 * h * k1[2])
    k3 = rates(x + 0.5 * h * k2[0], y + 0.5 * h * k2[1], z + 0.5 * h * k2[2])
    k4 = rates(x + h * k3[0], y + h * k3[1], z + h * k3[2])
    return tuple(v + h / 6.0 * (a + 2.0 * b + 2.0 * c + d)
                 for v, a, b, c, d in zip((x, y, z), k1, k2, k3, k4))


def main():
    x, y, z = 1.0, 1.0, 1.0
    for _ in range(SKIPPED_STEPS):
        x, y, z = runge_kutta_step(x, y, z, STEP)
    lines = []
    for n in range(POINTS):
        lines.append("%.3f %.5f %.5f %.5f\n" % (n * STEPS_PER_POINT * STEP, x, y, z))
        for _ in range(STEPS_PER_POINT):
            x, y, z = runge_kutta_step(x, y, z, STEP)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lorenz.txt")
    with open(path, "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
