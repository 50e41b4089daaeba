#pragma once

#include "model/Cell.h"
#include "formula/CellResolver.h"
#include "formula/FormulaEvaluator.h"
#include "formula/FormulaParser.h"
#include "formula/FormulaTokenizer.h"

#include <QHash>
#include <QString>
#include <algorithm>

// A CellResolver over a few cells typed as text, for testing formulas and
// function bodies without a workbook:
//
//     FakeCellResolver cells;
//     cells.set("A1", "5").set("A2", "abc").set("Data!B2", "7").setComputed("A3", "#DIV/0!");
//     cells.defineName("Total", "A1:A3");
//     EXPECT_EQ(cells.display("=SUM(A1:A3)+Data!B2"), "12");
//
// Cells read exactly as the calculator reads them (FormulaValue::fromCell and
// numberFromCell). The sheet being calculated has no name; a sheet named in a
// reference exists once one of its cells is set (names compare in any case),
// and the named sheets stand in the order they were first met.
class FakeCellResolver : public CellResolver {
public:
    // The raw value of a cell, as if typed ("A1" or "Sheet!A1").
    FakeCellResolver& set(const QString& ref, const QString& value) {
        cellFor(ref).setValue(value);
        return *this;
    }
    // A text as it stands, digits included (a number held as text).
    FakeCellResolver& setText(const QString& ref, const QString& text) {
        cellFor(ref).setText(text);
        return *this;
    }
    // The computed text of a cell, as a formula left it.
    FakeCellResolver& setComputed(const QString& ref, const QString& computed) {
        cellFor(ref).setComputedValue(computed);
        return *this;
    }
    FakeCellResolver& addSheet(const QString& name) {
        sheetFor(name);
        return *this;
    }
    // A defined name for a range such as "A1:B3" (or one cell "C4").
    FakeCellResolver& defineName(const QString& name, const QString& range) {
        const qsizetype colon = range.indexOf(u':');
        const CellRef start = position(colon < 0 ? range : range.left(colon));
        const CellRef end = colon < 0 ? start : position(range.mid(colon + 1));
        m_names.insert(name.toUpper(), CellRange{start, end});
        return *this;
    }

    // A defined name for a constant or an expression ("0.2", "A1*2").
    FakeCellResolver& defineFormulaName(const QString& name, const QString& formula) {
        m_formulaNames.insert(name.toUpper(), formula);
        return *this;
    }

    // The cell the formula under test stands in ("C5").
    FakeCellResolver& setFormulaCell(const QString& ref) {
        m_formulaCell = position(ref);
        return *this;
    }

    // Parses and evaluates formula text; the parse error when it does not parse.
    FormulaValue evaluate(const QString& formula) const {
        const ParseResult parsed = FormulaParser::parseFormula(formula);
        if (!parsed.ok())
            return parsed.error();
        return FormulaEvaluator(*this).evaluate(*parsed.tree());
    }
    QString display(const QString& formula) const { return evaluate(formula).description(); }

