/*
 * Helpers that read what a user typed or a sheet holds: references become rectangles, cells become
 * numbers, and a block's columns are judged by what their numbers mean. The judging happens in
 * numberColumns(), in three steps that build on one another. One pass over the stored cells
 * tallies each column, with FormulaKinds reading the formulas; the tallies and the header's words
 * then set the flags of each column. Last, a search for columns that are the product of two others
 * uses those flags to leave columns out, and finds prices the headers did not name.
 */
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

// Keeps the corners in the order typed, while parseRange() turns them into a rectangle. Empty
// pieces are skipped, so "A1:B2:" still has two pieces; a lone "A1" has one and gives none.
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

// Reads "B:D" or "$3:$7" as a rectangle reaching across the whole grid. Both sides must be of one
// kind, so "A:3" gives none.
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
            // The sign is checked in the text because the parsed value no longer shows it: "+3"
            // names no row, while "3" becomes index 2.
            const std::optional<qint64> row = NumberText::parseInteger(side);
            index[i] = row && *row >= 1 && *row <= kMaxRows && !side.startsWith(u'+') && !side.startsWith(u'-')
                           ? int(*row - 1)
                           : -1;
        }
        if (index[i] < 0)
            return std::nullopt;
    }
    // The sides may come in either order: "D:B" gives the same rectangle as "B:D".
    const int low = std::min(index[0], index[1]), high = std::max(index[0], index[1]);
    if (*letters)
        return QRect(QPoint(low, 0), QPoint(high, kMaxRows - 1));
    return QRect(QPoint(0, low), QPoint(kMaxColumns - 1, high));
}

// The counterpart of parseWholeLines(). Columns are tested first, so a rectangle over the whole
// grid is written as columns; one that spans neither way gives an empty text.
QString wholeLinesText(const QRect& cells) {
    if (cells.top() == 0 && cells.bottom() == kMaxRows - 1)
        return LumeraDocument::columnLetter(cells.left()) + u':' + LumeraDocument::columnLetter(cells.right());
    if (cells.left() == 0 && cells.right() == kMaxColumns - 1)
        return QString::number(cells.top() + 1) + u':' + QString::number(cells.bottom() + 1);
    return QString();
}

