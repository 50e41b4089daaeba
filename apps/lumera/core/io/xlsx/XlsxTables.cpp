/*
 * Turns structured references in formulas into plain cell references, using the tables stored
 * beside the sheets. read() parses a sheet's table parts into Table records, and byName() gathers
 * such records under their lower-case names for resolve(). That function scans a formula once from
 * left to right and copies whatever is no table reference. A reference goes through bracketed(),
 * which finds where its specifier ends, items(), which splits it, and cellsOf(), which works out
 * rows and columns. No state is kept between calls, and a name absent from the map stays as text,
 * so the map must be complete before formulas are resolved.
 */
#include "io/xlsx/XlsxTables.h"

#include "formatkit/OOXMLArchive.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaAdjuster.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"

#include <algorithm>

namespace XlsxTables {

namespace {

// Collects one table part by depth: the root "table" is at 1 and its "tableColumn" entries at 3,
// so elements of those names at other depths are ignored.
class TableHandler : public XmlEventReader::Handler {
public:
    // Stays empty when the root is no table or lacks a readable area or a name; read() then
    // reports the part as damaged.
    std::optional<Table> table;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override {
        const std::string_view name = XlsxXml::localName(qname);
        // Counted before the early return below, so that endElement() always has a matching step
        // to undo.
        ++m_depth;
        if (m_depth == 1 && name == "table") {
            const auto area = XlsxRange::firstArea(XlsxXml::attributeText(a, "ref"));
            QString display = XlsxXml::attributeText(a, "displayName");
            if (display.isEmpty())
                display = XlsxXml::attributeText(a, "name");
            if (!area || display.isEmpty())
                return;
            Table t;
            t.name = display;
            // The corners are put in order here, because cellsOf() relies on top <= bottom and
            // left <= right.
            t.top = std::min(area->first.row, area->second.row);
            t.bottom = std::max(area->first.row, area->second.row);
            t.left = std::min(area->first.col, area->second.col);
            t.right = std::max(area->first.col, area->second.col);
            // An absent or unreadable count means one header row, and larger counts are cut to 1.
            // The totals row below works alike, but defaults to 0.
            t.headerRows = int(std::clamp<qint64>(XlsxXml::wholeNumber(a.valueOr("headerRowCount", "1")).value_or(1), 0, 1));
            t.totalsRows = int(std::clamp<qint64>(XlsxXml::wholeNumber(a.valueOr("totalsRowCount", "0")).value_or(0), 0, 1));
            table = t;
        } else if (m_depth == 3 && name == "tableColumn" && table) {
            table->columns.append(XlsxXml::attributeText(a, "name"));
        }
    }
    void endElement(std::string_view) override { --m_depth; }
    void text(std::string_view) override {}

private:
    int m_depth = 0;
};

bool identifierStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'\\';
}

// Digits and dots may continue a name but not start one. resolve() also applies this to the
// character before a position, to tell whether it is already inside a word.
bool identifierPart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'\\' || c == u'.';
}

// The text of a bracketed specifier from `at` (an opening bracket) to its
// closing bracket, which `end` is left after; "'" takes the next character
// as it is. None when it is never closed.
std::optional<QString> bracketed(const QString& f, qsizetype at, qsizetype& end) {
    // Counts nested brackets, so "[[#All],[Qty]]" yields "[#All],[Qty]" in one piece. Escapes stay
    // in the result, since items() must still tell an escaped bracket from a real one.
    int depth = 0;
    for (qsizetype i = at; i < f.size(); ++i) {
        const QChar c = f[i];
        if (c == u'\'') {
            ++i;
            continue;
        }
        if (c == u'[') {
            ++depth;
        } else if (c == u']' && --depth == 0) {
            end = i + 1;
            return f.mid(at + 1, i - at - 1);
        }
    }
    return std::nullopt;
}

// An item of a specifier as written, its escapes undone: a column's name
// (blanks kept: they are part of it) or, where an unescaped "#" starts it, a
// special item ("#This Row").
struct Item {
    QString first;
    QString last; // a column range's end, else empty
    bool special = false;
    // The name of the short "this row" form without brackets ("[@Qty]"),
    // which may be a column whose name starts with "@" written unescaped.
    bool afterAt = false;
};

