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


# The scheme as a list of reactions, each with the rate constants and species of its forward and its reverse rate
# (CE3 standing for Ce(III), the total cerium k[15] less y[4]) and what one unit of it changes.
CE3 = 'Ce(III)'
REACTIONS = [
    (([0, 17], [0]), ([11], [1, 2]), {0: -1, 1: 1, 2: 1}),
    (([1], [0, 1]), None, {0: -1, 1: -1, 2: 2}),
    (([2, 17], [1]), ([12], [3, 3]), {1: -1, 3: 2}),
    (([3], [3, CE3]), ([13], [1, 4]), {1: 1, 3: -1, 4: 1}),
    (([4], [1, 1]), None, {1: -2, 2: 1}),
    (([5], [0, 2]), ([14], [5]), {0: -1, 2: -1, 5: 1}),
    (([6, 16], [5]), None, {0: 1, 5: -1}),
    (([7], [2, 6]), None, {2: -1, 6: -1, 7: 1}),
    (([8, 16], [7]), None, {0: 1, 6: 1, 7: -1}),
    (([9, 16], [4]), None, {4: -1, 6: 1}),
    (([10], [6, 6]), None, {6: -2}),
]


def mass_action(part, y):
    if part is None:
        return 0.0
    constants, species = part
    value = 1.0
    for i in constants:
        value *= k[i]
    for s in species:
        value *= k[15] - y[4] if s == CE3 else y[s]
    return value


def rates(t, y):
    f = [0.0] * 8
    for forward, reverse, change in REACTIONS:
        rate = mass_action(forward, y) - mass_action(reverse, y)
        for s, n in change.items():
            f[s] += n * rate
    return f


solution = solve_ivp(rates, (0.0, max(times)), y0, method='Radau', rtol=1e-12, atol=1e-26, t_eval=times)
assert solution.success, solution.message
for i, t in enumerate(solution.t):
    print('t = %r:' % t, ', '.join('%.16e' % v for v in solution.y[:, i]))
