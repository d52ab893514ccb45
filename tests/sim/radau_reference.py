# Reference states of the two example files, from SciPy's Radau (implicit Runge-Kutta of order 5) at rtol 1e-12,
# atol 1e-26, with its own difference Jacobian: independent of the program's integrators and of its exact
# Jacobian. tests/support/radau_reference.h holds the values it printed, for the tests and the benchmarks.
#   /usr/bin/python3 tests/sim/radau_reference.py FILE TIME...   (FILE: a parameter file of examples/)
# prints, for each TIME, the eight concentrations at that time with 17 significant digits. A TIME written
# T+NxD is the time a sampling run reaches after its transient T and N samples D apart, each added in turn
# (1050+100000x0.1 is 11050.000000022528, not 11050).
import sys

from scipy.integrate import solve_ivp


def read_values(path):
    values = []
    with open(path) as f:
        for line in f:
            if line.startswith(';'):
                continue
            values.append(float(line.split()[0]))
    return values


values = read_values(sys.argv[1])
k = values[4:22]
y0 = values[22:30]
def time_of(text):
    if '+' not in text:
        return float(text)
    start, samples = text.split('+')
    count, spacing = samples.split('x')
    t = float(start)
    for _ in range(int(count)):
        t += float(spacing)
    return t


times = [time_of(t) for t in sys.argv[2:]]


# The eleven mass-action terms of the scheme and the species they change.
def rates(t, y):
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
    return [w7 - w2 - w1 - w6 + w9, w1 - w2 - w3 + w4 - 2 * w5, w5 + w1 + 2 * w2 - w6 - w8, 2 * w3 - w4,
            w4 - w10, w6 - w7, w10 + w9 - w8 - 2 * w11, w8 - w9]


solution = solve_ivp(rates, (0.0, max(times)), y0, method='Radau', rtol=1e-12, atol=1e-26, t_eval=times)
assert solution.success, solution.message
for i, t in enumerate(solution.t):
    print('t = %r:' % t, ', '.join('%.16e' % v for v in solution.y[:, i]))