QString unescaped(QStringView text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A quote at the very end has nothing to escape and is kept as a character.
        if (text[i] == u'\'' && i + 1 < text.size())
            ++i;
        out += text[i];
    }
    return out;
}

Item itemOf(QStringView written) {
    // The "#" is looked for before escapes are undone: "'#1" is therefore a column named "#1", not
    // a special item.
    return Item{unescaped(written), {}, written.startsWith(u'#')};
}

// The items of a specifier: "[#All],[Qty]" -> "#All", "Qty"; "[A]:[B]" -> "A:B"
// as one item of two names; a plain "Qty" or "#Data" -> that one item.
std::optional<QList<Item>> items(const QString& spec) {
    QList<Item> out;
    const QString trimmed = spec.trimmed();
    // An empty specifier gives an empty list, which cellsOf() takes as the data rows of all
    // columns; none is returned for malformed text alone.
    if (trimmed.isEmpty())
        return out;
    if (trimmed.startsWith(u'@')) { // this row, in the short form
        out.append({QStringLiteral("#This Row"), {}, true});
        const QString rest = trimmed.mid(1).trimmed();
        if (rest.isEmpty())
            return out;
        if (!rest.startsWith(u'[')) {
            Item name = itemOf(rest);
            name.afterAt = !name.special;
            return out << name;
        }
        // The bracketed form "@[A]:[B]" is read by the same code as a full specifier and joined to
        // the "#This Row" item added above.
        const auto more = items(rest);
        if (!more)
            return std::nullopt;
        return out + *more;
    }
    // Passes `spec` rather than `trimmed`, because blanks at the ends may belong to the column's
    // name.
    if (!trimmed.startsWith(u'['))
        return QList<Item>{itemOf(spec)};
    qsizetype i = 0;
    while (i < trimmed.size()) {
        while (i < trimmed.size() && (trimmed[i] == u',' || trimmed[i].isSpace()))
            ++i;
        if (i >= trimmed.size())
            break;
        if (trimmed[i] != u'[')
            return std::nullopt;
        qsizetype end = 0;
        const auto first = bracketed(trimmed, i, end);
        if (!first)
            return std::nullopt;
        Item item = itemOf(*first);
        i = end;
        while (i < trimmed.size() && trimmed[i].isSpace())
            ++i;
        if (i < trimmed.size() && trimmed[i] == u':') {
            ++i;
            while (i < trimmed.size() && trimmed[i].isSpace())
                ++i;
            if (i >= trimmed.size() || trimmed[i] != u'[')
                return std::nullopt;
            const auto last = bracketed(trimmed, i, end);
            if (!last)
                return std::nullopt;
            item.last = unescaped(*last);
            // Both ends of a range are column names, even if the first starts with "#".
            item.special = false;
            i = end;
        }
        out.append(item);
    }
    return out;
}

