/*
 * Rewrites formulas that read other workbooks so that they read hidden tables of the kept values.
 * The constructor gives each kept sheet a table name; formula() first replaces names of other
 * workbooks with the cells they stand for, then renames each outside sheet to its table, and gives
 * none when something read has no kept values. nameFormula() and rangeNameFormula() build on it
 * for defined names, while the static functions answer the same question for a whole document
 * without building tables.
 */
#include "io/ods/OdsLinkValues.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "io/UniqueNameSet.h"

#include <algorithm>
#include <cmath>

namespace {

// A name of another workbook a formula reads ("[1]!Rate"), where it stands
// in the formula's text, and the cells it stands for there as a reference
// to that workbook's sheet ("[1]Sheet1!$B$1"); none when the file lists no
// such name or it names no cells of one sheet.
struct BookName {
    qsizetype begin = 0, end = 0;
    std::optional<QString> reference;
};

// Turns a name of the 1-based `book` into a reference: "=Sheet1!$B$1" in book 1 becomes
// "[1]Sheet1!$B$1", with the sheet part quoted where needed. Anything but one cell or one range on
// a single sheet gives none.
std::optional<QString> bookNameReference(int book, QStringView name, const QList<ExternalBook>& books) {
    if (book < 1 || book > books.size())
        return std::nullopt;
    const ExternalBook::Name* found = nullptr;
    // Names match whatever their case. The first match is kept unless a later one has a negative
    // sheet, which takes precedence over names tied to a sheet.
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
    // The search stops at the end of the first token and takes the last "!", so one inside a
    // quoted sheet name is not mistaken for the separator.
    const qsizetype bang = refersTo.mid(0, tokens[0].end).lastIndexOf(u'!');
    if (bang < 0)
        return std::nullopt;
    return FormulaAdjuster::quotedSheetName(ExternalBook::qualified(book, tokens[0].text)) +
           refersTo.mid(bang, tokens.back().end - bang).toString();
}

// Finds names such as "[1]!Rate" as five tokens in a row: bracket, number, bracket, "!" and name.
// The results are in text order and do not overlap, which the splicing in withBookNamesResolved()
// relies on.
QList<BookName> bookNames(QStringView formula, const QList<ExternalBook>& books) {
    QList<BookName> out;
    if (!formula.contains(QLatin1String("]!")))
        return out;
    const QList<Token> t = FormulaTokenizer(formula).tokenize();
    // The tokenizer has no kind for these marks and reports them as Invalid, so their text is
    // compared as well.
    const auto is = [&](qsizetype i, QStringView text) {
        return t[i].kind == Token::Kind::Invalid && formula.mid(t[i].begin, t[i].end - t[i].begin) == text;
    };
    for (qsizetype i = 0; i + 4 < t.size(); ++i) {
        if (!is(i, u"[") || t[i + 1].kind != Token::Kind::Number || !is(i + 2, u"]") || !is(i + 3, u"!") ||
            t[i + 4].kind != Token::Kind::FunctionName)
            continue;
        // The five tokens must touch; with a space between them it is not such a name. A "("
        // straight after makes it a function call, which is left alone too.
        bool joined = true;
        for (qsizetype k = i; k < i + 4; ++k)
            joined = joined && t[k].end == t[k + 1].begin;
        if (!joined || (t[i + 4].end < formula.size() && formula[t[i + 4].end] == u'('))
            continue;
        const double book = t[i + 1].number;
        const QStringView name = formula.mid(t[i + 4].begin, t[i + 4].end - t[i + 4].begin);
        // The number is checked before it is cast, so "[1.5]!Rate" or a book past the list is
        // still recorded, but without a reference, which makes the whole formula unresolvable.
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
        // Offsets refer to the original formula, so the text between names is copied from there
        // and not from the growing output.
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
    // Names are resolved first, so a kept name that points at an unkept sheet is caught here as
    // well.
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
        // A name with a formula is judged by that formula; otherwise only its sheet matters, and a
        // sheet of this workbook is never unkept.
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
    // Names with a formula are not examined, and those on another workbook's sheet are left to
    // unkeptNamesOf().
    if (n.formula || !n.sheetName || ExternalBook::split(*n.sheetName))
        return false;
    return std::none_of(document.sheets.cbegin(), document.sheets.cend(), [&](const Sheet& sheet) {
        return sheet.name.compare(*n.sheetName, Qt::CaseInsensitive) == 0;
    });
}

} // namespace

OdsLinkValues::OdsLinkValues(const LumeraDocument& document, const QStringList& tableNames)
    : m_books(document.externalBooks) {
    if (m_books.isEmpty())
        return;
    m_unkeptNames = unkeptNamesOf(document);
    // The workbook's own table names are claimed first, so that a sheet already called
    // "Link1_Rates" keeps its name and the hidden table gets another.
    UniqueNameSet taken;
    for (const QString& name : tableNames)
        taken.insert(name);
    for (qsizetype b = 0; b < m_books.size(); ++b) {
        for (const Sheet& sheet : m_books[b].sheets) {
            const QString qualified = ExternalBook::qualified(int(b + 1), sheet.name);
            // find() is compared by address, so both sides must come from m_books. A sheet that
            // find() does not return for its own name, such as a second one with the same name,
            // gets no table, since no reference could reach it.
            if (ExternalBook::find(m_books, qualified) != &sheet || m_tableOf.contains(qualified.toCaseFolded()))
                continue;
            QString stem = QStringLiteral("Link%1_").arg(b + 1);
            // Characters other than letters and digits become "_": "Q1 Rates" of the second book
            // gives "Link2_Q1_Rates". Two sheets can share a stem, in which case a number is
            // appended.
            for (const QChar c : sheet.name)
                stem += c.isLetterOrNumber() ? c : QChar(u'_');
            const QString name = taken.claim(stem, [&](int n) { return stem + u'_' + QString::number(n); });
            m_tableOf.insert(qualified.toCaseFolded(), name);
            Table table{name, sheet};
            table.values.name = name;
            table.values.isHidden = true;
            m_tables.push_back(std::move(table));
        }
    }
}

bool OdsLinkValues::readsUnkeptName(QStringView upperName) const {
    // "Sheet1!NAME": the name of a sheet.
    const qsizetype bang = upperName.lastIndexOf(u'!');
    // Expects upper case, as the set is stored so. The sheet prefix is dropped, so a name counts
    // as unkept if any name spelled like it is, whichever sheet it belongs to.
    return m_unkeptNames.contains((bang < 0 ? upperName : upperName.mid(bang + 1)).toString());
}

std::optional<QString> OdsLinkValues::formula(QStringView formula) const {
    // Even without a "[" the formula must be scanned when some names are unkept, as it may read
    // another workbook through one of them.
    if (m_books.isEmpty() || (!formula.contains(u'[') && m_unkeptNames.isEmpty()))
        return formula.toString();
    // "[1]!Rate" as the cells it names there ("[1]Sheet1!$B$1"), read as any other.
    const std::optional<QString> resolved = withBookNamesResolved(formula, m_books);
    if (!resolved)
        return std::nullopt;
    // The other workbooks' sheets read, each once, as their hidden tables.
    QStringList read;
    // The whole formula is checked before anything is renamed, so a formula is never returned with
    // only some of its sheets replaced.
    for (const Token& token : FormulaTokenizer(*resolved).tokenize()) {
        // A name of what nothing is kept of reads no value either.
        if (token.kind == Token::Kind::FunctionName && (token.end >= resolved->size() || (*resolved)[token.end] != u'(') &&
            readsUnkeptName(token.text))
            return std::nullopt;
        if (token.kind != Token::Kind::SheetCellRef)
            continue;
        for (const QString& sheet : {token.text, token.lastSheet}) {
            if (sheet.isEmpty() || !ExternalBook::split(sheet))
                continue;
            // A range across other workbooks' sheets has no kept table to read.
            if (!token.lastSheet.isEmpty() || !m_tableOf.contains(sheet.toCaseFolded()))
                return std::nullopt;
            // One rename covers each use of a sheet in the formula, so a sheet read twice, in
            // whatever case, is listed once.
            if (!read.contains(sheet, Qt::CaseInsensitive))
                read.append(sheet);
        }
    }
    QString out = *resolved;
    for (const QString& sheet : read) {
        if (const std::optional<QString> renamed = FormulaAdjuster(out).withSheetRenamed(sheet, m_tableOf.value(sheet.toCaseFolded())))
            out = *renamed;
    }
    return out;
}

QString OdsLinkValues::nameFormula(QStringView formula) const {
    return this->formula(formula).value_or(QStringLiteral("#REF!"));
}

QString OdsLinkValues::rangeNameFormula(const NamedRange& name) const {
    if (!name.sheetName || !ExternalBook::split(*name.sheetName))
        return QStringLiteral("#REF!");
    // Builds the range as formula text, so that it takes the same path as any other name: columns
    // 1 to 2 and rows 1 to 4 give "$B$2:$C$5" after the sheet, and a single cell has no colon
    // part.
    QString reference = FormulaAdjuster::quotedSheetName(*name.sheetName) + u'!' +
                        absoluteCell(name.startCol, name.startRow);
    if (name.endCol != name.startCol || name.endRow != name.startRow)
        reference += u':' + absoluteCell(name.endCol, name.endRow);
    return nameFormula(reference);
}

QStringList OdsLinkValues::unkeptNames(const LumeraDocument& document) {
    QStringList out;
    // Without other workbooks the set is empty, but names on a missing sheet are still reported.
    // The result keeps the document's order and spelling.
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
    // Results are kept by formula text across all sheets, so a formula repeated in many cells is
    // tokenized once.
    QHash<QString, bool> byText;
    for (const Sheet& sheet : document.sheets) {
        bool found = false;
        sheet.forEachStoredCell([&](int, int, const Cell& cell) {
            // After the first hit the remaining cells of the sheet return at once, and the outer
            // loop then stops.
            if (found || !cell.hasFormula())
                return;
            const QString text = cell.formula();
            auto known = byText.constFind(text);
            if (known == byText.cend()) {
                bool reads = readsUnkeptSheet(text, document.externalBooks);
                // A formula with no "[" of its own can still read an unkept sheet through a
                // defined name, so its names are looked up too.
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
