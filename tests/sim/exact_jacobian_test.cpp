// The exact Jacobian against two references computed another way: central difference quotients of the model,
// and the derivative of each rate term of the scheme written here as data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sim/exact_jacobian.h"
#include "sim/model.h"
#include "support/default_model.h"

namespace {

// Random positive states spread over the ranges a run passes through (1e-14 to 1e-3, uniform in the logarithm),
// with the default constants, and with constants each scaled by a random factor of up to ten either way, so that
// a constant read in the wrong place shows.
struct RandomCase {
    RateConstants constants;
    double y[NumSpecies];
};

RandomCase RandomState(std::mt19937_64 &random, bool scaleConstants) {
    std::uniform_real_distribution<double> exponent(-14.0, -3.0), factor(-1.0, 1.0);
    RandomCase c = {};
    for (int i = 0; i < NumRateConstants; i++)
        c.constants.k[i] = DefaultRates[i] * (scaleConstants ? std::pow(10.0, factor(random)) : 1.0);
    for (double &v : c.y) v = std::pow(10.0, exponent(random));
    return c;
}

// ---- The scheme as data ----------------------------------------------------------------------------------------

// A rate term is a product of factors: rate constants, and concentrations or Ce(III), the total cerium k[15]
// less y[4]. Its derivative along y[j] is the sum over its factors of the product of the others with the
// factor's own derivative (1 for y[j], -1 for Ce(III) along y[4]).
enum { Constant, Concentration, CeriumIII };
struct Factor {
    int kind;
    int index; // of the constant or the concentration
};
struct Term {
    double sign;        // the term enters its rate with this sign
    int count;
    Factor factors[4];
};
struct Rate {
    int count;
    Term terms[2];          // forward and reverse part
    double change[NumSpecies]; // what one unit of the rate does to each species
};

const Rate Scheme[] = {
    // BrO3- + Br- -> HBrO2 + HOBr, and back
    {2,
     {{1, 3, {{Constant, 0}, {Constant, 17}, {Concentration, 0}}},
      {-1, 3, {{Constant, 11}, {Concentration, 1}, {Concentration, 2}}}},
     {-1, 1, 1, 0, 0, 0, 0, 0}},
    // HBrO2 + Br- -> 2 HOBr
    {1, {{1, 3, {{Constant, 1}, {Concentration, 0}, {Concentration, 1}}}}, {-1, -1, 2, 0, 0, 0, 0, 0}},
    // BrO3- + HBrO2 -> 2 BrO2*, and back
    {2,
     {{1, 3, {{Constant, 2}, {Constant, 17}, {Concentration, 1}}},
      {-1, 3, {{Constant, 12}, {Concentration, 3}, {Concentration, 3}}}},
     {0, -1, 0, 2, 0, 0, 0, 0}},
    // BrO2* + Ce(III) -> HBrO2 + Ce(IV), and back
    {2,
     {{1, 3, {{Constant, 3}, {Concentration, 3}, {CeriumIII, 4}}},
      {-1, 3, {{Constant, 13}, {Concentration, 1}, {Concentration, 4}}}},
     {0, 1, 0, -1, 1, 0, 0, 0}},
    // 2 HBrO2 -> BrO3- + HOBr
    {1, {{1, 3, {{Constant, 4}, {Concentration, 1}, {Concentration, 1}}}}, {0, -2, 1, 0, 0, 0, 0, 0}},
    // HOBr + Br- -> Br2, and back
    {2,
     {{1, 3, {{Constant, 5}, {Concentration, 0}, {Concentration, 2}}},
      {-1, 2, {{Constant, 14}, {Concentration, 5}}}},
     {-1, 0, -1, 0, 0, 1, 0, 0}},
    // Br2 + MA -> BrMA + Br-
    {1, {{1, 3, {{Constant, 6}, {Constant, 16}, {Concentration, 5}}}}, {1, 0, 0, 0, 0, -1, 0, 0}},
    // MA* + HOBr -> Br*
    {1, {{1, 3, {{Constant, 7}, {Concentration, 2}, {Concentration, 6}}}}, {0, 0, -1, 0, 0, 0, -1, 1}},
    // Br* + MA -> Br- + MA*
    {1, {{1, 3, {{Constant, 8}, {Constant, 16}, {Concentration, 7}}}}, {1, 0, 0, 0, 0, 0, 1, -1}},
    // Ce(IV) + MA -> Ce(III) + MA*
    {1, {{1, 3, {{Constant, 9}, {Constant, 16}, {Concentration, 4}}}}, {0, 0, 0, 0, -1, 0, 1, 0}},
    // 2 MA* -> products
    {1, {{1, 3, {{Constant, 10}, {Concentration, 6}, {Concentration, 6}}}}, {0, 0, 0, 0, 0, 0, -2, 0}},
};

double FactorValue(const Factor &f, const double k[], const double y[]) {
    if (f.kind == Constant) return k[f.index];
    if (f.kind == Concentration) return y[f.index];
    return k[15] - y[4];
}

double FactorSlope(const Factor &f, int j) {
    if (f.kind == Concentration && f.index == j) return 1.0;
    if (f.kind == CeriumIII && j == 4) return -1.0;
    return 0.0;
}

double TermValue(const Term &t, const double k[], const double y[]) {
    double product = t.sign;
    for (int n = 0; n < t.count; n++) product *= FactorValue(t.factors[n], k, y);
    return product;
}

double TermSlope(const Term &t, const double k[], const double y[], int j) {
    double sum = 0.0;
    for (int n = 0; n < t.count; n++) {
        double product = FactorSlope(t.factors[n], j);
        for (int m = 0; m < t.count; m++)
            if (m != n) product *= FactorValue(t.factors[m], k, y);
        sum += product;
    }
    return t.sign * sum;
}

// The sizes of the terms that make up each rate f[i] at y: the rounding of any sum of them is below 1e-16 times
// this.
void TermSizes(const RateConstants &constants, const double y[NumSpecies], double size[NumSpecies]) {
    for (int i = 0; i < NumSpecies; i++) {
        size[i] = 0.0;
        for (const Rate &rate : Scheme)
            for (int t = 0; t < rate.count; t++)
                size[i] += std::fabs(rate.change[i] * TermValue(rate.terms[t], constants.k, y));
    }
}

// Every rate term is at most quadratic in each concentration, so a central difference has no truncation error
// at all, whatever its increment: what remains is the rounding of the two evaluations, a few 1e-16 of the terms'
// sizes, divided by the increment. The increment is half the concentration.
TEST(ExactJacobian, AgreesWithCentralDifferencesOnRandomPositiveStates) {
    std::mt19937_64 random(20261225);
    for (int trial = 0; trial < 200; trial++) {
        RandomCase c = RandomState(random, trial % 2 == 1);
        double exact[NumSpecies][NumSpecies];
        for (auto &row : exact)
            for (double &v : row) v = std::nan(""); // every entry must be written
        ExactJacobian(c.constants, c.y, exact);
        double size[NumSpecies];
        TermSizes(c.constants, c.y, size);
        for (int j = 0; j < NumSpecies; j++) {
            const double d = 0.5 * c.y[j];
            double up[NumSpecies], down[NumSpecies], fUp[NumSpecies], fDown[NumSpecies];
            for (int n = 0; n < NumSpecies; n++) up[n] = down[n] = c.y[n];
            up[j] += d;
            down[j] -= d;
            EvalRates(c.constants, up, fUp);
            EvalRates(c.constants, down, fDown);
            for (int i = 0; i < NumSpecies; i++) {
                const double quotient = (fUp[i] - fDown[i]) / (up[j] - down[j]);
                ASSERT_NEAR(exact[i][j], quotient, 1e-14 * size[i] / d + 1e-13 * std::fabs(quotient))
                    << "J[" << i << "][" << j << "], trial " << trial;
            }
        }
    }
}

// The table is the model: its rates are those of EvalRates. Then each entry of J is the sum, over the rate terms,
// of the term's derivative times what the term does to the species.
TEST(ExactJacobian, IsTheSumOfEveryRateTermsDerivativeTimesItsStoichiometry) {
    std::mt19937_64 random(4711);
    for (int trial = 0; trial < 100; trial++) {
        RandomCase c = RandomState(random, true);
        double f[NumSpecies], size[NumSpecies];
        EvalRates(c.constants, c.y, f);
        TermSizes(c.constants, c.y, size);
        for (int i = 0; i < NumSpecies; i++) {
            double rate = 0.0;
            for (const Rate &r : Scheme)
                for (int t = 0; t < r.count; t++) rate += r.change[i] * TermValue(r.terms[t], c.constants.k, c.y);
            ASSERT_NEAR(f[i], rate, 1e-14 * size[i]) << "f[" << i << "], trial " << trial;
        }
        double exact[NumSpecies][NumSpecies];
        ExactJacobian(c.constants, c.y, exact);
        for (int i = 0; i < NumSpecies; i++)
            for (int j = 0; j < NumSpecies; j++) {
                double expected = 0.0, size = 0.0;
                for (const Rate &rate : Scheme)
                    for (int t = 0; t < rate.count; t++) {
                        const double part = rate.change[i] * TermSlope(rate.terms[t], c.constants.k, c.y, j);
                        expected += part;
                        size += std::fabs(part);
                    }
                // The sums round differently; the parts' sizes bound what that can change.
                ASSERT_NEAR(exact[i][j], expected, 1e-14 * size) << "J[" << i << "][" << j << "], trial " << trial;
            }
    }
}

} // namespace