// The cells a specifier means in `t`, as a formula in `row` of `sheetName`
// writes them; #REF! when it means none.
QString cellsOf(const Table& t, const QList<Item>& list, const QString& sheetName, int row) {
    const QString ref = QStringLiteral("#REF!");
    // The first and last data rows: a table over rows 0 to 4 with a header and a totals row has
    // data in rows 1 to 3.
    const int dataTop = t.top + t.headerRows;
    const int dataBottom = t.bottom - t.totalsRows;
    int top = -1, bottom = -1;
    bool thisRow = false;
    int left = t.left, right = t.right;
    bool columnsGiven = false;
    // Widens the chosen rows to take in `from` to `to`, so "[#Headers],[#Data]" in the table above
    // gives 0 to 3. An empty span fails, as with a table that has no data rows.
    const auto rows = [&](int from, int to) {
        if (from > to)
            return false;
        top = top < 0 ? from : std::min(top, from);
        bottom = std::max(bottom, to);
        return true;
    };
    for (const Item& item : list) {
        if (item.special && item.last.isEmpty()) {
            const QString special = item.first.toLower().simplified();
            bool ok = true;
            if (special == u"#all")
                ok = rows(t.top, t.bottom);
            else if (special == u"#data")
                ok = rows(dataTop, dataBottom);
            else if (special == u"#headers")
                ok = t.headerRows > 0 && rows(t.top, t.top);
            else if (special == u"#totals")
                ok = t.totalsRows > 0 && rows(t.bottom, t.bottom);
            else if (special == u"#this row")
                thisRow = true;
            else
                ok = false;
            if (!ok)
                return ref;
            continue;
        }
        // A name as written, blanks and all; else one that differs from
        // it in blanks at either end only.
        const auto index = [&](const QString& name) {
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                if (t.columns[c].compare(name, Qt::CaseInsensitive) == 0)
                    return int(c);
            for (qsizetype c = 0; c < t.columns.size(); ++c)
                if (t.columns[c].trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                    return int(c);
            return -1;
        };
        int a = index(item.first);
        // "[@Qty]" over a table with no column Qty but one named "@Qty":
        // that whole column, as the name reads written out.
        if (a < 0 && item.afterAt && (a = index(u'@' + item.first)) >= 0)
            thisRow = false;
        // A single column is treated as a range that starts and ends with itself.
        const int b = item.last.isEmpty() ? a : index(item.last);
        if (a < 0 || b < 0 || columnsGiven)
            return ref; // an unknown column, or columns given twice
        columnsGiven = true;
        // Ordering the two ends makes "[C]:[A]" mean the same columns as "[A]:[C]".
        left = t.left + std::min(a, b);
        right = t.left + std::max(a, b);
        // The column list and the table's area are read separately, so a listed column can lie
        // beyond the area's right edge and have no cells.
        if (right > t.right)
            return ref;
    }
    QString out = t.sheetName.compare(sheetName, Qt::CaseInsensitive) == 0
                      ? QString()
                      : FormulaAdjuster::quotedSheetName(t.sheetName) + QStringLiteral("!");
    if (thisRow) {
        if (top >= 0)
            return ref; // a row and an area at once
        // The column is absolute and the row relative: column 1 in row 3, both zero-based, is
        // written "$B4".
        out += QStringLiteral("$") + XlsxRange::cell(left, row);
        if (left != right)
            out += QStringLiteral(":$") + XlsxRange::cell(right, row);
        return out;
    }
    // Without a row item, as in "Table1[Qty]", the data rows are meant.
    if (top < 0 && !rows(dataTop, dataBottom))
        return ref;
    out += XlsxRange::absoluteCell(left, top);
    if (left != right || top != bottom)
        out += QStringLiteral(":") + XlsxRange::absoluteCell(right, bottom);
    return out;
}

} // namespace

QList<Table> read(const OOXMLArchive& archive, const QString& sheetPath, const QString& sheetName,
                  NotKept& notKept) {
    QList<Table> tables;
    for (const auto& rel : archive.relationshipsOf(sheetPath)) {
        // The suffix fits both the transitional and the strict form of OOXML, whose relationship
        // types differ in what precedes it.
        if (rel.isExternal || !rel.type.endsWith(QLatin1String("/table")))
            continue;
        const auto path = OOXMLArchive::resolveTarget(sheetPath, rel);
        if (!path)
            continue;
        const QString held = QStringLiteral("a table of sheet “%1”").arg(sheetName);
        const auto bytes = archive.readPart(*path);
        if (!bytes) {
            if (bytes.error().kind == FormatKitError::Kind::FileNotFoundInArchive)
                notKept.addMissing(*path, held);
            else
                notKept.addDamaged(*path, held);
            // A part that fails is skipped by itself; the sheet's other tables are still read.
            continue;
        }
        TableHandler handler;
        XmlEventReader reader(handler);
        if (!reader.parse(bytes.value()) || !handler.table) {
            notKept.addDamaged(*path, held);
            continue;
        }
        // The sheet is known from the caller, not from the part, and resolve() needs it to find a
        // formula's own table and to decide on a sheet prefix.
        handler.table->sheetName = sheetName;
        tables.append(*handler.table);
    }
    return tables;
}