SheetPrefixed splitSheet(QStringView text) {
    // The last "!" separates, so a quoted sheet name may hold one itself: 'a!b'!C3 gives the sheet
    // a!b and the rest C3.
    const qsizetype bang = text.lastIndexOf(u'!');
    if (bang < 0)
        return {std::nullopt, text};
    // Without a "!" the sheet is none, but "!A1" gives an empty name, which is not the same.
    // Quotes go only as a pair, and a doubled quote inside them stands for one: 'Year''s' becomes
    // Year's. The size test keeps a single quote from counting as both ends.
    QString sheet = text.left(bang).trimmed().toString();
    if (sheet.size() >= 2 && sheet.startsWith(u'\'') && sheet.endsWith(u'\''))
        sheet = sheet.mid(1, sheet.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    return {sheet, text.mid(bang + 1)};
}

bool namesSheet(QStringView text) {
    return text.contains(u'!');
}

// Both arguments go in with one arg() call, so a "%2" within the typed text is not taken for a
// placeholder.
QString namesSheetMessage(const QString& text, const QString& example) {
    return QStringLiteral("%1 names a sheet. Use a reference on this sheet, like %2.").arg(text.trimmed(), example);
}

// Both corners are always written, so a single cell reads "B2:B2" and parseRange() can take the
// text back.
QString rangeText(const QRect& cells) {
    return LumeraDocument::cellLabel(cells.left(), cells.top()) + u':' +
           LumeraDocument::cellLabel(cells.right(), cells.bottom());
}

// Text that reads as a number counts as that number; anything else gives 0, so a caller cannot
// tell such a cell from a real zero.
double numberOf(const Cell& cell) {
    const CellValue shown = cell.shownValue();
    if (shown.isNumber())
        return shown.numberValue();
    if (!shown.isText())
        return 0;
    return NumberText::parse(shown.textValue()).value_or(0);
}

// An infinite result or one that is not a number is stored as an error, so it does not enter the
// cell as a number.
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
    // Counting starts at the opening parenthesis in token 1. The first return to depth 0 closes
    // the call, and it must be the last token: =MONTH(A2)+1 closes earlier and is refused.
    // Parentheses that never balance fall through to false.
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
    // Cells that share a parsed formula share one Form entry, so its references and function are
    // read once however many rows it fills. The date test can use the text at the anchor, since
    // moving references does not change the function called. Other cells have their own text read
    // each time, with no shift.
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
        // Only relative parts move. A form anchored in row 5 that reads row 4 has dRow 4 for its
        // cell in row 9, and so reads row 8, again the row just above.
        const auto rowOf = [&](const FormulaAdjuster::Corner& c) { return c.absRow ? c.row : c.row + dRow; };
        const auto colOf = [&](const FormulaAdjuster::Corner& c) { return c.absCol ? c.col : c.col + dCol; };
        for (const FormulaAdjuster::Reference& ref : refs) {
            // References to another sheet and to whole rows or columns are passed over; neither
            // has the shape of a running total.
            if (!ref.sheet.isEmpty() || ref.wholeColumns || ref.wholeRows)
                continue;
            if (!ref.isRange && rowOf(ref.start) == row - 1 && colOf(ref.start) == col)
                return true;
            // =SUM(B$2:B9) in row 9 matches: the start is fixed, the end moves with the row. The
            // start must lie above the row, so the first cell of such a column, with B$2:B2 in row
            // 2, does not match. The range may lie in a column other than the formula's own.
            if (ref.isRange && ref.start.absRow && !ref.end.absRow && rowOf(ref.end) == row &&
                rowOf(ref.start) < row && colOf(ref.start) == colOf(ref.end))
                return true;
        }
        return false;
    }

    // Keyed by address, so an instance must not outlive the formulas it has seen; numberColumns()
    // keeps one for a single pass over a const sheet.
    QHash<const ParsedFormula*, Form> m_forms;
};

// What a column's header says of its numbers, by its words (any case,
// "UnitPrice" and "unit_price" alike): the first kind of this order that a
// word names wins, so "Total price" is a total and "Order qty" a quantity.
enum class HeaderSays { Nothing, Rate, Amount, Quantity, Identifier, Date, Price, SomeAmount };

