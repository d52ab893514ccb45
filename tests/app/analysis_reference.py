# Reference values for the trajectory analysis, computed apart from the program: SciPy's Radau with the exact
# Jacobian of the model, at a tight tolerance, with events at the maxima of Ce(IV) (where d[Ce(IV)]/dt falls
# through zero), and the largest Lyapunov exponent from the tangent equation integrated beside the model,
# renormalised every 10 s. analysis_test.cpp holds what this prints.
#   /usr/bin/python3 analysis_reference.py default|chaotic|period2 [RTOL]   (RTOL default 1e-10)
# default: examples/kinovex.dat; chaotic: examples/chaotic.dat; period2: chaotic.dat with k[16] = 0.019.
# Each runs the file's transient (BegRange), then NumPoints * DeltaSolve seconds, as the program does.
import sys
import numpy as np
from scipy.integrate import solve_ivp

default = dict(k=[0.72, 1.8e6, 25.2, 4.8e4, 3000, 9.6e9, 29, 5e9, 1e6, 0.23, 3.2e9, 3.2, 4.2e7, 8900, 97,
                  5.0e-3, 0.04, 0.04], begin=1050.0, span=30000 * 0.1)
chaotic = dict(k=[0.3362, 1.23e6, 17.22, 3.28e4, 3000, 6.56e9, 29, 5e9, 1e6, 0.23, 3.2e9, 3.2, 4.2e7, 8900, 97,
                  2.1e-3, 0.017, 0.055], begin=1900.0, span=50000 * 0.25)
period2 = dict(chaotic, k=chaotic['k'][:16] + [0.019] + chaotic['k'][17:])
cases = dict(default=default, chaotic=chaotic, period2=period2)
case = cases[sys.argv[1]]
rtol = float(sys.argv[2]) if len(sys.argv) > 2 else 1e-10
k = case['k']
y0 = np.array([1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14])

def rates(y):
    w1 = k[0] * k[17] * y[0] - k[11] * y[1] * y[2]
    w2 = k[1] * y[0] * y[1]
    w3 = k[2] * k[17] * y[1] - k[12] * y[3] * y[3]
    w4 = k[3] * y[3] * (k[15] - y[4]) - k[13] * y[1] * y[4]
    w5 = k[4] * y[1] * y[1]
    w6 = k[5] * y[0] * y[2] - k[14] * y[5]
    w7 = k[6] * k[16] * y[5]
    w8 = k[7] * y[2] * y[6]
    w9 = k[8] * k[16] * y[7]
    w10 = k[9] * k[16] * y[4]
    w11 = k[10] * y[6] * y[6]
    return np.array([w7 - (w2 + w1) - w6 + w9, w1 - w2 - w3 + w4 - 2 * w5, w5 + (w1 + 2 * w2) - w6 - w8,
                     2 * w3 - w4, w4 - w10, w6 - w7, w10 + (w9 - w8) - 2 * w11, w8 - w9])

# The rate terms' derivatives, written out by hand: dw[n][j] = d w_n / d y_j.
def jacobian(y):
    dw = np.zeros((11, 8))
    dw[0, 0] = k[0] * k[17]; dw[0, 1] = -k[11] * y[2]; dw[0, 2] = -k[11] * y[1]
    dw[1, 0] = k[1] * y[1]; dw[1, 1] = k[1] * y[0]
    dw[2, 1] = k[2] * k[17]; dw[2, 3] = -2 * k[12] * y[3]
    dw[3, 3] = k[3] * (k[15] - y[4]); dw[3, 4] = -k[3] * y[3] - k[13] * y[1]; dw[3, 1] = -k[13] * y[4]
    dw[4, 1] = 2 * k[4] * y[1]
    dw[5, 0] = k[5] * y[2]; dw[5, 2] = k[5] * y[0]; dw[5, 5] = -k[14]
    dw[6, 5] = k[6] * k[16]
    dw[7, 2] = k[7] * y[6]; dw[7, 6] = k[7] * y[2]
    dw[8, 7] = k[8] * k[16]
    dw[9, 4] = k[9] * k[16]
    dw[10, 6] = 2 * k[10] * y[6]
    # species rows as sums of the terms, as in rates()
    s = np.array([[-1, -1, 0, 0, 0, -1, 1, 0, 1, 0, 0],
                  [1, -1, -1, 1, -2, 0, 0, 0, 0, 0, 0],
                  [1, 2, 0, 0, 1, -1, 0, -1, 0, 0, 0],
                  [0, 0, 2, -1, 0, 0, 0, 0, 0, 0, 0],
                  [0, 0, 0, 1, 0, 0, 0, 0, 0, -1, 0],
                  [0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0],
                  [0, 0, 0, 0, 0, 0, 0, -1, 1, 1, -2],
                  [0, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0]], dtype=float)
    return s @ dw

# The rates are of second degree in y, so J(y) v is linear in y, and its derivative in y is J(v) - J(0).
J0 = jacobian(np.zeros(8))
def augmented(t, z):
    return np.concatenate([rates(z[:8]), jacobian(z[:8]) @ z[8:]])
def augmented_jacobian(t, z):
    m = np.zeros((16, 16))
    m[:8, :8] = jacobian(z[:8]); m[8:, 8:] = m[:8, :8]; m[8:, :8] = jacobian(z[8:]) - J0
    return m

atol = rtol * 1e-10  # far below every concentration of the attractors (Br* is above 1e-12)
begin = solve_ivp(lambda t, y: rates(y), (0, case['begin']), y0, method='Radau', jac=lambda t, y: jacobian(y),
                  rtol=rtol, atol=atol)
y = begin.y[:, -1]
def falling(t, z): return rates(z[:8])[4]
falling.direction = -1
t = case['begin']
end = t + case['span']
v = np.ones(8) / np.sqrt(8.0)
logs = 0.0
maxima = []
while t < end - 1e-9:
    step = min(10.0, end - t)
    r = solve_ivp(augmented, (t, t + step), np.concatenate([y, v]), method='Radau', jac=augmented_jacobian,
                  rtol=rtol, atol=np.concatenate([np.full(8, atol), np.full(8, 1e-12)]), events=falling)
    for te, ze in zip(r.t_events[0], r.y_events[0]):
        maxima.append((te, ze[4]))
    y = r.y[:8, -1]
    v = r.y[8:, -1]
    n = np.linalg.norm(v)
    logs += np.log(n)
    v = v / n
    t += step
times = np.array([m[0] for m in maxima]); values = np.array([m[1] for m in maxima])
spacing = np.diff(times)
print("maxima %d, first at %.10f s of %.12e M, last at %.10f s" % (len(times), times[0], values[0], times[-1]))
print("spacings %.6f to %.6f s, mean %.10f s" % (spacing.min(), spacing.max(), spacing.mean()))
print("two apart: mean %.10f s" % np.mean(times[2:] - times[:-2]))
print("largest values %s" % np.array2string(np.unique(np.round(values / values.max(), 6))[-4:]))
print("largest Lyapunov exponent %.6e /s" % (logs / case['span']))
