#include "io/ods/OdsLinkValues.h"

#include "formatkit/NumberText.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "io/ods/OdsXml.h"

#include <algorithm>
#include <cmath>

namespace {

// A kept value as a constant: of the engine's form, or of the file form
// inside an array of a named expression. A blank reads as 0 alone and as ""
// inside an array (which sums skip).
QString constantOf(const Cell& cell, bool inArray, bool fileForm) {
    const CellValue v = cell.content();
    if (v.isNumber())
        return NumberText::format(v.numberValue());
    if (v.isBoolean())
        return fileForm ? (v.booleanValue() ? QStringLiteral("TRUE()") : QStringLiteral("FALSE()"))
                        : (v.booleanValue() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    if (v.isError())
        return v.textValue();
    if (v.isText() || inArray) {
        QString text = v.textValue();
        text.replace(u'"', QStringLiteral("\"\""));
        return u'"' + text + u'"';
    }
    return QStringLiteral("0");
}

// Whether the operand from token `first` to `last` is joined with "&" or
// compared with a text literal: where a blank reads as the empty text.
bool readAsText(const QList<Token>& tokens, qsizetype first, qsizetype last) {
    const auto op = [&](qsizetype i, bool comparison) {
        if (i < 0 || i >= tokens.size() || tokens[i].kind != Token::Kind::Op)
            return false;
        const QString& o = tokens[i].text;
        return comparison ? o == u"=" || o == u"<>" || o == u"<" || o == u">" || o == u"<=" || o == u">="
                          : o == u"&";
    };
    const auto text = [&](qsizetype i) { return i >= 0 && i < tokens.size() && tokens[i].kind == Token::Kind::String; };
    return op(first - 1, false) || op(last + 1, false) || (op(first - 1, true) && text(first - 2)) ||
           (op(last + 1, true) && text(last + 2));
}

// At least the characters constantOf() writes for a cell (its text's, its
// quotes'): what the budget is charged before it is made.
qint64 constantLength(const Cell& cell) {
    const CellValue v = cell.content();
    return v.isText() || v.isError() ? v.textValue().size() + 2 : 8;
}

// A name of another workbook a formula reads ("[1]!Rate"), where it stands
// in the formula's text, and the cells it stands for there as a reference
// to that workbook's sheet ("[1]Sheet1!$B$1"); none when the file lists no
// such name or it names no cells of one sheet.
struct BookName {
    qsizetype begin = 0, end = 0;
    std::optional<QString> reference;
};

std::optional<QString> bookNameReference(int book, QStringView name, const QList<ExternalBook>& books) {
    if (book < 1 || book > books.size())
        return std::nullopt;
    const ExternalBook::Name* found = nullptr;
    for (const ExternalBook::Name& n : books[book - 1].names)
        if (n.name.compare(name, Qt::CaseInsensitive) == 0 && (!found || n.sheet < 0))
            found = &n;
    if (!found)
        return std::nullopt;
    const QStringView refersTo = QStringView(found->refersTo).startsWith(u'=') ? QStringView(found->refersTo).mid(1)
                                                                              : QStringView(found->refersTo);
    const QList<Token> tokens = FormulaTokenizer(refersTo).tokenize();
    const bool cell = tokens.size() == 1;
    const bool range = tokens.size() == 3 && tokens[1].kind == Token::Kind::Colon &&
                       tokens[2].kind == Token::Kind::CellRef;
    if ((!cell && !range) || tokens[0].kind != Token::Kind::SheetCellRef || !tokens[0].lastSheet.isEmpty())
        return std::nullopt;
    const qsizetype bang = refersTo.mid(0, tokens[0].end).lastIndexOf(u'!');
    if (bang < 0)
        return std::nullopt;
    return FormulaAdjuster::quotedSheetName(ExternalBook::qualified(book, tokens[0].text)) +
           refersTo.mid(bang, tokens.back().end - bang).toString();
}

QList<BookName> bookNames(QStringView formula, const QList<ExternalBook>& books) {
    QList<BookName> out;
    if (!formula.contains(QLatin1String("]!")))
        return out;
    const QList<Token> t = FormulaTokenizer(formula).tokenize();
    const auto is = [&](qsizetype i, QStringView text) {
        return t[i].kind == Token::Kind::Invalid && formula.mid(t[i].begin, t[i].end - t[i].begin) == text;
    };
    for (qsizetype i = 0; i + 4 < t.size(); ++i) {
        if (!is(i, u"[") || t[i + 1].kind != Token::Kind::Number || !is(i + 2, u"]") || !is(i + 3, u"!") ||
            t[i + 4].kind != Token::Kind::FunctionName)
            continue;
        bool joined = true;
        for (qsizetype k = i; k < i + 4; ++k)
            joined = joined && t[k].end == t[k + 1].begin;
        if (!joined || (t[i + 4].end < formula.size() && formula[t[i + 4].end] == u'('))
            continue;
        const double book = t[i + 1].number;
        const QStringView name = formula.mid(t[i + 4].begin, t[i + 4].end - t[i + 4].begin);
        out.append({t[i].begin, t[i + 4].end,
                    book == std::trunc(book) && book >= 1 && book <= books.size()
                        ? bookNameReference(int(book), name, books)
                        : std::nullopt});
        i += 4;
    }
    return out;
}

// The formula with each name of another workbook written as the cells it
// stands for; none when one stands for none.
std::optional<QString> withBookNamesResolved(QStringView formula, const QList<ExternalBook>& books) {
    const QList<BookName> names = bookNames(formula, books);
    if (names.isEmpty())
        return formula.toString();
    QString out;
    qsizetype copied = 0;
    for (const BookName& n : names) {
        if (!n.reference)
            return std::nullopt;
        out += formula.mid(copied, n.begin - copied);
        out += *n.reference;
        copied = n.end;
    }
    out += formula.mid(copied);
    return out;
}

// Whether the formula reads a sheet of another workbook of which nothing is
// kept, or a name of another workbook that stands for no kept cells.
bool readsUnkeptSheet(QStringView formula, const QList<ExternalBook>& books) {
    if (!formula.contains(u'['))
        return false;
    const std::optional<QString> resolved = withBookNamesResolved(formula, books);
    if (!resolved)
        return true;
    for (const Token& token : FormulaTokenizer(*resolved).tokenize())
        if (token.kind == Token::Kind::SheetCellRef && ExternalBook::split(token.text) &&
            !ExternalBook::find(books, token.text))
            return true;
    return false;
}

// Names whose formula reads what nothing is kept of, upper-cased.
QSet<QString> unkeptNamesOf(const LumeraDocument& document) {
    QSet<QString> out;
    for (const NamedRange& n : document.namedRanges) {
        const bool unkept = n.formula ? readsUnkeptSheet(*n.formula, document.externalBooks)
                                      : n.sheetName && ExternalBook::split(*n.sheetName) &&
                                            !ExternalBook::find(document.externalBooks, *n.sheetName);
        if (unkept)
            out.insert(n.name.toUpper());
    }
    return out;
}

QString absoluteCell(int col, int row) {
    return u'$' + LumeraDocument::columnLetter(col) + u'$' + QString::number(row + 1);
}

// A name's sheet that is neither one of the workbook's nor another
// workbook's: its cells are nowhere.
bool namesMissingSheet(const NamedRange& n, const LumeraDocument& document) {
    if (n.formula || !n.sheetName || ExternalBook::split(*n.sheetName))
        return false;
    return std::none_of(document.sheets.cbegin(), document.sheets.cend(), [&](const Sheet& sheet) {
        return sheet.name.compare(*n.sheetName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

OdsLinkValues::OdsLinkValues(const LumeraDocument& document, const QString& baseTable, OdsSaveBudget& budget)
    : m_books(document.externalBooks), m_base(OdsXml::quotedTable(baseTable) + QStringLiteral(".$A$1")),
      m_budget(budget) {
    for (const NamedRange& n : document.namedRanges)
        m_takenNames.insert(n.name.toCaseFolded());
    if (!m_books.isEmpty())
        m_unkeptNames = unkeptNamesOf(document);
}

bool OdsLinkValues::readsUnkeptName(QStringView upperName) const {
    // "Sheet1!NAME": the name of a sheet.
    const qsizetype bang = upperName.lastIndexOf(u'!');
    return m_unkeptNames.contains((bang < 0 ? upperName : upperName.mid(bang + 1)).toString());
}

std::optional<QString> OdsLinkValues::formula(QStringView formula) {
    if (m_books.isEmpty())
        return formula.toString();
    return withKeptValues(formula, Ranges::Named);
}

QString OdsLinkValues::nameFormula(QStringView formula) {
    return withKeptValues(formula, Ranges::InPlace).value_or(QStringLiteral("#REF!"));
}

QString OdsLinkValues::rangeNameFormula(const NamedRange& name) {
    if (!name.sheetName || !ExternalBook::split(*name.sheetName))
        return QStringLiteral("#REF!");
    QString reference = FormulaAdjuster::quotedSheetName(*name.sheetName) + u'!' +
                        absoluteCell(name.startCol, name.startRow);
    if (name.endCol != name.startCol || name.endRow != name.startRow)
        reference += u':' + absoluteCell(name.endCol, name.endRow);
    return nameFormula(reference);
}

std::optional<QString> OdsLinkValues::withKeptValues(QStringView formula, Ranges ranges) {
    if (!formula.contains(u'[') && m_unkeptNames.isEmpty())
        return formula.toString();
    // "[1]!Rate" as the cells it names there ("[1]Sheet1!$B$1"), read as any other.
    const std::optional<QString> resolved = withBookNamesResolved(formula, m_books);
    if (!resolved)
        return std::nullopt;
    const QStringView t = *resolved;
    const QList<Token> tokens = FormulaTokenizer(t).tokenize();
    QString out;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const Token& token = tokens[i];
        // A name of what nothing is kept of reads no value either.
        if (token.kind == Token::Kind::FunctionName && (token.end >= t.size() || t[token.end] != u'(') &&
            readsUnkeptName(token.text))
            return std::nullopt;
        if (token.kind != Token::Kind::SheetCellRef || !ExternalBook::split(token.text))
            continue;
        const Sheet* sheet = ExternalBook::find(m_books, token.text);
        if (!sheet)
            return std::nullopt;
        Token end = token;
        qsizetype last = i;
        if (i + 2 < tokens.size() && tokens[i + 1].kind == Token::Kind::Colon && tokens[i + 2].isReference()) {
            end = tokens[i + 2];
            last = i + 2;
        }
        // Kept values are constants, which intersect with nothing: a formula
        // intersecting another workbook's cells is saved as its value.
        if ((i > 0 && tokens[i - 1].kind == Token::Kind::Intersect) ||
            (last + 1 < tokens.size() && tokens[last + 1].kind == Token::Kind::Intersect))
            return std::nullopt;
        const int top = std::min(token.row, end.row), bottom = std::max(token.row, end.row);
        const int left = std::min(token.col, end.col), right = std::max(token.col, end.col);
        QString constant;
        if (last == i) {
            // Written into this formula: charged before it is made.
            const Cell& cell = sheet->cellAt(top, left);
            if (!m_budget.chargeWritten(constantLength(cell)))
                return std::nullopt;
            // A blank is "" where it is joined or compared with a text
            // (IF(x="","",x) stays empty), 0 elsewhere.
            constant = cell.content().isEmpty() && readAsText(tokens, i, last) ? QStringLiteral("\"\"")
                                                                              : constantOf(cell, false, false);
        } else {
            // The kept values cover some cells of the range: it is cut after
            // the last one kept (a whole column at its last kept row).
            int lastRow = top, lastCol = left;
            sheet->forEachStoredCellIn(top, left, bottom, right, [&](int r, int c, const Cell& cell) {
                if (!cell.content().isEmpty()) {
                    lastRow = std::max(lastRow, r);
                    lastCol = std::max(lastCol, c);
                }
            });
            if (ranges == Ranges::InPlace) {
                const std::optional<QString> array = arrayOf(*sheet, top, left, lastRow, lastCol, false);
                if (!array)
                    return std::nullopt;
                constant = *array;
            } else {
                const QString key = QString::number(quintptr(sheet)) + u'|' +
                                    QString::number(top) + u'|' + QString::number(left) + u'|' +
                                    QString::number(lastRow) + u'|' + QString::number(lastCol);
                auto known = m_byArea.constFind(key);
                if (known == m_byArea.cend()) {
                    std::optional<QString> array = arrayOf(*sheet, top, left, lastRow, lastCol, true);
                    if (!array)
                        return std::nullopt;
                    const auto q = ExternalBook::split(token.text);
                    QString sheetPart;
                    for (const QChar c : q->sheet)
                        sheetPart += c.isLetterOrNumber() ? c : QChar(u'_');
                    const QString stem = QStringLiteral("Link%1_%2_%3_%4")
                                             .arg(q->book)
                                             .arg(sheetPart, LumeraDocument::cellLabel(left, top),
                                                  LumeraDocument::cellLabel(lastCol, lastRow));
                    QString name = stem;
                    for (int n = 2; m_takenNames.contains(name.toCaseFolded()); ++n)
                        name = stem + u'_' + QString::number(n);
                    m_takenNames.insert(name.toCaseFolded());
                    known = m_byArea.insert(key, qsizetype(m_written.size()));
                    m_written.push_back({name, std::move(*array)});
                }
                constant = m_written[size_t(*known)].name;
            }
        }
        out += t.mid(copied, token.begin - copied);
        out += constant;
        copied = tokens[last].end;
        i = last;
    }
    if (copied == 0)
        return t.toString();
    out += t.mid(copied);
    return out;
}

std::optional<QString> OdsLinkValues::arrayOf(const Sheet& kept, int top, int left, int bottom, int right,
                                              bool fileForm) {
    // Each element is a cell the save makes, and its text text it holds
    // until the names are written: charged before the array is built.
    const qint64 elements = qint64(bottom - top + 1) * qint64(right - left + 1);
    if (!m_budget.chargeCells(elements))
        return std::nullopt;
    qint64 characters = 2 + elements;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            characters += constantLength(kept.cellAt(r, c));
    if (!(fileForm ? m_budget.chargeHeld(characters) : m_budget.chargeWritten(characters)))
        return std::nullopt;
    const QChar column = fileForm ? u';' : u',';
    const QChar row = fileForm ? u'|' : u';';
    QString array = QStringLiteral("{");
    array.reserve(characters);
    for (int r = top; r <= bottom; ++r) {
        for (int c = left; c <= right; ++c) {
            array += constantOf(kept.cellAt(r, c), true, fileForm);
            if (c < right)
                array += column;
        }
        if (r < bottom)
            array += row;
    }
    array += u'}';
    return array;
}

void OdsLinkValues::writeNames(QByteArray& out) const {
    for (const Written& w : m_written) {
        out += "<table:named-expression";
        OdsXml::appendAttribute(out, "table:name", w.name);
        OdsXml::appendAttribute(out, "table:base-cell-address", m_base);
        OdsXml::appendAttribute(out, "table:expression", QStringLiteral("of:=") + w.array);
        out += "/>";
    }
}

QStringList OdsLinkValues::unkeptNames(const LumeraDocument& document) {
    QStringList out;
    const QSet<QString> unkept = document.externalBooks.isEmpty() ? QSet<QString>() : unkeptNamesOf(document);
    for (const NamedRange& n : document.namedRanges)
        if (unkept.contains(n.name.toUpper()) || namesMissingSheet(n, document))
            out.append(n.name);
    return out;
}

bool OdsLinkValues::readsUnkept(const LumeraDocument& document) {
    if (document.externalBooks.isEmpty())
        return false;
    const QSet<QString> unkept = unkeptNamesOf(document);
    QHash<QString, bool> byText;
    for (const Sheet& sheet : document.sheets) {
        bool found = false;
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            if (found || !cell.hasFormula())
                return;
            const QString text = cell.formula();
            auto known = byText.constFind(text);
            if (known == byText.cend()) {
                bool reads = readsUnkeptSheet(text, document.externalBooks);
                if (!reads && !unkept.isEmpty())
                    for (const Token& token : FormulaTokenizer(text).tokenize())
                        reads = reads || (token.kind == Token::Kind::FunctionName && unkept.contains(token.text));
                known = byText.insert(text, reads);
            }
            found = *known;
        });
        if (found)
            return true;
    }
    return false;
}
