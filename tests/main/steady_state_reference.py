# Whether the steady state of examples/kinovex.dat is stable at values of k[16] near the end of its oscillations:
# SciPy's Radau settles the file's run at the highest value, fsolve refines the steady state from there (each next
# value from the last one's), and the largest real part of the eigenvalues of the Jacobian there (central
# differences) says whether small deviations die away (below zero) or grow (above). The model is the one of
# tests/sim/radau_reference.py, read from it. tests/main/scan_test.cpp holds what this printed.
#   /usr/bin/python3 tests/main/steady_state_reference.py K16...   (from the repository's top, highest first)
# prints, for each K16, the value, Ce(IV) at the steady state and that largest real part in 1/s.
import os
import sys

import numpy as np
from scipy.integrate import solve_ivp
from scipy.optimize import fsolve

top = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
scanned = [float(v) for v in sys.argv[1:]]
model = open(os.path.join(top, 'tests/sim/radau_reference.py')).read().split('solution = solve_ivp')[0]
sys.argv = ['radau_reference.py', os.path.join(top, 'examples/kinovex.dat'), '0']
exec(model)

state = None
for k16 in scanned:
    k[16] = k16
    if state is None:
        settled = solve_ivp(rates, (0.0, 20000.0), y0, method='Radau', rtol=1e-10, atol=1e-24)
        state = settled.y[:, -1]
    # The rates relative to each concentration, so that Br (1e-12 M) weighs as much as Ce(IV) (1e-4 M).
    state = fsolve(lambda y: np.array(rates(0.0, y)) / np.maximum(np.abs(y), 1e-20), state, xtol=1e-13)
    jacobian = np.zeros((8, 8))
    for j in range(8):
        h = abs(state[j]) * 1e-6
        up, down = state.copy(), state.copy()
        up[j] += h
        down[j] -= h
        jacobian[:, j] = (np.array(rates(0.0, up)) - np.array(rates(0.0, down))) / (2 * h)
    print('%.6g %.6g %.4g' % (k16, state[4], max(np.linalg.eigvals(jacobian).real)))
