# The default run in plain Python: the reaction model, the elimination and the stiff step transcribed line by line
# from the method's description, independently of the C++ sources, without the guards of the C++ integrator
# (which change no step of this run). Python floats are IEEE doubles and Python fuses no operations, so this gives
# the same bits as the program; reproducibility_test.cpp holds the values.
#   python3 replay_method.py [BegRange [Precision [samples]]]   (defaults 1050, 1e-7, 0; samples are 0.1 apart)
# prints the time and step size, the eight concentrations (hex) and the five counters.
import sys

k = [0.72, 1.8e6, 25.2, 4.8e4, 3000, 9.6e9, 29, 5e9, 1e6, 0.23, 3.2e9, 3.2, 4.2e7, 8900, 97, 5.0e-3, 0.04, 0.04]
k = [float(v) for v in k]
y = [1e-6, 1e-9, 1e-8, 1e-10, 1e-6, 1e-8, 1e-10, 1e-14]
tol = float(sys.argv[2]) if len(sys.argv) > 2 else 1e-7
stats = dict(Funs=0, Jacs=0, LUm=0, Slt=0, Steps=0)

def f_of(y):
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
    return [w7 - (w2 + w1) - w6 + w9,
            w1 - w2 - w3 + w4 - 2 * w5,
            w5 + (w1 + 2 * w2) - w6 - w8,
            2 * w3 - w4,
            w4 - w10,
            w6 - w7,
            w10 + (w9 - w8) - 2 * w11,
            w8 - w9]

def f_counted(y):
    stats['Funs'] += 1
    return f_of(y)

J = [[0.0] * 8 for _ in range(8)]
A = [[0.0] * 8 for _ in range(8)]
piv = [0] * 8

def build(hg):
    for i in range(8):
        for j in range(8):
            A[i][j] = (-hg) * J[i][j]
        A[i][i] = A[i][i] + 1.0

def factor():
    stats['LUm'] += 1
    a = lambda i, j: A[i - 1][j - 1]
    def s(i, j, v): A[i - 1][j - 1] = v
    for kk in range(1, 8):
        m = kk
        for i in range(kk + 1, 9):
            if abs(a(i, kk)) > abs(a(m, kk)):
                m = i
        piv[kk] = m
        t = a(m, kk)
        if m != kk:
            s(m, kk, a(kk, kk)); s(kk, kk, t)
        if t == 0:
            return kk
        r = 1 / t
        for i in range(kk + 1, 9):
            s(i, kk, -a(i, kk) * r)
        for j in range(kk + 1, 9):
            t = a(m, j); s(m, j, a(kk, j)); s(kk, j, t)
            if t != 0:
                for i in range(kk + 1, 9):
                    s(i, j, a(i, j) + a(i, kk) * t)
    return 8 if a(8, 8) == 0 else 0

def solve(v):
    stats['Slt'] += 1
    b = [None] + v
    a = lambda i, j: A[i - 1][j - 1]
    for kk in range(1, 8):
        m = piv[kk]; t = b[m]; b[m] = b[kk]; b[kk] = t
        for i in range(kk + 1, 9):
            b[i] = b[i] + a(i, kk) * t
    for kk in range(8, 1, -1):
        b[kk] = b[kk] / a(kk, kk)
        t = -b[kk]
        for i in range(1, kk):
            b[i] = b[i] + a(i, kk) * t
    b[1] = b[1] / a(1, 1)
    v[:] = b[1:]

g_ = 0.39735167201943117; a21 = 0.7947033440388623; a31 = 0.2361643322882009; a32 = -0.1611873397311246
c21 = -0.9788996340742884; c31 = -1.074771357010526; c32 = 0.15470514246623035; c41 = 0.07995773074208226
c42 = -0.40050058265625427; b1 = 0.9899159123061883; b2 = 0.592564240286766; b3 = 0.033832126509584816
b4 = 0.4556084822069599; e1 = -0.0799577307420126; e2 = 0.400500582655869

S = dict(Started=False, Time=0.0, h=0.01, Target=0.0, Rem=0.0, EL=0.0, Rates=None, W=None, age=0, stale=False)