    FormulaValue cellValue(const CellRef& ref) const override {
        const Sheet* sheet = findSheet(ref.sheet);
        if (!sheet || ref.col < 0 || ref.row < 0)
            return FormulaError::InvalidReference;
        const auto it = sheet->find(key(ref.col, ref.row));
        return it == sheet->end() ? FormulaValue() : FormulaValue::fromCell(*it);
    }
    void appendValues(const CellRange& range, QList<FormulaValue>& out) const override {
        if (!findSheet(range.sheet()))
            return;
        for (int r = range.top(); r <= range.bottom(); ++r) {
            for (int c = range.left(); c <= range.right(); ++c)
                out.append(cellValue(CellRef{c, r, range.sheet()}));
        }
    }
    void appendNumbers(const CellRange& range, QList<double>& out) const override {
        const auto clipped = clipToStored(range);
        if (!clipped)
            return;
        const Sheet* sheet = findSheet(range.sheet());
        for (int r = clipped->top(); r <= clipped->bottom(); ++r) {
            for (int c = clipped->left(); c <= clipped->right(); ++c) {
                const auto it = sheet->find(key(c, r));
                if (it == sheet->end())
                    continue;
                if (const auto n = FormulaValue::numberFromCell(*it))
                    out.append(*n);
            }
        }
    }
    std::optional<CellRange> clipToStored(const CellRange& range) const override {
        const Sheet* sheet = findSheet(range.sheet());
        if (!sheet || sheet->isEmpty())
            return std::nullopt;
        int maxCol = -1, maxRow = -1;
        for (auto it = sheet->begin(); it != sheet->end(); ++it) {
            maxCol = std::max(maxCol, int(it.key() & 0xFFFFFFFF));
            maxRow = std::max(maxRow, int(it.key() >> 32));
        }
        const int right = std::min(range.right(), maxCol), bottom = std::min(range.bottom(), maxRow);
        const int left = std::max(range.left(), 0), top = std::max(range.top(), 0);
        if (left > right || top > bottom)
            return std::nullopt;
        return CellRange{CellRef{left, top, range.sheet()}, CellRef{right, bottom, range.sheet()}};
    }
    std::optional<CellRef> formulaCell() const override { return m_formulaCell; }
    bool date1904() const override { return m_date1904; }
    // Dates count from 1 January 1904, as in a workbook of that date system.
    FakeCellResolver& setDate1904(bool on) {
        m_date1904 = on;
        return *this;
    }
    std::optional<QString> namedFormula(const QString& name) const override {
        const auto it = m_formulaNames.find(name.toUpper());
        if (it == m_formulaNames.end())
            return std::nullopt;
        return *it;
    }
    QStringList sheetsBetween(const QString& first, const QString& last) const override {
        const auto place = [&](const QString& name) {
            for (qsizetype i = 0; i < m_order.size(); ++i)
                if (m_order[i].compare(name, Qt::CaseInsensitive) == 0)
                    return i;
            return qsizetype(-1);
        };
        const qsizetype a = place(first), b = place(last);
        if (a < 0 || b < 0)
            return {};
        return m_order.mid(std::min(a, b), std::abs(a - b) + 1);
    }
    std::optional<CellRange> resolveNamedRange(const QString& name) const override {
        const auto it = m_names.find(name.toUpper());
        if (it == m_names.end())
            return std::nullopt;
        return *it;
    }

private:
    bool m_date1904 = false;
    using Sheet = QHash<quint64, Cell>;

    static quint64 key(int col, int row) { return (quint64(quint32(row)) << 32) | quint32(col); }
    static CellRef position(const QString& ref) {
        const qsizetype bang = ref.lastIndexOf(u'!');
        const QString sheet = bang < 0 ? QString() : ref.left(bang);
        const auto token =
            FormulaTokenizer::parseCellRef(bang < 0 ? QStringView(ref) : QStringView(ref).mid(bang + 1));
        Q_ASSERT(token);
        return CellRef{token ? token->col : 0, token ? token->row : 0, sheet};
    }
    Cell& cellFor(const QString& ref) {
        const CellRef p = position(ref);
        return sheetFor(p.sheet)[key(p.col, p.row)];
    }
    // Named sheets come in the order they were first met.
    Sheet& sheetFor(const QString& name) {
        if (!name.isEmpty() && !m_sheets.contains(name.toLower()))
            m_order.append(name);
        return m_sheets[name.toLower()];
    }
    const Sheet* findSheet(const QString& name) const {
        const auto it = m_sheets.find(name.toLower());
        return it == m_sheets.end() ? nullptr : &*it;
    }

    QHash<QString, Sheet> m_sheets{{QString(), Sheet()}};
    QStringList m_order; // named sheets, as met
    QHash<QString, CellRange> m_names;
    QHash<QString, QString> m_formulaNames;
    std::optional<CellRef> m_formulaCell;
};