ByName byName(const QList<Table>& tables) {
    ByName out;
    // The check matters because QHash::insert() would replace the earlier table of the same name.
    for (const Table& t : tables)
        if (!out.contains(t.name.toLower()))
            out.insert(t.name.toLower(), t);
    return out;
}

// Example: with Table1 over A1:C5, a header row, no totals row and Qty as second column,
// "SUM(Table1[Qty])" on the same sheet becomes "SUM($B$2:$B$5)".
std::optional<QString> resolve(const QString& formula, const ByName& tables, const QString& sheetName, int row,
                               int col) {
    if (tables.isEmpty())
        return std::nullopt;
    // The table the formula stands in, which a specifier without a table's
    // name ("[Qty]", as a Totals row writes it) means.
    const Table* own = nullptr;
    for (const Table& t : tables)
        if (!own && col >= 0 && t.sheetName.compare(sheetName, Qt::CaseInsensitive) == 0 && row >= t.top &&
            row <= t.bottom && col >= t.left && col <= t.right)
            own = &t;
    QString out;
    bool changed = false;
    qsizetype i = 0;
    while (i < formula.size()) {
        const QChar c = formula[i];
        // Texts and quoted sheet names are passed over whole.
        if (c == u'"' || c == u'\'') {
            qsizetype end = i + 1;
            while (end < formula.size()) {
                if (formula[end] == c) {
                    // A doubled quote stands for the character itself and does not end the text.
                    if (end + 1 < formula.size() && formula[end + 1] == c) {
                        end += 2;
                        continue;
                    }
                    break;
                }
                ++end;
            }
            // With no closing quote, `end` is the formula's size: mid() then stops at the end of
            // the text and the loop finishes.
            out += QStringView(formula).mid(i, end + 1 - i);
            i = end + 1;
            continue;
        }
        // A bracket right after a name belongs to that name. In "Other[Qty]", where Other is no
        // known table, it must not be read as a column of the formula's own table.
        if (c == u'[' && own && (i == 0 || (!identifierPart(formula[i - 1]) && formula[i - 1] != u']'))) {
            qsizetype after = i;
            const auto spec = bracketed(formula, i, after);
            // Not another workbook's sheet ("[1]Rates!A1").
            const bool book = after < formula.size() && (identifierPart(formula[after]) || formula[after] == u'!');
            const auto parsed = spec && !book ? items(*spec) : std::nullopt;
            const QString cells = parsed ? cellsOf(*own, *parsed, sheetName, row) : QString();
            // A bare specifier that means no cells is left as written, whereas a reference that
            // names its table becomes #REF! below.
            if (parsed && cells != u"#REF!") {
                out += cells;
                changed = true;
                i = after;
                continue;
            }
        }
        // Names start at a word's beginning and not after "!". In "Sheet1!Table1" the "T" is
        // copied, and each later letter then counts as inside a word, so the whole name passes
        // through.
        if (!identifierStart(c) || (i > 0 && (identifierPart(formula[i - 1]) || formula[i - 1] == u'!'))) {
            out += c;
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < formula.size() && identifierPart(formula[end]))
            ++end;
        const QString name = formula.mid(i, end - i);
        const auto table = tables.constFind(name.toLower());
        // Before "(" the name is a function's and before "!" a sheet's, even when a table shares
        // it.
        if (table == tables.cend() || (end < formula.size() && (formula[end] == u'(' || formula[end] == u'!'))) {
            out += name;
            i = end;
            continue;
        }
        // A name without brackets leaves the list empty, so "SUM(Table1)" sums the table's data
        // rows.
        QList<Item> list;
        qsizetype after = end;
        if (end < formula.size() && formula[end] == u'[') {
            const auto spec = bracketed(formula, end, after);
            const auto parsed = spec ? items(*spec) : std::nullopt;
            if (!parsed) {
                // The scan resumes at the bracket, which the test for bare specifiers refuses
                // because a name stands before it.
                out += name;
                i = end;
                continue;
            }
            list = *parsed;
        }
        out += cellsOf(*table, list, sheetName, row);
        changed = true;
        i = after;
    }
    return changed ? std::optional(out) : std::nullopt;
}

} // namespace XlsxTables
