/*
 * Runs seeded random editing sessions on one workbook and checks the document the editor keeps up
 * to date against a fresh calculation after each step. The test builds an editor around a
 * generated sheet, calculates it once, then alternates one random step with one comparison. A
 * single generator feeds both the sheet's contents and the choice of edits, so a seed fixes the
 * whole session, and adding or reordering a draw changes everything after it.
 */
#include "CommandWalk.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

#include <random>

// An order list of a few thousand rows holding the running and sliding
// shapes people copy: the nth order and running totals per customer (with a
// second fixed criterion, and their mean), a total that shrinks down the
// rows, a window that slides by half and a 30-row moving average. Seeded
// random edits of its columns (numbers, cents, texts, blanks, errors and
// formulas), rows inserted and deleted, undone and done again: after every
// step every cell shows what a fresh calculation of the workbook shows.
namespace {

constexpr int kRows = 2000;

LumeraDocument orderList(std::mt19937& random) {
    Sheet s = LumeraDocument::newSheet(QStringLiteral("Orders"), kRows + 1, 11);
    const QStringList header{QStringLiteral("Amount"), QStringLiteral("Customer"), QStringLiteral("Units")};
    for (int c = 0; c < header.size(); ++c)
        s.cellPtr(0, c)->setValue(header[c]);
    const QString last = QString::number(kRows + 1);
    // r is the row number as formulas write it, while cellPtr counts from zero, hence r - 1; row 1
    // holds the header.
    for (int r = 2; r <= kRows + 1; ++r) {
        const QString n = QString::number(r);
        s.cellPtr(r - 1, 0)->setValue(QStringLiteral("%1.%2").arg(int(random() % 900)).arg(int(random() % 100)));
        s.cellPtr(r - 1, 1)->setValue(QStringLiteral("C%1").arg(int(random() % 40)));
        s.cellPtr(r - 1, 2)->setValue(QString::number(int(random() % 1000)));
        // std::max keeps both windows off the header. For r = 100 the half window is C50:C100 and
        // the average A71:A100; for r = 10 the average starts at A2 and is shorter than 30 rows.
        const QString formulas[] = {
            QStringLiteral("COUNTIF($B$2:B%1,B%1)").arg(n),
            QStringLiteral("SUMIF($B$2:B%1,B%1,$A$2:A%1)").arg(n),
            QStringLiteral("COUNTIFS($B$2:B%1,B%1,$C$2:C%1,\">500\")").arg(n),
            QStringLiteral("SUMIFS($C$2:C%1,$B$2:B%1,B%1,$C$2:C%1,\"<=500\")").arg(n),
            QStringLiteral("AVERAGEIFS($A$2:A%1,$B$2:B%1,B%1)").arg(n),
            QStringLiteral("SUM(A%1:A$%2)").arg(n, last),
            QStringLiteral("SUM(C%1:C%2)").arg(std::max(2, (r + 1) / 2)).arg(r),
            QStringLiteral("AVERAGE(A%1:A%2)").arg(std::max(2, r - 29)).arg(r),
        };
        // Eight formulas from column index 3 fill D to K, the last of the sheet's 11 columns.
        for (int k = 0; k < int(std::size(formulas)); ++k)
            s.cellPtr(r - 1, 3 + k)->setFormula(formulas[k]);
    }
    return LumeraDocument({s});
}

class Orders {
public:
    explicit Orders(std::mt19937& random)
        : m_settings(m_dir.filePath(QStringLiteral("prefs.ini")), QSettings::IniFormat),
          m_binding(orderList(random)), m_editor(m_binding, &m_undo, &m_preferences, QLocale::c()) {
        m_binding.modify([&](LumeraDocument& d) { m_editor.context().calculators.recalculateAll(d); });
    }
    const LumeraDocument& doc() const { return m_binding.document(); }

    // One random step, as a user would say it.
    QString step(std::mt19937& random) {
        const auto below = [&](int n) { return int(random() % quint32(n)); };
        // Zero-based, from 1 to kRows + 10: the header row is not picked, and on the initial sheet
        // the last ten values lie past the grid's end.
        const int row = 1 + below(kRows + 10);
        // The column comes first in CellAddress; only A to C are picked, so typing does not
        // overwrite the formulas from D on.
        const CellAddress at{below(3), row};
        switch (below(10)) {
        case 0:
        case 1:
        case 2:
        case 3: {
            // Every entry is built before one is picked, so each typing step uses the same number
            // of draws. The zero-based row inside "=A%1*2" names the row above: typed at index 5,
            // which is row 6, it reads A5 and not itself.
            const QString texts[] = {QString::number(below(1000)), QStringLiteral("%1.05").arg(below(100)),
                                     QStringLiteral("C%1").arg(below(40)), QStringLiteral("c%1").arg(below(40)),
                                     QString(), QStringLiteral("#N/A"), QStringLiteral("=A%1*2").arg(row),
                                     QStringLiteral("TRUE"), QStringLiteral("=SEQUENCE(2)")};
            const QString text = texts[below(int(std::size(texts)))];
            select(at, at);
            m_editor.values().setCellValue(at, text);
            return QStringLiteral("type \"%1\" in %2").arg(text, at.label());
        }
        case 4:
        case 5: {
            const int rows = 1 + below(3);
            select(at, CellAddress{at.col, row + rows - 1});
            m_editor.rowsAndColumns().insertRowAbove();
            return QStringLiteral("insert %1 rows above row %2").arg(rows).arg(row + 1);
        }
        case 6: {
            const int rows = 1 + below(3);
            select(at, CellAddress{at.col, row + rows - 1});
            m_editor.rowsAndColumns().deleteSelectedRow();
            return QStringLiteral("delete %1 rows from row %2").arg(rows).arg(row + 1);
        }
        case 7:
        case 8:
            return m_undo.undo() ? QStringLiteral("undo") : QStringLiteral("nothing to undo");
        default:
            return m_undo.redo() ? QStringLiteral("redo") : QStringLiteral("nothing to redo");
        }
    }

private:
    void select(const CellAddress& from, const CellAddress& to) {
        auto action = m_editor.state().action();
        m_editor.state().selection.selectedCell = from;
        m_editor.state().selection.selectionEnd = from == to ? OptionalAddress() : OptionalAddress(to);
    }

    // Members are initialised in this order and destroyed in reverse: the settings need the
    // directory's path, and the editor, holding on to the binding, undo and preferences, stays
    // last.
    QTemporaryDir m_dir;
    QSettings m_settings;
    Preferences m_preferences{&m_settings};
    DocumentBinding m_binding;
    TestUndo m_undo;
    EditorController m_editor;
};

} // namespace

TEST(RunningShapesWalk, EveryStepAnswersAsAFreshCalculation) {
    for (const quint32 seed : {129u, 7u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        Orders orders(random);
        ASSERT_EQ(walk::firstDifferenceFromFresh(orders.doc()), std::nullopt) << "as made";
        QStringList said;
        for (int i = 0; i < 30; ++i) {
            said << orders.step(random);
            const std::optional<QString> wrong = walk::firstDifferenceFromFresh(orders.doc());
            // Stops at the first difference, since later steps build on it, and prints all steps
            // so far.
            ASSERT_EQ(wrong, std::nullopt) << said.join(QStringLiteral("; ")).toStdString();
        }
    }
}
