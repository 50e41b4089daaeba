#include "tools/ToolInput.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ParsedFormula.h"
#include "model/CellTextFormatter.h"
#include "model/DecimalRounding.h"
#include "model/LumeraDocument.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

namespace ToolInput {

std::optional<std::pair<CellPosition, CellPosition>> parseCorners(QStringView text) {
    const QList<QStringView> pieces = text.split(u':', Qt::SkipEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const std::optional<CellPosition> a = LumeraDocument::parseCellRef(pieces[0]);
    const std::optional<CellPosition> b = LumeraDocument::parseCellRef(pieces[1]);
    if (!a || !b)
        return std::nullopt;
    return std::pair{*a, *b};
}

std::optional<QRect> parseRange(QStringView text) {
    const auto corners = parseCorners(text);
    if (!corners)
        return std::nullopt;
    return cellSpan(corners->first, corners->second);
}

std::optional<QRect> parseWholeLines(QStringView text) {
    const QList<QStringView> sides = text.split(u':');
    if (sides.size() != 2)
        return std::nullopt;
    std::optional<bool> letters;
    int index[2];
    for (int i = 0; i < 2; ++i) {
        QStringView side = sides[i].trimmed();
        if (side.startsWith(u'$'))
            side = side.mid(1);
        const bool isColumn = !side.isEmpty() && side.front().isLetter();
        if (letters && *letters != isColumn)
            return std::nullopt;
        letters = isColumn;
        if (isColumn) {
            index[i] = LumeraDocument::columnIndex(side);
        } else {
            const std::optional<qint64> row = NumberText::parseInteger(side);
            index[i] = row && *row >= 1 && *row <= kMaxRows && !side.startsWith(u'+') && !side.startsWith(u'-')
                           ? int(*row - 1)
                           : -1;
        }
        if (index[i] < 0)
            return std::nullopt;
    }
    const int low = std::min(index[0], index[1]), high = std::max(index[0], index[1]);
    if (*letters)
        return QRect(QPoint(low, 0), QPoint(high, kMaxRows - 1));
    return QRect(QPoint(0, low), QPoint(kMaxColumns - 1, high));
}

QString wholeLinesText(const QRect& cells) {
    if (cells.top() == 0 && cells.bottom() == kMaxRows - 1)
        return LumeraDocument::columnLetter(cells.left()) + u':' + LumeraDocument::columnLetter(cells.right());
    if (cells.left() == 0 && cells.right() == kMaxColumns - 1)
        return QString::number(cells.top() + 1) + u':' + QString::number(cells.bottom() + 1);
    return QString();
}

SheetPrefixed splitSheet(QStringView text) {
    const qsizetype bang = text.lastIndexOf(u'!');
    if (bang < 0)
        return {std::nullopt, text};
    QString sheet = text.left(bang).trimmed().toString();
    if (sheet.size() >= 2 && sheet.startsWith(u'\'') && sheet.endsWith(u'\''))
        sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return {sheet, text.mid(bang + 1)};
}

bool namesSheet(QStringView text) {
    return text.contains(u'!');
}

QString namesSheetMessage(const QString& text, const QString& example) {
    return QStringLiteral("%1 names a sheet. Use a reference on this sheet, like %2.").arg(text.trimmed(), example);
}

QString rangeText(const QRect& cells) {
    return LumeraDocument::cellLabel(cells.left(), cells.top()) + u':' +
           LumeraDocument::cellLabel(cells.right(), cells.bottom());
}

double numberOf(const Cell& cell) {
    const CellValue shown = cell.shownValue();
    if (shown.isNumber())
        return shown.numberValue();
    if (!shown.isText())
        return 0;
    return NumberText::parse(shown.textValue()).value_or(0);
}

void setResult(Cell& cell, double value) {
    if (std::isfinite(value))
        cell.setNumber(value);
    else
        cell.setError(QStringLiteral("#NUM!"));
}

namespace {

// Whether formula text is one call of a function giving a part of a date or
// time, around all of it: =MONTH(A2), =YEAR(TODAY()).
bool callsDatePart(const QString& formula) {
    static const QSet<QString> parts{
        QStringLiteral("YEAR"),    QStringLiteral("MONTH"),      QStringLiteral("DAY"),
        QStringLiteral("WEEKDAY"), QStringLiteral("WEEKNUM"),    QStringLiteral("ISOWEEKNUM"),
        QStringLiteral("HOUR"),    QStringLiteral("MINUTE"),     QStringLiteral("SECOND"),
    };
    const QList<Token> tokens = FormulaTokenizer(formula).tokenize();
    if (tokens.size() < 3 || tokens[0].kind != Token::Kind::FunctionName || !parts.contains(tokens[0].text) ||
        tokens[1].kind != Token::Kind::LParen)
        return false;
    int depth = 0;
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        depth += tokens[i].kind == Token::Kind::LParen;
        depth -= tokens[i].kind == Token::Kind::RParen;
        if (depth == 0)
            return i == tokens.size() - 1;
    }
    return false;
}

// What the formulas of a column say of their numbers, each form read once.
class FormulaKinds {
public:
    struct Kind {
        bool datePart = false;
        bool running = false;
    };
    Kind of(const Cell& cell, int row, int col) {
        if (const auto* form = dynamic_cast<const ParsedFormula*>(cell.sharedFormula())) {
            auto it = m_forms.find(form);
            if (it == m_forms.end())
                it = m_forms.insert(form, Form{form->adjuster().references(),
                                               callsDatePart(form->textAt(form->anchorRow(), form->anchorCol()))});
            // The cell reads the form at its place, relative parts moved by
            // its distance from the form's anchor.
            const int dRow = cell.formulaRow() - form->anchorRow(), dCol = cell.formulaColumn() - form->anchorCol();
            return {it->datePart, running(it->refs, dRow, dCol, row, col)};
        }
        const QString text = cell.formula();
        return {callsDatePart(text), running(FormulaAdjuster(text).references(), 0, 0, row, col)};
    }

private:
    struct Form {
        QList<FormulaAdjuster::Reference> refs;
        bool datePart;
    };
    // Whether the references, their relative parts moved by (dRow, dCol),
    // read the cell just above (row, col), or a range of one column from a
    // fixed first row down to `row`.
    static bool running(const QList<FormulaAdjuster::Reference>& refs, int dRow, int dCol, int row, int col) {
        const auto rowOf = [&](const FormulaAdjuster::Corner& c) { return c.absRow ? c.row : c.row + dRow; };
        const auto colOf = [&](const FormulaAdjuster::Corner& c) { return c.absCol ? c.col : c.col + dCol; };
        for (const FormulaAdjuster::Reference& ref : refs) {
            if (!ref.sheet.isEmpty() || ref.wholeColumns || ref.wholeRows)
                continue;
            if (!ref.isRange && rowOf(ref.start) == row - 1 && colOf(ref.start) == col)
                return true;
            if (ref.isRange && ref.start.absRow && !ref.end.absRow && rowOf(ref.end) == row &&
                rowOf(ref.start) < row && colOf(ref.start) == colOf(ref.end))
                return true;
        }
        return false;
    }

    QHash<const ParsedFormula*, Form> m_forms;
};

} // namespace

QList<NumberColumn> numberColumns(const Sheet& sheet, const QRect& block) {
    struct Counts {
        int numbers = 0;
        int dated = 0;
        int others = 0;
        int dateParts = 0;
        int runnings = 0;
        int percents = 0;
        bool whole = true;
        bool fractions = true; // every number within -1..1
        QSet<double> values;
        std::vector<std::optional<double>> sample; // the first data rows' numbers
    };
    FormulaKinds kinds;
    std::vector<Counts> counts(size_t(std::max(block.width(), 0)));
    const CellTextFormatter& formatter = CellTextFormatter::current();
    sheet.forEachStoredCellIn(block.top() + 1, block.left(), block.bottom(), block.right(),
                              [&](int row, int col, const Cell& cell) {
                                  Counts& c = counts[size_t(col - block.left())];
                                  const CellValue shown = cell.shownValue();
                                  if (!shown.isNumber()) {
                                      c.others += !cell.displayValue().isEmpty();
                                      return;
                                  }
                                  ++c.numbers;
                                  const double number = shown.numberValue();
                                  c.fractions = c.fractions && std::abs(number) <= 1;
                                  if (const int at = row - block.top() - 1; at < kSampledRows) {
                                      if (c.sample.size() <= size_t(at))
                                          c.sample.resize(size_t(at) + 1);
                                      c.sample[size_t(at)] = number;
                                  }
                                  if (cell.hasFormula()) {
                                      const FormulaKinds::Kind kind = kinds.of(cell, row, col);
                                      c.dateParts += kind.datePart;
                                      c.runnings += kind.running;
                                  }
                                  c.whole = c.whole && std::trunc(shown.numberValue()) == shown.numberValue();
                                  const CellFormat& format = *sheet.shownFormat(cell, col);
                                  if (format.numberFormat || format.numberFormatId != 0) {
                                      c.dated += formatter.showsDateOrTime(format.numberFormatId, format.numberFormat);
                                      c.percents += formatter.showsPercent(format.numberFormatId, format.numberFormat);
                                  }
                                  if (c.values.size() < kManyNumbers)
                                      c.values.insert(DecimalRounding::shown(shown.numberValue()) + 0.0);
                              });
    QList<NumberColumn> out;
    for (size_t i = 0; i < counts.size(); ++i) {
        const Counts& c = counts[i];
        if (c.numbers > c.others && c.dated * 2 <= c.numbers)
            out.append({block.left() + int(i), c.numbers, int(c.values.size()), c.whole, c.dateParts * 2 > c.numbers,
                        c.runnings * 2 > c.numbers, c.percents * 2 > c.numbers || (c.fractions && !c.whole)});
    }
    // Prices: a factor of another column's numbers, the other factor whole.
    const auto sampleOf = [&](const NumberColumn& n) -> const std::vector<std::optional<double>>& {
        return counts[size_t(n.column - block.left())].sample;
    };
    const auto factorOf = [&](const NumberColumn& price, const NumberColumn& count, const NumberColumn& amount) {
        const auto& p = sampleOf(price);
        const auto& q = sampleOf(count);
        const auto& a = sampleOf(amount);
        int rows = 0, products = 0;
        for (size_t r = 0; r < std::min({p.size(), q.size(), a.size()}); ++r) {
            if (!p[r] || !q[r] || !a[r])
                continue;
            ++rows;
            // To the cent: an amount is often rounded so.
            products += DecimalRounding::same(*p[r] * *q[r], *a[r]) || std::abs(*p[r] * *q[r] - *a[r]) < 0.005;
        }
        return rows > 0 && products * 2 > rows;
    };
    // Three columns at a time: a block of very many columns of numbers is not searched.
    constexpr qsizetype kSearchedColumns = 32;
    for (NumberColumn& price : out) {
        if (out.size() > kSearchedColumns || price.whole || price.noAmount())
            continue;
        for (const NumberColumn& count : std::as_const(out)) {
            if (&count == &price || !count.whole)
                continue;
            for (const NumberColumn& amount : std::as_const(out))
                if (&amount != &price && &amount != &count && factorOf(price, count, amount))
                    price.perUnit = true;
        }
    }
    return out;
}

int usedRowEnd(const Sheet& sheet) {
    int end = 0;
    sheet.forEachStoredCell([&](int row, int, const Cell& cell) {
        if (!cell.isEmpty())
            end = std::max(end, row + 1);
    });
    return end;
}

int usedColumnEnd(const Sheet& sheet, int rowEnd) {
    int end = 0;
    if (rowEnd <= 0)
        return 0;
    sheet.forEachStoredCellIn(0, 0, rowEnd - 1, sheet.columnCount() - 1, [&](int, int col, const Cell& cell) {
        if (!cell.isEmpty())
            end = std::max(end, col + 1);
    });
    return end;
}

} // namespace ToolInput
