// The default run to the last bit. Every sum and product of the model, the elimination and the step is formed in a
// fixed order, and the build contracts no multiply-add, so the state, the step size and the counters after a
// stretch of integration are one exact set of doubles and integers on every build. A change in the order of any
// operation, a constant or a control decision shows here, even where the accuracy tests cannot see it.
// The values were obtained with this build and, independently, with replay_method.py beside this file, a plain
// Python transcription of the method (IEEE doubles, no fused operations): `python3 replay_method.py 1050 1e-7 3000`.
#include <gtest/gtest.h>

#include "sim/integrator.h"
#include "support/case_name.h"
#include "support/default_model.h"

namespace {

struct ExactCase {
    const char *name;
    int samples; // intervals of 0.1 after the transient of 1050
    double time, stepSize;
    double y[NumSpecies];
    SolverStats stats;
};

const ExactCase ExactCases[] = {
    {"Transient",
     0,
     0x1.068p+10,
     0x1.65e526093p-5,
     {0x1.85d7e767a207ap-20, 0x1.b9bb33983c402p-26, 0x1.9782cfe688a9ep-31, 0x1.a87848eeb2ea9p-32,
      0x1.5a32dcbaf6f01p-13, 0x1.c45114c0bde63p-24, 0x1.08a7de96ccc59p-26, 0x1.91c5e38fbea5dp-40},
     {259008, 19109, 19317, 160987, 35191}},
    {"TransientAndThreeThousandSamples",
     3000,
     0x1.517fffffffb5p+10,
     0x1.396df34fa8p-4,
     {0x1.25cbd614c005ep-20, 0x1.11057f02bab69p-25, 0x1.b6ec2cf5be504p-31, 0x1.facdba2f492e4p-32,
      0x1.4042dedd96656p-13, 0x1.6f1d4879026dcp-24, 0x1.fd18fbf08ffb2p-27, 0x1.a03759b335c1ap-40},
     {385882, 27076, 27289, 249423, 56233}},
};

struct ExactRunTable : ::testing::TestWithParam<ExactCase> {};

TEST_P(ExactRunTable, EndsOnTheSameBitsAndCounts) {
    const ExactCase &c = GetParam();
    Solver s = DefaultSolver();
    ASSERT_EQ(AdvanceBy(s, DefaultTransient), IntegratorStatus::Ok);
    for (int n = 0; n < c.samples; n++) ASSERT_EQ(AdvanceBy(s, 0.1), IntegratorStatus::Ok);
    EXPECT_EQ(s.Integrator.Time, c.time);
    EXPECT_EQ(s.Integrator.StepSize, c.stepSize);
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(s.State.y[i], c.y[i]) << "y[" << i << "]";
    EXPECT_EQ(s.Stats.Funs, c.stats.Funs);
    EXPECT_EQ(s.Stats.Jacs, c.stats.Jacs);
    EXPECT_EQ(s.Stats.LUm, c.stats.LUm);
    EXPECT_EQ(s.Stats.Slt, c.stats.Slt);
    EXPECT_EQ(s.Stats.Steps, c.stats.Steps);
}

INSTANTIATE_TEST_SUITE_P(Reproducibility, ExactRunTable, ::testing::ValuesIn(ExactCases), CaseName<ExactCase>);

} // namespace
