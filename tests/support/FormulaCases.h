#pragma once

#include "support/FakeCellResolver.h"
#include "support/QtPrinters.h"

#include <QString>
#include <gtest/gtest.h>
#include <initializer_list>

// A table of formulas and the display texts they must give; each failure
// names its formula.
struct FormulaCase {
    const char* formula;
    const char* expected;
};

inline void expectAll(const FakeCellResolver& cells, std::initializer_list<FormulaCase> cases) {
    for (const FormulaCase& c : cases) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(cells.display(QString::fromUtf8(c.formula)), QString::fromUtf8(c.expected));
    }
}
