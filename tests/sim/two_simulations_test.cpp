// A simulation is all in its Solver: two of them advanced in turn in one process end exactly where each ends when
// it runs alone. A piece of state kept outside the Solver (a cached Jacobian, factors, weights, a counter) would
// carry one simulation's values into the other's next interval and change its bits.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "sim/integrator.h"
#include "support/case_name.h"
#include "support/default_model.h"

namespace {

const int Intervals = 2000; // of 0.1 each: 200 time units, several oscillations of the default model

struct PartnerCase {
    const char *name;
    void (*vary)(Solver &); // makes the second simulation differ from the default model
};

const PartnerCase PartnerCases[] = {
    {"FinerPrecision", [](Solver &s) { s.Integrator.Tolerance = 1e-9; }},
    {"OtherRateConstant", [](Solver &s) { s.Constants.k[16] = 0.05; }},
};

Solver Partner(const PartnerCase &c) {
    Solver s = DefaultSolver();
    c.vary(s);
    return s;
}

void RunAlone(Solver &s) {
    for (int n = 0; n < Intervals; n++) ASSERT_EQ(AdvanceBy(s, 0.1), IntegratorStatus::Ok) << "interval " << n;
}

uint64_t Bits(double v) { return std::bit_cast<uint64_t>(v); }

void ExpectSameEnd(const Solver &actual, const Solver &alone) {
    EXPECT_EQ(Bits(actual.Integrator.Time), Bits(alone.Integrator.Time));
    EXPECT_EQ(Bits(actual.Integrator.StepSize), Bits(alone.Integrator.StepSize));
    for (int i = 0; i < NumSpecies; i++) EXPECT_EQ(Bits(actual.State.y[i]), Bits(alone.State.y[i])) << "y[" << i << "]";
    EXPECT_EQ(actual.Stats.Funs, alone.Stats.Funs);
    EXPECT_EQ(actual.Stats.Jacs, alone.Stats.Jacs);
    EXPECT_EQ(actual.Stats.LUm, alone.Stats.LUm);
    EXPECT_EQ(actual.Stats.Slt, alone.Stats.Slt);
    EXPECT_EQ(actual.Stats.Steps, alone.Stats.Steps);
}

struct TwoSimulationsTable : ::testing::TestWithParam<PartnerCase> {};

TEST_P(TwoSimulationsTable, InterleavedIntervalsEndOnTheBitsOfSeparateRuns) {
    Solver defaultAlone = DefaultSolver();
    Solver partnerAlone = Partner(GetParam());
    RunAlone(defaultAlone);
    RunAlone(partnerAlone);
    // The two are different simulations, so that sharing anything between them would show.
    ASSERT_NE(Bits(defaultAlone.State.y[4]), Bits(partnerAlone.State.y[4]));
    ASSERT_NE(defaultAlone.Stats.Steps, partnerAlone.Stats.Steps);

    Solver first = DefaultSolver();
    Solver second = Partner(GetParam());
    for (int n = 0; n < Intervals; n++) {
        ASSERT_EQ(AdvanceBy(first, 0.1), IntegratorStatus::Ok) << "interval " << n;
        ASSERT_EQ(AdvanceBy(second, 0.1), IntegratorStatus::Ok) << "interval " << n;
    }
    {
        SCOPED_TRACE("default model");
        ExpectSameEnd(first, defaultAlone);
    }
    {
        SCOPED_TRACE(GetParam().name);
        ExpectSameEnd(second, partnerAlone);
    }
}

INSTANTIATE_TEST_SUITE_P(Integrator, TwoSimulationsTable, ::testing::ValuesIn(PartnerCases), CaseName<PartnerCase>);

} // namespace
