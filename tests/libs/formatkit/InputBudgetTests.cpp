#include "formatkit/InputBudget.h"

#include <QLocale>

#include <gtest/gtest.h>

using Kind = InputBudget::Kind;

// The text a file may hold: a share for each byte that real text reaches
// (a ticket log packs some 15 characters into a byte), at most what opening
// may hold in memory, which grows with files past some 14 MB as it did
// before for every size.
TEST(InputBudget, TextAllowanceFollowsTheFileUpToWhatMemoryHolds) {
    struct Case {
        qint64 inputBytes;
        qint64 characters;
    };
    const qint64 floor = qint64(32) << 20, most = qint64(144) << 20;
    const Case cases[] = {
        {0, floor},
        {40'000, floor + 640'000},         // a file of one text repeated: little more
        {5'000'000, floor + 80'000'000},   // below the most
        {8'300'000, most},                 // a log of 121 million characters fits
        {14'000'000, most},                // the most, where 16 a byte would pass it
        {18'000'000, floor + 144'000'000}, // 8 a byte past it
        {50'000'000, floor + 400'000'000},
        {qint64(1) << 50, floor + (qint64(8) << 40)}, // sizes past 1 TB count as 1 TB
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inputBytes);
        EXPECT_EQ(InputBudget::allowance(Kind::Characters, c.inputBytes), c.characters);
    }
    // The other kinds keep their shares.
    EXPECT_EQ(InputBudget::allowance(Kind::Cells, 1'000'000), (qint64(4) << 20) + 8'000'000);
    EXPECT_EQ(InputBudget::allowance(Kind::Cells, qint64(1) << 40), 50'000'000);
}

TEST(InputBudget, TextRefusalSaysWhatTheFileMayHold) {
    QLocale::setDefault(QLocale::c());
    const InputBudget budget(8'300'000);
    EXPECT_EQ(budget.refusalWithFigures(Kind::Characters),
              "The file holds more text than a workbook can open: past 151.0 million characters (302 MB once "
              "read), the most a file of 8.3 MB may hold.");
    EXPECT_EQ(budget.refusalWithFigures(Kind::Cells), InputBudget::refusal(Kind::Cells));
    EXPECT_TRUE(budget.figures(Kind::Cells).isEmpty());
}