def jac():
    Rates = S['Rates']
    for j in range(8):
        s = y[j]
        d = 1e-7 * abs(s)
        if d < 1e-12: d = 1e-12
        y[j] = s + d
        P = f_of(y)
        r = 1.0 / d
        for i in range(8):
            J[i][j] = (P[i] - Rates[i]) * r
        y[j] = s
    stats['Funs'] += 8; stats['Jacs'] += 1

def wmax(e, W):
    m = 0.0
    for i in range(8):
        v = abs(e[i]) * W[i]
        if v > m: m = v
    return m

def step():
    if not S['Started']:
        S['Started'] = True
        S['Rates'] = f_counted(y)
        S['W'] = [1.0 / (abs(y[i]) + tol) for i in range(8)]
        S['age'] = 0; S['stale'] = True; S['EL'] = tol + tol
    EL = S['EL']
    S['Rem'] = S['Target'] - S['Time']
    if not (S['Rem'] >= S['h']):
        old = S['h']; S['h'] = S['Rem']
        if abs(old - S['h']) > 1e-12: S['stale'] = True
    go = 5 if S['stale'] else 8
    while True:
        if go == 5:
            jac(); S['age'] = 0; go = 6
        if go == 6:
            while True:
                build(S['h'] * g_); r = factor(); S['stale'] = False
                if r == 0: break
                S['h'] = S['h'] * 0.8
        h = S['h']; W = S['W']
        K1 = list(S['Rates']); solve(K1)
        Y2 = [K1[i] * (h * a21) + y[i] for i in range(8)]
        F2 = f_counted(Y2)
        K2 = [F2[i] + K1[i] * c21 for i in range(8)]; solve(K2)
        Y3 = [K2[i] * (a32 * h) + (K1[i] * (a31 * h) + y[i]) for i in range(8)]
        F3 = f_counted(Y3)
        K3 = [(K1[i] * c31 + F3[i]) + K2[i] * c32 for i in range(8)]; solve(K3)
        K4 = [(K1[i] * c41 + K3[i]) + K2[i] * c42 for i in range(8)]; solve(K4)
        Yn = [(((K1[i] * (b1 * h) + y[i]) + K2[i] * (b2 * h)) + K3[i] * (b3 * h)) + K4[i] * (b4 * h) for i in range(8)]
        E = [((K1[i] * e1 + K2[i] * e2) + K4[i]) - K3[i] for i in range(8)]
        rho = wmax(E, W) * h
        if h <= 1e-12: eps = rho; break
        if rho <= EL: eps = rho; break
        solve(E); rhop = wmax(E, W) * h
        if rhop < EL: eps = rhop; break
        q = rhop; g = h
        while True:
            q = q * 0.7513148009015778; g = g * 0.9090909090909091
            if q < EL: break
        nh = g * 0.9090909090909091
        S['h'] = 1e-12 if nh < 1e-12 else nh
        go = 6 if S['age'] == 0 else 5
    S['W'] = [1.0 / (abs(Yn[i]) + tol) for i in range(8)]
    y[:] = Yn
    S['Rates'] = f_counted(y)
    S['Time'] = S['Time'] + h
    stats['Steps'] += 1; S['age'] += 1
    hc = 1e-12 if h < 1e-12 else h
    if rho > EL:
        p = hc
    else:
        g = hc; q = eps
        while True:
            g = g * 1.1; q = q * 1.331
            if q >= EL or g >= S['Rem']: break
        p = g * 0.9090909090909091
        if p < 2 * h and S['age'] < 20: return
    S['h'] = 10.0 if p > 10.0 else p
    S['stale'] = True

def advance(dt):
    S['Target'] = S['Time'] + dt
    step()
    while abs(S['Time'] - S['Target']) > 1e-12:
        step()

advance(float(sys.argv[1]) if len(sys.argv) > 1 else 1050.0)
for n in range(int(sys.argv[3]) if len(sys.argv) > 3 else 0):
    advance(0.1)
print('Time', S['Time'].hex(), 'h', S['h'].hex())
print(' '.join(v.hex() for v in y))
print(' '.join('%s %d' % (n, stats[n]) for n in ('Funs', 'Jacs', 'LUm', 'Slt', 'Steps')))