// Cuts the header into lower-case words first, then tests the word sets one after another. The
// order of the tests at the end is what decides between several matching words.
HeaderSays headerSays(const QString& header) {
    QStringList words;
    QString word;
    // std::exchange hands over the word and empties it in one step, so the next letter starts
    // afresh; separators in a row add no empty words.
    const auto flush = [&] {
        if (!word.isEmpty())
            words.append(std::exchange(word, QString()).toLower());
    };
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QChar ch = header[i];
        if (ch.isLetterOrNumber()) {
            // A capital after a small letter starts a word: "UnitPrice".
            if (ch.isUpper() && i > 0 && header[i - 1].isLower())
                flush();
            word += ch;
        } else {
            flush();
            // Signs count as words even when they touch letters: "Tax%" gives "tax" and "%", and
            // so is a rate.
            if (ch == u'%' || ch == u'#' || ch == QChar(0x2116))
                words.append(ch == u'%' ? QStringLiteral("%") : QStringLiteral("#"));
        }
    }
    // The last word has no separator after it and would be lost without this.
    flush();
    static const QSet<QString> rates{"%", "percent", "percentage", "pct", "rate", "rates", "ratio", "share"};
    static const QSet<QString> amounts{"total", "totals", "amount", "amounts", "amt", "sum", "subtotal"};
    static const QSet<QString> quantities{"qty",  "quantity", "quantities", "units", "pcs",  "pieces",
                                          "items", "count",    "hours",      "hrs",   "days"};
    static const QSet<QString> identifiers{"id",   "no",   "nr",  "num",     "number", "#",
                                           "code", "ref",  "sku", "zip",     "postcode", "phone",
                                           "ean",  "isbn", "invoice", "order", "account"};
    static const QSet<QString> dates{"date", "year", "yr", "month", "week", "weekday", "quarter", "qtr"};
    static const QSet<QString> prices{"price", "prices", "unit", "per", "each", "tariff", "rrp", "msrp"};
    static const QSet<QString> someAmounts{"value",   "revenue", "revenues", "sales",  "turnover", "income",
                                           "cost",    "costs",   "expense",  "expenses", "profit",  "net",
                                           "gross",   "paid",    "payment",  "payments", "fee",     "fees",
                                           "tax",     "vat",     "spend",    "spent",    "budget",  "salary",
                                           "wage",    "wages",   "earnings", "due"};
    const auto counted = [&](qsizetype i) { return i + 1 < words.size() && words[i + 1] == u"of"; };
    const auto names = [&](const QSet<QString>& set) {
        // The set's address tells whether the identifiers are being searched; only there is a word
        // followed by "of" passed over.
        for (qsizetype i = 0; i < words.size(); ++i)
            if (set.contains(words[i]) && !(&set == &identifiers && counted(i)))
                return true;
        return false;
    };
    // "Number of orders", "# of units": a count, not an identifier.
    bool countOf = false;
    for (qsizetype i = 0; i < words.size(); ++i)
        countOf = countOf || (identifiers.contains(words[i]) && counted(i));
    // The order of these tests must match the order of the enum: "Tax rate" is a rate though "tax"
    // names an amount, and "Invoice total" an amount though "invoice" is an identifier.
    if (names(rates))
        return HeaderSays::Rate;
    if (names(amounts))
        return HeaderSays::Amount;
    if (names(quantities) || countOf)
        return HeaderSays::Quantity;
    if (names(identifiers))
        return HeaderSays::Identifier;
    if (names(dates))
        return HeaderSays::Date;
    // Tested before the looser amounts, so "Unit cost" is a price because of "unit".
    if (names(prices))
        return HeaderSays::Price;
    if (names(someAmounts))
        return HeaderSays::SomeAmount;
    return HeaderSays::Nothing;
}

} // namespace

