#include "../bench/HonestWorkloads.h"
#include "formula/WorkbookCalculator.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

class HonestWork : public testing::TestWithParam<HonestWorkloads::Workload> {};

} // namespace

// Honest work reaches no bound: conditional sums by SUMPRODUCT and array
// formulas filled down a thousand rows, a dashboard (by SUMPRODUCT, by array
// formulas, over names and by AVERAGEIFS), per-row digit counts,
// keyword counts, running totals and whole-column lookups each compute every
// cell as worked out without a spreadsheet (no #NUM!), at sizes past what
// one calculation's shared allowances once let through.
TEST_P(HonestWork, ComputesEveryCell) {
    const HonestWorkloads::Workload& w = GetParam();
    LumeraDocument doc = w.build();
    WorkbookCalculator calculator;
    calculator.recalculateAll(doc);
    EXPECT_EQ(w.check(doc), QString());
}

INSTANTIATE_TEST_SUITE_P(ShortForm, HonestWork, testing::ValuesIn(HonestWorkloads::shortForm().toVector()),
                         [](const testing::TestParamInfo<HonestWorkloads::Workload>& info) {
                             return info.param.name.section(u'/', 0, 0).toStdString();
                         });
