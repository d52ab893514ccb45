// The run's analysis of the example files against a reference computed apart from the program: SciPy's Radau with
// the exact Jacobian at rtol 1e-10, events at the maxima of Ce(IV), and the tangent equation beside the model for
// the largest exponent (analysis_reference.py beside this file prints these values). The runs go through the
// sampling run with the analysis, as the program makes them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "app/parameter_file.h"
#include "app/run_analysis.h"
#include "app/sampling.h"
#include "support/captured_console.h"
#include "support/case_name.h"

namespace {

// /usr/bin/python3 analysis_reference.py default
//   maxima 31, first at 1105.5155199484 s of 2.392200326418e-04 M, last at 4017.4029772054 s
//   spacings 97.062915 to 97.062915 s, mean 97.0629152419 s
//   largest Lyapunov exponent 1.117088e-03 /s
// /usr/bin/python3 analysis_reference.py chaotic
//   maxima 123, first at 1995.0133856572 s of 7.450187085999e-05 M, last at 14321.6980525550 s
//   spacings 75.942632 to 126.552533 s, mean 101.0383989090 s
//   largest Lyapunov exponent 3.451051e-03 /s
// /usr/bin/python3 analysis_reference.py period2       (chaotic.dat with k[16] = 0.019)
//   maxima 118, first at 1905.6581210357 s of 8.184327521021e-05 M, last at 14364.7939245015 s
//   spacings 80.769287 to 132.650826 s, mean 106.4883402006 s
//   two apart: mean 213.4201123594 s
//   largest values [0.756339 1.      ]
struct Reference {
    int maxima;
    double firstTime, firstValue;
    double minSpacing, maxSpacing;
    double period; // of the whole pattern: one maximum apart for the default, two for period2
    double largestExponent;
};
const Reference DefaultReference = {31, 1105.5155199484, 2.392200326418e-04, 97.062915, 97.062915, 97.0629152419,
                                    1.117088e-03};
const Reference ChaoticReference = {123, 1995.0133856572, 7.450187085999e-05, 75.942632, 126.552533, NAN,
                                    3.451051e-03};
const Reference Period2Reference = {118, 1905.6581210357, 8.184327521021e-05, 80.769287, 132.650826,
                                    213.4201123594, NAN};

RunParameters ExampleFile(const char *name) {
    const std::string path = std::string(KINOVEX_SOURCE_DIR) + "/examples/" + name;
    FILE *file = std::fopen(path.c_str(), "r");
    EXPECT_NE(file, nullptr) << path;
    CapturedConsole captured;
    const ParameterFile read = ReadParameterFile(file, path.c_str(), captured.console());
    EXPECT_EQ(read.outcome, ParameterFileOutcome::Read);
    return read.parameters;
}

// The sampling run of parameters with the analysis asked for.
void Analyse(const RunParameters &parameters, RunAnalysis &analysis) {
    Solver solver;
    StartSimulation(solver, parameters);
    PointSet points;
    CapturedConsole captured;
    ASSERT_EQ(RunSampling(parameters, solver, points, captured.console(), nullptr, nullptr, &analysis),
              SamplingOutcome::Done);
}

// The maxima agree with the reference where the trajectories are the same: all of them on the limit cycle; on the
// chaotic attractor, whose nearby trajectories part by e^(0.0035 t), the first and the counts and spacings.
void ExpectMaximaLike(const MaximaSearch &search, const Reference &reference, double countTolerance) {
    ASSERT_FALSE(search.Maxima.empty());
    EXPECT_NEAR(static_cast<double>(search.Maxima.size()), reference.maxima, countTolerance);
    EXPECT_NEAR(search.Maxima[0].Time, reference.firstTime, 0.01);
    EXPECT_NEAR(search.Maxima[0].Value, reference.firstValue, 1e-5 * reference.firstValue);
    const AttractorSummary summary = SummariseMaxima(search);
    EXPECT_NEAR(summary.MinSpacing, reference.minSpacing, 0.1);
    EXPECT_NEAR(summary.MaxSpacing, reference.maxSpacing, 0.1);
}

TEST(RunAnalysis, DefaultExampleIsALimitCycleOfTheReferencePeriodWithALargestExponentOfZero) {
    RunAnalysis analysis = {};
    analysis.request.lyapunov = LyapunovRequest::Largest;
    Analyse(ExampleFile("kinovex.dat"), analysis);
    ExpectMaximaLike(analysis.maxima, DefaultReference, 0);
    const AttractorSummary summary = SummariseMaxima(analysis.maxima);
    EXPECT_EQ(summary.Class, AttractorClass::Periodic);
    EXPECT_EQ(summary.Order, 1);
    EXPECT_EQ(summary.DistinctMaxima, 1);
    EXPECT_EQ(summary.Cycles, 30);
    EXPECT_NEAR(summary.Period, DefaultReference.period, 1e-4 * DefaultReference.period);
    // The same trajectory as the reference's, so the same estimate; and zero within its uncertainty.
    const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
    ASSERT_FALSE(estimate.Failed);
    EXPECT_NEAR(estimate.Exponents[0], DefaultReference.largestExponent, 1e-5);
    EXPECT_LT(std::fabs(estimate.Exponents[0]), estimate.Uncertainties[0]);
}

// On a limit cycle every species has the cycle's period, whichever --maxima-of names: the fast ones too, whose
// rates flicker in sign where they creep between two peaks.
TEST(RunAnalysis, EverySpeciesOfTheDefaultExampleHasTheReferencePeriod) {
    const RunParameters parameters = ExampleFile("kinovex.dat");
    for (int species = 0; species < NumSpecies; species++) {
        SCOPED_TRACE(species);
        RunAnalysis analysis = {};
        analysis.request.species = species;
        Analyse(parameters, analysis);
        const AttractorSummary summary = SummariseMaxima(analysis.maxima);
        EXPECT_EQ(summary.Class, AttractorClass::Periodic);
        EXPECT_EQ(summary.Order, 1);
        EXPECT_NEAR(summary.Period, DefaultReference.period, 1e-4 * DefaultReference.period);
    }
}

TEST(RunAnalysis, ChaoticExampleIsIrregularWithAPositiveLargestExponent) {
    RunAnalysis analysis = {};
    analysis.request.lyapunov = LyapunovRequest::Largest;
    Analyse(ExampleFile("chaotic.dat"), analysis);
    ExpectMaximaLike(analysis.maxima, ChaoticReference, 3);
    EXPECT_EQ(SummariseMaxima(analysis.maxima).Class, AttractorClass::Irregular);
    const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
    ASSERT_FALSE(estimate.Failed);
    EXPECT_GT(estimate.Exponents[0] - estimate.Uncertainties[0], 0.0);
    EXPECT_NEAR(estimate.Exponents[0], ChaoticReference.largestExponent, estimate.Uncertainties[0]);
}

// Found by varying k[16] of chaotic.dat: 0.014 gives period 1, 0.015 period 2, 0.016 period 3, 0.017 chaos,
// 0.019 period 2 again, 0.022 period 1.
TEST(RunAnalysis, APeriodTwoSettingIsPeriodTwoOfTheReferencePeriod) {
    RunParameters parameters = ExampleFile("chaotic.dat");
    parameters.k[16] = 0.019;
    RunAnalysis analysis = {};
    Analyse(parameters, analysis);
    ExpectMaximaLike(analysis.maxima, Period2Reference, 0);
    const AttractorSummary summary = SummariseMaxima(analysis.maxima);
    EXPECT_EQ(summary.Class, AttractorClass::Periodic);
    EXPECT_EQ(summary.Order, 2);
    EXPECT_EQ(summary.DistinctMaxima, 2);
    EXPECT_NEAR(summary.Period, Period2Reference.period, 1e-4 * Period2Reference.period);
}

// All eight on the limit cycle: their sum is the time average of the Jacobian's trace, one of them is zero within
// its uncertainty, the flow's direction, and the rest are negative.
TEST(RunAnalysis, AllExponentsOfTheLimitCycleSumToTheMeanTraceWithOneZero) {
    RunAnalysis analysis = {};
    analysis.request.lyapunov = LyapunovRequest::All;
    Analyse(ExampleFile("kinovex.dat"), analysis);
    const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
    ASSERT_FALSE(estimate.Failed);
    ASSERT_EQ(estimate.Count, NumSpecies);
    double sum = 0;
    for (double exponent : estimate.Exponents) sum += exponent;
    EXPECT_NEAR(sum, estimate.MeanTrace, 1e-4 * std::fabs(estimate.MeanTrace));
    EXPECT_LT(estimate.MeanTrace, -1e4); // the stiff directions dominate it
    EXPECT_LT(std::fabs(estimate.Exponents[0]), estimate.Uncertainties[0]);
    for (int i = 1; i < NumSpecies; i++) EXPECT_LT(estimate.Exponents[i] + estimate.Uncertainties[i], 0.0) << i;
}

// ---- The high-order method -------------------------------------------------------------------------------------

// With --method rodas5p the analysis follows the high-order method's steps, at the file's own Precision: the class
// and the period the built-in method finds, and the reference's maxima, for both example files. On the limit
// cycle both find its period to 1e-8 of it (the reference's, to 3e-9); the chaotic trajectories of the two part
// by e^(0.0035 t), so there the class, the count of maxima and the spacings' range are what both share.
struct MethodCase {
    const char *name;
    const char *file;
    const Reference *reference;
    double countTolerance;
    AttractorClass attractor;
};

const MethodCase MethodCases[] = {
    {"DefaultExample", "kinovex.dat", &DefaultReference, 0, AttractorClass::Periodic},
    {"ChaoticExample", "chaotic.dat", &ChaoticReference, 3, AttractorClass::Irregular},
};

struct HighOrderMethodTable : ::testing::TestWithParam<MethodCase> {};

TEST_P(HighOrderMethodTable, GivesTheClassAndPeriodOfTheBuiltInMethod) {
    const MethodCase &c = GetParam();
    RunParameters parameters = ExampleFile(c.file);
    RunAnalysis builtIn = {}, rodas = {};
    Analyse(parameters, builtIn);
    parameters.Method = IntegrationMethod::Rodas5P;
    Analyse(parameters, rodas);
    ExpectMaximaLike(rodas.maxima, *c.reference, c.countTolerance);
    const AttractorSummary expected = SummariseMaxima(builtIn.maxima), summary = SummariseMaxima(rodas.maxima);
    EXPECT_EQ(summary.Class, c.attractor);
    EXPECT_EQ(summary.Class, expected.Class);
    EXPECT_EQ(summary.Order, expected.Order);
    if (c.attractor == AttractorClass::Periodic) {
        EXPECT_EQ(summary.DistinctMaxima, expected.DistinctMaxima);
        EXPECT_EQ(summary.Cycles, expected.Cycles);
        EXPECT_NEAR(summary.Period, expected.Period, 1e-8 * expected.Period);
        EXPECT_NEAR(summary.Period, c.reference->period, 3e-9 * c.reference->period);
    }
}

INSTANTIATE_TEST_SUITE_P(RunAnalysis, HighOrderMethodTable, ::testing::ValuesIn(MethodCases),
                         CaseName<MethodCase>);

// The high-order method's tangent equation takes its exact Jacobian at the ends of its longer steps: on the limit
// cycle the largest exponent is the reference's within the uncertainty of the estimate and zero within it.
TEST(RunAnalysis, HighOrderMethodsLargestExponentOfTheLimitCycleIsZero) {
    RunParameters parameters = ExampleFile("kinovex.dat");
    parameters.Method = IntegrationMethod::Rodas5P;
    RunAnalysis analysis = {};
    analysis.request.lyapunov = LyapunovRequest::Largest;
    Analyse(parameters, analysis);
    const LyapunovEstimate estimate = EstimateLyapunov(analysis.tangent);
    ASSERT_FALSE(estimate.Failed);
    EXPECT_NEAR(estimate.Exponents[0], DefaultReference.largestExponent, 1e-4);
    EXPECT_LT(std::fabs(estimate.Exponents[0]), estimate.Uncertainties[0]);
}

} // namespace
