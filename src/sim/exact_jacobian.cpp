#include "sim/exact_jacobian.h"

// The rate terms w1..w11 (see sim/rates_of.h) are each of mass-action form, so each partial derivative is a
// product of one constant and at most one concentration. A row of J is the row of f: the same signed sum of
// terms, each term replaced by its derivative along y[j].
void ExactJacobian(const RateConstants &constants, const double y[NumSpecies],
                   double jacobian[NumSpecies][NumSpecies]) {
    const double *k = constants.k;
    // Partial derivatives of the rate terms; dW<term>_<j> is d w<term> / d y[j].
    const double dW1_0 = k[0] * k[17], dW1_1 = -k[11] * y[2], dW1_2 = -k[11] * y[1];
    const double dW2_0 = k[1] * y[1], dW2_1 = k[1] * y[0];
    const double dW3_1 = k[2] * k[17], dW3_3 = -2.0 * k[12] * y[3];
    const double dW4_1 = -k[13] * y[4], dW4_3 = k[3] * (k[15] - y[4]), dW4_4 = -k[3] * y[3] - k[13] * y[1];
    const double dW5_1 = 2.0 * k[4] * y[1];
    const double dW6_0 = k[5] * y[2], dW6_2 = k[5] * y[0], dW6_5 = -k[14];
    const double dW7_5 = k[6] * k[16];
    const double dW8_2 = k[7] * y[6], dW8_6 = k[7] * y[2];
    const double dW9_7 = k[8] * k[16];
    const double dW10_4 = k[9] * k[16];
    const double dW11_6 = 2.0 * k[10] * y[6];

    double (*J)[NumSpecies] = jacobian;
    for (int i = 0; i < NumSpecies; i++)
        for (int j = 0; j < NumSpecies; j++) J[i][j] = 0.0;

    // f[0] = w7 - (w2 + w1) - w6 + w9
    J[0][0] = -(dW2_0 + dW1_0) - dW6_0;
    J[0][1] = -(dW2_1 + dW1_1);
    J[0][2] = -dW1_2 - dW6_2;
    J[0][5] = dW7_5 - dW6_5;
    J[0][7] = dW9_7;
    // f[1] = w1 - w2 - w3 + w4 - 2 w5
    J[1][0] = dW1_0 - dW2_0;
    J[1][1] = dW1_1 - dW2_1 - dW3_1 + dW4_1 - 2.0 * dW5_1;
    J[1][2] = dW1_2;
    J[1][3] = -dW3_3 + dW4_3;
    J[1][4] = dW4_4;
    // f[2] = w5 + (w1 + 2 w2) - w6 - w8
    J[2][0] = (dW1_0 + 2.0 * dW2_0) - dW6_0;
    J[2][1] = dW5_1 + (dW1_1 + 2.0 * dW2_1);
    J[2][2] = dW1_2 - dW6_2 - dW8_2;
    J[2][5] = -dW6_5;
    J[2][6] = -dW8_6;
    // f[3] = 2 w3 - w4
    J[3][1] = 2.0 * dW3_1 - dW4_1;
    J[3][3] = 2.0 * dW3_3 - dW4_3;
    J[3][4] = -dW4_4;
    // f[4] = w4 - w10
    J[4][1] = dW4_1;
    J[4][3] = dW4_3;
    J[4][4] = dW4_4 - dW10_4;
    // f[5] = w6 - w7
    J[5][0] = dW6_0;
    J[5][2] = dW6_2;
    J[5][5] = dW6_5 - dW7_5;
    // f[6] = w10 + (w9 - w8) - 2 w11
    J[6][2] = -dW8_2;
    J[6][4] = dW10_4;
    J[6][6] = -dW8_6 - 2.0 * dW11_6;
    J[6][7] = dW9_7;
    // f[7] = w8 - w9
    J[7][2] = dW8_2;
    J[7][6] = dW8_6;
    J[7][7] = -dW9_7;
}