// Takes the block's top row as the header and the rows under it as data. Returns, from left to
// right, only the columns that are mostly numbers and not mostly dates. Nothing is written to the
// sheet.
QList<NumberColumn> numberColumns(const Sheet& sheet, const QRect& block) {
    // Tallies of one column. The flags start true and are cleared by the first number that breaks
    // them, so they mean something only once numbers is above 0.
    struct Counts {
        int numbers = 0;
        int dated = 0;
        int others = 0;
        int dateParts = 0;
        int runnings = 0;
        int percents = 0;
        bool whole = true;
        bool fractions = true; // every number within -1..1
        bool years = true;     // every number a whole year from 1900 to 2100
        bool positive = true;
        double low = 0, high = 0;
        QSet<double> values;
        std::vector<std::optional<double>> sample; // the first data rows' numbers
    };
    FormulaKinds kinds;
    // An empty rectangle can have a width below 0, which would turn into a huge size when cast.
    std::vector<Counts> counts(size_t(std::max(block.width(), 0)));
    const CellTextFormatter& formatter = CellTextFormatter::current();
    sheet.forEachStoredCellIn(block.top() + 1, block.left(), block.bottom(), block.right(),
                              [&](int row, int col, const Cell& cell) {
                                  Counts& c = counts[size_t(col - block.left())];
                                  const CellValue shown = cell.shownValue();
                                  // Text counts against the column here even when it reads as a
                                  // number, unlike in numberOf(). A cell that displays nothing
                                  // counts on neither side.
                                  if (!shown.isNumber()) {
                                      c.others += !cell.displayValue().isEmpty();
                                      return;
                                  }
                                  const double number = shown.numberValue();
                                  // The first number sets both bounds, which otherwise would start
                                  // from 0; the count must therefore be raised after these two
                                  // lines.
                                  c.low = c.numbers == 0 ? number : std::min(c.low, number);
                                  c.high = c.numbers == 0 ? number : std::max(c.high, number);
                                  ++c.numbers;
                                  c.fractions = c.fractions && std::abs(number) <= 1;
                                  c.positive = c.positive && number > 0;
                                  // The index in the sample is the row's distance from the first
                                  // data row, and rows without a number stay as gaps. That keeps
                                  // the samples of different columns lined up, which the product
                                  // search relies on.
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
                                  c.whole = c.whole && std::trunc(number) == number;
                                  // Reads whole as just updated for this number, so the line above
                                  // must come first.
                                  c.years = c.years && c.whole && number >= 1900 && number <= 2100;
                                  const CellFormat& format = *sheet.shownFormat(cell, col);
                                  if (format.numberFormat || format.numberFormatId != 0) {
                                      c.dated += formatter.showsDateOrTime(format.numberFormatId, format.numberFormat);
                                      c.percents += formatter.showsPercent(format.numberFormatId, format.numberFormat);
                                  }
                                  // The set stops growing at kManyNumbers, so the distinct count
                                  // of a long column is capped; the test for numbers that count up
                                  // caps its row count in the same way.
                                  if (c.values.size() < kManyNumbers)
                                      c.values.insert(DecimalRounding::shown(number) + 0.0);
                              });
    // A header that is itself a number, such as 2024, says nothing, and the column is then judged
    // by its numbers alone.
    const auto headerOf = [&](int column) {
        const Cell& cell = sheet.cellAt(block.top(), column);
        return cell.shownValue().isText() ? headerSays(cell.displayValue()) : HeaderSays::Nothing;
    };
    QList<NumberColumn> out;
    // Grows together with out, so one index means the same column in both. Columns that are passed
    // over have no place in either, which is why an index here does not fit counts.
    std::vector<HeaderSays> said;
    for (size_t i = 0; i < counts.size(); ++i) {
        const Counts& c = counts[i];
        // Five numbers beside five texts are not enough, and a column without numbers fails as 0
        // <= 0. Dates must be more than half to drop the column: 3 of 5 drops it, 2 of 4 does not.
        if (c.numbers <= c.others || c.dated * 2 > c.numbers)
            continue;
        NumberColumn n{block.left() + int(i), c.numbers, int(c.values.size()), c.whole};
        const HeaderSays header = headerOf(n.column);
        const bool amount = header == HeaderSays::Amount || header == HeaderSays::SomeAmount;
        const bool percents = c.percents * 2 > c.numbers;
        // Whole numbers from 1900 to 2100 are taken for years only when there are at least two and
        // the header names no amount or quantity: 1950 and 2024 under "Sales" stay sales.
        n.datePart = c.dateParts * 2 > c.numbers || header == HeaderSays::Date ||
                     (c.years && c.numbers >= 2 && !amount && header != HeaderSays::Quantity);
        n.running = c.runnings * 2 > c.numbers;
        // Numbers within -1..1 make a rate only if some are not whole, so a column of just 0 and 1
        // is none.
        n.rate = percents || header == HeaderSays::Rate || (c.fractions && !c.whole && !amount);
        // Numbers that count up: nearly unique, most of the first rows above
        // the row before, and close together (at most a few steps a row).
        int rises = 0, steps = 0;
        // Keeps the last number present, so a gap neither counts as a step nor breaks the
        // comparison across it.
        std::optional<double> before;
        for (const std::optional<double>& v : c.sample) {
            if (!v)
                continue;
            if (before) {
                ++steps;
                rises += *v > *before;
            }
            before = v;
        }
        // Ten rows from 101 to 110 span 9, under the limit of 40, and pass; ten rows from 100 to
        // 1000 by hundreds span 900 and do not. Nine tenths is enough for both the distinct
        // numbers and the rises, so a few repeats or drops are tolerated.
        const bool countsUp = c.numbers >= 3 && n.distinct * 10 >= std::min(c.numbers, kManyNumbers) * 9 &&
                              steps > 0 && rises * 10 >= steps * 9 && c.high - c.low < 4.0 * c.numbers;
        // A header naming an identifier is enough for whole numbers; otherwise they must count up,
        // be positive and have no header that speaks for an amount or quantity. Needs datePart and
        // rate to be set already.
        n.identifier = c.whole && !n.datePart && !n.rate &&
                       (header == HeaderSays::Identifier || (countsUp && c.positive && !amount &&
                                                             header != HeaderSays::Quantity));
        n.perUnit = header == HeaderSays::Price && !n.rate;
        out.append(n);
        said.push_back(header);
    }
    // Prices: a factor of a product of two columns.
    const auto sampleOf = [&](const NumberColumn& n) -> const std::vector<std::optional<double>>& {
        return counts[size_t(n.column - block.left())].sample;
    };
    // The rows where x times y is a, of those where all three hold numbers
    // other than 0 (a column of zeros is every column's product).
    struct Fit {
        int rows = 0;
        int products = 0;
        // More than half the compared rows must match: 3 of 5 holds, 2 of 4 does not. With no row
        // to compare nothing holds.
        bool holds() const { return rows > 0 && products * 2 > rows; }
    };
    const auto fit = [&](qsizetype x, qsizetype y, qsizetype a) {
        const auto& xs = sampleOf(out[x]);
        const auto& ys = sampleOf(out[y]);
        const auto& as = sampleOf(out[a]);
        Fit f;
        // A sample ends at its column's last sampled number, so the shortest of the three sets the
        // end.
        for (size_t r = 0; r < std::min({xs.size(), ys.size(), as.size()}); ++r) {
            if (!xs[r] || !ys[r] || !as[r] || *xs[r] == 0 || *ys[r] == 0 || *as[r] == 0)
                continue;
            ++f.rows;
            // To the cent: an amount is often rounded so.
            const double product = *xs[r] * *ys[r];
            // 7 times 1.333 is 9.331, which matches a stored 9.33 as they differ by only 0.001.
            f.products += DecimalRounding::same(product, *as[r]) || std::abs(product - *as[r]) < 0.005;
        }
        return f;
    };
    // Sums sizes without signs, so negative numbers do not cancel the others when two factors are
    // compared.
    const auto sumOf = [&](qsizetype i) {
        double sum = 0;
        for (const std::optional<double>& v : sampleOf(out[i]))
            sum += v ? std::abs(*v) : 0;
        return sum;
    };
    // How plainly a header names a product of others: a total, some amount, nothing, a price.
    const auto productRank = [&](qsizetype i) {
        switch (said[size_t(i)]) {
        case HeaderSays::Amount:
            return 3;
        case HeaderSays::SomeAmount:
            return 2;
        case HeaderSays::Price:
            return 0;
        default:
            return 1;
        }
    };
    // Which of two factors is the price.
    const auto priceOf = [&](qsizetype x, qsizetype y) -> qsizetype {
        // The tests run from the surest sign to the weakest, and each pair loop tries both factors
        // as the price p. A header naming a price decides first.
        for (const auto& [p, q] : {std::pair{x, y}, std::pair{y, x}})
            if (said[size_t(p)] == HeaderSays::Price)
                return p;
        // If one factor is headed as a quantity or amount, the other is the price; if both are,
        // neither is and the answer is -1.
        for (const auto& [p, q] : {std::pair{x, y}, std::pair{y, x}})
            if (said[size_t(q)] == HeaderSays::Quantity || said[size_t(q)] == HeaderSays::Amount)
                return said[size_t(p)] == HeaderSays::Quantity || said[size_t(p)] == HeaderSays::Amount ? -1 : p;
        // Quantities tend to be whole: of 2, 3 and 9.99, 4.5 the second column is the price.
        // Failing that, the larger sum decides, and x on a tie.
        if (out[x].whole != out[y].whole)
            return out[x].whole ? y : x;
        return sumOf(x) >= sumOf(y) ? x : y;
    };
    // Dates, running totals, rates and identifiers take no part as factor or product. Columns
    // marked perUnit stay in, since a price is one of the factors looked for.
    const auto eligible = [&](qsizetype i) {
        const NumberColumn& n = out[i];
        return !n.datePart && !n.running && !n.rate && !n.identifier;
    };
    // Three columns at a time: a block of very many columns of numbers is not searched.
    constexpr qsizetype kSearchedColumns = 32;
    std::vector<bool> prices(size_t(out.size()), false);
    // 32 columns make up to 32 times 465, or 14,880, combinations, each compared over its sampled
    // rows. With more columns, only headers mark prices and no product is set.
    if (out.size() <= kSearchedColumns) {
        for (qsizetype a = 0; a < out.size(); ++a) {
            if (!eligible(a) || said[size_t(a)] == HeaderSays::Price)
                continue;
            // y starts after x, so each pair of factors is tried once for a given product.
            for (qsizetype x = 0; x < out.size(); ++x) {
                for (qsizetype y = x + 1; y < out.size(); ++y) {
                    if (x == a || y == a || !eligible(x) || !eligible(y))
                        continue;
                    const Fit f = fit(x, y, a);
                    if (!f.holds())
                        continue;
                    // The same three read the other way (a factor the
                    // product): the one that holds on more rows stands; on
                    // as many, the product is the column whose header names
                    // an amount most plainly, else the one further right.
                    bool yields = false;
                    // The first pair asks whether a times y gives x, the second whether x times a
                    // gives y. Such readings can hold together: where x is all ones and y equals
                    // a, x times y is a and x times a is y.
                    for (const auto& [p, q] : {std::pair{a, y}, std::pair{x, a}}) {
                        const qsizetype other = p == a ? x : y; // the product read that way
                        const Fit g = fit(std::min(p, q), std::max(p, q), other);
                        if (!g.holds() || g.products < f.products)
                            continue;
                        // A factor headed as a price cannot win a tie, since its rank is 0 and
                        // that of a is at least 1, but it does win with more matching rows.
                        yields = yields || g.products > f.products || productRank(other) > productRank(a) ||
                                 (productRank(other) == productRank(a) && out[other].column > out[a].column);
                    }
                    if (yields)
                        continue;
                    // A factor headed as a plain amount is not marked as a price. The product is
                    // marked below in either case, even when no price could be told apart.
                    if (const qsizetype price = priceOf(x, y); price >= 0 && said[size_t(price)] != HeaderSays::Amount)
                        prices[size_t(price)] = true;
                    out[a].product = true;
                }
            }
        }
    }
    // Adds the prices found to those known by header; a column already marked keeps its mark.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].perUnit = out[i].perUnit || prices[size_t(i)];
    return out;
}

// One past the last row with a cell that is not empty, or 0 for none. Stored cells can be empty,
// so being stored does not make a row used.
int usedRowEnd(const Sheet& sheet) {
    int end = 0;
    sheet.forEachStoredCell([&](int row, int, const Cell& cell) {
        if (!cell.isEmpty())
            end = std::max(end, row + 1);
    });
    return end;
}

// Looks only at the rows before rowEnd, normally what usedRowEnd() gave. Without rows it returns
// early, as the last row to visit would be -1.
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
