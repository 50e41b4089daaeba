/*
 * Generates large benchmark workbooks as XLSX or ODS packages and checks the CSV a converter makes
 * of them. Cell contents are computed from the row number alone, apart from the running total,
 * which is handed from one row to the next, so writers and checkers arrive at the same figures
 * without storing rows. The writers wrap that row logic in producers, functions that append a
 * piece to a buffer and return true until the last piece, and pass them as parts to
 * StreamedPackage::write. A checker must be given the row count, and for the descriptions the
 * Texts value, that the writer was given.
 */
#pragma once

#include "StreamedPackage.h"

#include "formatkit/NumberText.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <charconv>
#include <cmath>
#include <memory>
#include <vector>

// The ledger workbook of the whole-process benchmarks, as an XLSX or ODS
// package written piece by piece (a million rows never sit in memory):
//
// Sheet "Data", a header row and `rows` rows of nine columns: A an id (1..),
// B a name (one of 1,000 shared texts), C a quantity, D a price, E = C*D,
// F a running total down the sheet, G on every 50th row an exact VLOOKUP of
// an id over the whole table (giving that row's amount) and an IF band
// ("high"/"low") on the others, H a category (one of 20 texts), I a rate.
// Sheet "Summary": SUM, SUMIF, AVERAGE and COUNTIF over whole columns of Data.
// Every formula carries a cached result, as spreadsheet programs save them:
// the right one, or with Cached::Wrong a wrong one (0, "stale"), so that only
// a recalculation gives the right figures.
namespace LedgerWorkbook {

// Wrong changes only what formula cells have cached. Typed inputs such as quantity, price and rate
// keep their real values, so a recalculation still has the right figures to start from.
enum class Cached { Right, Wrong };

// One data row with its expected results. The writers turn it into cells and csvMismatch compares
// against it, so a change to how it is filled moves both together.
struct Row {
    qint64 id = 0;
    int r = 0; // the sheet row, 1-based
    // The running total includes this row's own amount.
    double qty = 0, price = 0, amount = 0, running = 0, rate = 0;
    // Indexes, not texts: name is 0 to 999 for "Item n", category 0 to 19 for "Catn". The XLSX
    // writer adds the offset of each group in the shared strings to them.
    int name = 0, category = 0;
    // Zero can mean "no lookup" because ids start at 1.
    qint64 lookupKey = 0; // the id the lookup finds, on every 50th row; else 0
    double lookupValue = 0;
};

// The expected results of the four Summary formulas. The sum of prices is kept rather than the
// average, so whoever needs the average divides it by the row count.
struct Figures {
    double total = 0, cat3 = 0, priceSum = 0;
    qint64 high = 0;
};

// Takes the sheet row, not the id, and must stay equal to quantity times price in rowAt, since the
// expected lookup results come from here. Row 2 gives 14 * 2.25 = 31.5.
inline double amountOf(qint64 r) {
    return double((r * 7) % 100) * (double(r % 50) + 0.25);
}

// Index i is 0-based, so i = 0 is id 1 on sheet row 2, under the header. The running argument is
// the total before this row, so callers go through the rows in order and pass back the total they
// got from the last one. rows must be above zero, as the lookup key is taken modulo it.
inline Row rowAt(qint64 i, qint64 rows, double running) {
    Row row;
    row.id = i + 1;
    row.r = int(i + 2);
    row.qty = double((row.r * 7) % 100);
    // Prices end in .25 and quantities are whole, so amounts are multiples of a quarter, which a
    // double holds exactly. The totals therefore gather no rounding error at these sizes, whatever
    // order an engine adds them in.
    row.price = double(row.r % 50) + 0.25;
    row.amount = row.qty * row.price;
    row.running = running + row.amount;
    row.rate = double(row.r % 10) * 0.01;
    row.name = row.r % 1000;
    row.category = row.r % 20;
    if (row.r % 50 == 0) {
        // The modulo and the + 1 keep the key within 1 to rows, so the exact lookup finds an id
        // that exists. With 1,000 rows, sheet row 50 has i = 48: 48 * 7919 = 380112, which leaves
        // 112, so the key is 113. Id 113 sits on row 114, whose amount is 98 * 14.25 = 1396.5.
        row.lookupKey = (i * 7919) % rows + 1;
        row.lookupValue = amountOf(row.lookupKey + 1); // the id's row is id + 1
    }
    return row;
}

// Latin-1 is enough for the digits, sign, point and exponent of a number, and gives the bytes the
// XML is built from.
inline QByteArray num(double v) {
    return NumberText::format(v).toLatin1();
}

// Walks the whole ledger once without keeping it, so a writer that calls this computes its rows
// twice: here for the Summary's cached results, then again while streaming the sheet.
inline Figures figures(qint64 rows) {
    Figures f;
    double running = 0;
    for (qint64 i = 0; i < rows; ++i) {
        const Row row = rowAt(i, rows, running);
        running = row.running;
        f.total += row.amount;
        // Category 3 is written as "Cat3", the text the SUMIF criterion names.
        if (row.category == 3)
            f.cat3 += row.amount;
        f.priceSum += row.price;
        // Lookup rows are left out because their G cell holds a number, not a band, and COUNTIF
        // looks for the text "high". The comparison is strict, as in the sheet's IF: an amount of
        // exactly 1000 is "low".
        if (row.lookupKey == 0 && row.amount > 1000)
            ++f.high;
    }
    return f;
}

// Field `index` of a CSV line without quotes (no field holds a comma).
inline QByteArray csvField(const QByteArray& line, int index) {
    // An index past the last field yields an empty array rather than failing, so a short or
    // missing line shows up as a mismatch in the caller. Trimming also takes the line break off
    // the last field.
    QByteArray f = line.split(',').value(index).trimmed();
    // The size check keeps a field that is a single quote mark from counting as both the opening
    // and the closing one.
    if (f.size() >= 2 && f.startsWith('"') && f.endsWith('"'))
        f = f.mid(1, f.size() - 2);
    return f;
}

// Whether a CSV field reads as `expected`, to nine significant digits.
inline bool csvSameNumber(const QByteArray& text, double expected) {
    double v = 0;
    // from_chars ignores the locale and reports where it stopped. Requiring the stop to be at the
    // end rejects text with a numeric start, such as "12abc", and an empty field fails with an
    // error code.
    const auto [end, error] = std::from_chars(text.constData(), text.constData() + text.size(), v);
    // The tolerance is relative from 1 upwards and a flat 1e-9 below it, so an expected 0 can
    // still be met. For 2,000,000 a difference of up to 0.002 passes. A field reading "nan" parses
    // but fails this comparison.
    return error == std::errc() && end == text.constData() + text.size() &&
           std::abs(v - expected) <= 1e-9 * std::max(1.0, std::abs(expected));
}

// Why the CSV a converter made of the ledger's first sheet is not the
// recalculated sheet (empty when it is): every row's amount, running total and
// lookup or band, numbers to nine significant digits, fields quoted or not.
inline QString csvMismatch(const QString& path, qint64 rows) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no CSV was written");
    // The header's text is not compared; the line is read only to bring the file to sheet row 2.
    file.readLine(); // the header
    double running = 0;
    for (qint64 i = 0; i < rows; ++i) {
        const QByteArray line = file.readLine();
        // readLine keeps the line break, so a blank row is not empty here; an empty result means
        // the file has ended or could not be read further.
        if (line.isEmpty())
            return QStringLiteral("the CSV ends at row %1 of %2").arg(i + 1).arg(rows + 1);
        const Row row = rowAt(i, rows, running);
        running = row.running;
        // Columns count from 0: field 4 is E (amount), 5 is F (running total) and 6 is G (lookup
        // or band).
        const QByteArray g = csvField(line, 6);
        // A lookup row is compared as a number, a band row as exact text, matching the type of
        // result each formula gives.
        const bool lookupRight = row.lookupKey != 0 ? csvSameNumber(g, row.lookupValue)
                                                    : g == (row.amount > 1000 ? "high" : "low");
        // The amount alone would not always expose a stale sheet: on row 100 the quantity is 700 %
        // 100 = 0, so the amount really is 0, the same as the wrong cached value. The running
        // total is above zero from row 2 on and catches it.
        if (!csvSameNumber(csvField(line, 4), row.amount) || !csvSameNumber(csvField(line, 5), row.running) ||
            !lookupRight)
            return QStringLiteral("row %1 reads %2").arg(row.r).arg(QString::fromUtf8(line.trimmed()));
    }
    return {};
}

// Rows produced a block at a time by `emit(row)` after `header()`.
inline std::function<bool(QByteArray&)> rowProducer(qint64 rows, std::function<void(QByteArray&)> header,
                                                    std::function<void(QByteArray&, const Row&)> emitRow,
                                                    std::function<void(QByteArray&)> footer) {
    // next is -1 until the header is out, then the 0-based index of the next row to emit. running
    // has to outlive a call because the total continues across blocks.
    struct State {
        qint64 next = -1;
        double running = 0;
    };
    // Shared rather than captured by value, since a std::function may be copied: all copies then
    // advance one position. It also means a producer runs through once; a second pass needs a new
    // one from rowProducer.
    auto state = std::make_shared<State>();
    return [=](QByteArray& out) {
        if (state->next == -1) {
            header(out);
            state->next = 0;
            return true;
        }
        // Blocks of 2,000 rows bound what one call adds to the buffer. With 4,500 rows the calls
        // give the header, then 2,000, 2,000 and 500 rows, the footer going out with those last
        // 500.
        const qint64 end = std::min<qint64>(rows, state->next + 2000);
        for (; state->next < end; ++state->next) {
            const Row row = rowAt(state->next, rows, state->running);
            state->running = row.running;
            emitRow(out, row);
        }
        if (state->next < rows)
            return true;
        // The footer shares a call with the last rows, so false means "this was the final piece",
        // not "nothing was added". With no rows at all, the second call writes just the footer.
        footer(out);
        return false;
    };
}

// An XLSX package of the given worksheets (name, producer of its part), with
// a shared-strings part when `sharedStrings` is not empty.
// `extra` parts (drawings, charts, relationships of sheets) follow the sheets.
// With the shared strings produced piece by piece (`sharedStrings` may be empty: none).
inline bool writeXlsxPackageWith(const QString& path,
                                 const QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>>& sheets,
                                 const std::function<bool(QByteArray&)>& sharedStrings,
                                 const QList<StreamedPackage::Part>& extra = {}) {
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray worksheetType = "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
    // The three texts begun here grow as the sheets are added and get their closing tags only when
    // they become parts, so anything that registers a part has to come before that.
    QByteArray types = decl + "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                              "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                              "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                              "<Override PartName=\"/xl/workbook.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    QByteArray workbook = decl + "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheets>";
    QByteArray rels = decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<StreamedPackage::Part> parts;
    // One number ties a sheet together: its part name, its sheetId and the relationship id the
    // workbook entry points to. Names go into the attribute as they are, so they must already be
    // valid XML text.
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        types += "<Override PartName=\"/xl/worksheets/sheet" + n + ".xml\" ContentType=\"" + worksheetType + "\"/>";
        workbook += "<sheet name=\"" + sheets[i].first + "\" sheetId=\"" + n + "\" r:id=\"rId" + n + "\"/>";
        rels += "<Relationship Id=\"rId" + n + "\" Type=\"" + rel + "/worksheet\" Target=\"worksheets/sheet" + n + ".xml\"/>";
        parts.append({"xl/worksheets/sheet" + n + ".xml", sheets[i].second});
    }
    // An empty function means no shared strings: no part, no content type and no relationship. The
    // id "rIdS" cannot clash with the sheets' numbered ids.
    if (sharedStrings) {
        types += "<Override PartName=\"/xl/sharedStrings.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
        rels += "<Relationship Id=\"rIdS\" Type=\"" + rel + "/sharedStrings\" Target=\"sharedStrings.xml\"/>";
        parts.prepend({"xl/sharedStrings.xml", sharedStrings});
    }
    // Each prepend puts its part ahead of the earlier ones, so the package order is the reverse of
    // these statements: content types, root relationships, workbook, workbook relationships,
    // shared strings if there are some, then the sheets. A reader going front to back thus meets
    // the shared strings before the cells that refer to them.
    parts.prepend({"xl/_rels/workbook.xml.rels", StreamedPackage::text(rels + "</Relationships>")});
    parts.prepend({"xl/workbook.xml", StreamedPackage::text(workbook + "</sheets></workbook>")});
    parts.prepend({"_rels/.rels",
                   StreamedPackage::text(decl + "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                                "<Relationship Id=\"rId1\" Type=\"" + rel +
                                         "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")});
    parts.prepend({"[Content_Types].xml", StreamedPackage::text(types + "</Types>")});
    // No Override is written for these parts, so their content type comes from the two Default
    // entries, by the extension rels or xml.
    parts.append(extra);
    return StreamedPackage::write(path, parts);
}

// Takes the shared strings as finished bytes and wraps them in a producer. Empty bytes become an
// empty std::function, which is how writeXlsxPackageWith tells that there is no such part.
inline bool writeXlsxPackage(const QString& path,
                             const QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>>& sheets,
                             const QByteArray& sharedStrings = {},
                             const QList<StreamedPackage::Part>& extra = {}) {
    return writeXlsxPackageWith(path, sheets,
                                sharedStrings.isEmpty() ? std::function<bool(QByteArray&)>()
                                                        : StreamedPackage::text(sharedStrings),
                                extra);
}

// The Data sheet is streamed, while the shared strings and the Summary are small enough to build
// whole beforehand. The average divides by the row count, so there should be at least one row.
inline bool writeXlsx(const QString& path, qint64 rows, Cached cached = Cached::Right) {
    const bool wrong = cached == Cached::Wrong;
    // Cached results of formulas go through value or word, which swap in the wrong ones on
    // request. Inputs call num directly and stay right.
    const auto value = [wrong](double v) { return wrong ? QByteArray("0") : num(v); };
    const auto word = [wrong](const char* w) { return wrong ? QByteArray("stale") : QByteArray(w); };
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray last = QByteArray::number(rows + 1);
    // Shared strings: 9 headers, 4 summary labels, "high", "low", 1,000 names, 20 categories.
    QByteArray sst = decl + "<sst xmlns=\"" + main + "\">";
    // The order fixes the item numbers: 0 to 8 are the headers in column order, 9 to 12 the
    // Summary's labels. The band words are not in this table, because G holds them as the
    // formula's own text result.
    const char* fixed[] = {"Id",     "Name",     "Qty",  "Price",      "Amount",        "Running",
                           "Lookup", "Category", "Rate", "Total",      "Cat3 total",    "Average price",
                           "High count"};
    for (const char* s : fixed)
        sst += QByteArray("<si><t>") + s + "</t></si>";
    // Names take items 13 to 1012 and categories 1013 to 1032. Another fixed text would shift
    // both, so kNames has to match the length of the list above.
    constexpr int kNames = 13, kCategories = kNames + 1000;
    for (int i = 0; i < 1000; ++i)
        sst += "<si><t>Item " + QByteArray::number(i) + "</t></si>";
    for (int i = 0; i < 20; ++i)
        sst += "<si><t>Cat" + QByteArray::number(i) + "</t></si>";
    sst += "</sst>";

    const auto header = [=](QByteArray& x) {
        x += decl + "<worksheet xmlns=\"" + main + "\" xmlns:r=\"" + rel + "\"><sheetData><row r=\"1\">";
        // The column number doubles as the shared string's item number, which holds because the
        // headers come first in the table.
        for (int c = 0; c < 9; ++c)
            x += "<c r=\"" + QByteArray(1, char('A' + c)) + "1\" t=\"s\"><v>" + QByteArray::number(c) + "</v></c>";
        x += "</row>";
    };
    const auto emitRow = [=](QByteArray& x, const Row& row) {
        const QByteArray rs = QByteArray::number(row.r);
        x += "<row r=\"" + rs + "\"><c r=\"A" + rs + "\"><v>" + QByteArray::number(row.id) + "</v></c><c r=\"B" + rs +
             "\" t=\"s\"><v>" + QByteArray::number(kNames + row.name) + "</v></c><c r=\"C" + rs + "\"><v>" +
             num(row.qty) + "</v></c><c r=\"D" + rs + "\"><v>" + num(row.price) + "</v></c><c r=\"E" + rs + "\">";
        // Row 2 carries the formula and the range it covers; the later rows only name group 0, and
        // a reader shifts C2*D2 down to their row. This keeps a million rows from repeating the
        // text.
        x += row.r == 2 ? "<f t=\"shared\" ref=\"E2:E" + last + "\" si=\"0\">C2*D2</f>"
                        : QByteArray("<f t=\"shared\" si=\"0\"/>");
        x += "<v>" + value(row.amount) + "</v></c><c r=\"F" + rs + "\">";
        // Row 2 starts the total with its own amount, since the cell above it is the header. The
        // shared group therefore begins on row 3 with F2+E3, which row 4 reads as F3+E4.
        x += row.r == 2   ? QByteArray("<f>E2</f>")
             : row.r == 3 ? "<f t=\"shared\" ref=\"F3:F" + last + "\" si=\"1\">F2+E3</f>"
                          : QByteArray("<f t=\"shared\" si=\"1\"/>");
        x += "<v>" + value(row.running) + "</v></c>";
        // The table range is absolute and covers the data rows; its fifth column is E, the amount.
        // FALSE asks for an exact match.
        if (row.lookupKey != 0)
            x += "<c r=\"G" + rs + "\"><f>VLOOKUP(" + QByteArray::number(row.lookupKey) + ",$A$2:$F$" + last +
                 ",5,FALSE)</f><v>" + value(row.lookupValue) + "</v></c>";
        else
            x += "<c r=\"G" + rs + "\" t=\"str\"><f>IF(E" + rs + "&gt;1000,\"high\",\"low\")</f><v>" +
                 word(row.amount > 1000 ? "high" : "low") + "</v></c>";
        // Category and rate are inputs, so they are written right even when the cached results are
        // wrong.
        x += "<c r=\"H" + rs + "\" t=\"s\"><v>" + QByteArray::number(kCategories + row.category) + "</v></c><c r=\"I" +
             rs + "\"><v>" + num(row.rate) + "</v></c></row>";
    };
    const auto footer = [](QByteArray& x) { x += "</sheetData></worksheet>"; };

    const Figures f = figures(rows);
    QByteArray summary = decl + "<worksheet xmlns=\"" + main + "\"><sheetData>";
    // Whole-column references take in the header row too, but it is text, so SUM and AVERAGE pass
    // over it and the average's divisor is the number of data rows.
    const std::pair<const char*, QByteArray> lines[] = {
        {"SUM(Data!E:E)", num(f.total)},
        {"SUMIF(Data!H:H,\"Cat3\",Data!E:E)", num(f.cat3)},
        {"AVERAGE(Data!D:D)", num(f.priceSum / double(rows))},
        {"COUNTIF(Data!G:G,\"high\")", QByteArray::number(f.high)},
    };
    for (int i = 0; i < 4; ++i) {
        const QByteArray rs = QByteArray::number(i + 1);
        // Labels are items 9 to 12 of the shared strings, right after the nine headers.
        summary += "<row r=\"" + rs + "\"><c r=\"A" + rs + "\" t=\"s\"><v>" + QByteArray::number(9 + i) +
                   "</v></c><c r=\"B" + rs + "\"><f>" + QByteArray(lines[i].first).replace("\"", "&quot;") +
                   "</f><v>" + (wrong ? QByteArray("0") : lines[i].second) + "</v></c></row>";
    }
    summary += "</sheetData></worksheet>";

    return writeXlsxPackage(path,
                            {{"Data", rowProducer(rows, header, emitRow, footer)},
                             {"Summary", StreamedPackage::text(summary)}},
                            sst);
}

// The ODS form, written the way office suites write it: typed values with
// their displayed text in a paragraph, formulas in the OpenFormula syntax.
inline bool writeOds(const QString& path, qint64 rows, Cached cached = Cached::Right) {
    const bool wrong = cached == Cached::Wrong;
    const auto value = [wrong](double v) { return wrong ? QByteArray("0") : num(v); };
    const auto word = [wrong](const char* w) { return wrong ? QByteArray("stale") : QByteArray(w); };
    const QByteArray last = QByteArray::number(rows + 1);
    // The value appears twice, as the typed attribute and as the displayed paragraph, and both get
    // the wrong figure when one is asked for.
    const auto number = [](QByteArray& x, const QByteArray& v, const QByteArray& formula = {}) {
        x += "<table:table-cell";
        if (!formula.isEmpty())
            x += " table:formula=\"" + formula + "\"";
        x += " office:value-type=\"float\" office:value=\"" + v + "\" calcext:value-type=\"float\"><text:p>" + v +
             "</text:p></table:table-cell>";
    };
    // With a formula the text result is also given as office:string-value. Neither the text nor
    // the formula is escaped here, so callers pass them ready for XML.
    const auto string = [](QByteArray& x, const QByteArray& s, const QByteArray& formula = {}) {
        x += "<table:table-cell";
        if (!formula.isEmpty())
            x += " table:formula=\"" + formula + "\" office:string-value=\"" + s + "\"";
        x += " office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + s + "</text:p></table:table-cell>";
    };
    const auto header = [=](QByteArray& x) {
        x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content "
             "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
             "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
             "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
             "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
             "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
             "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
             "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\" "
             "office:version=\"1.3\"><office:automatic-styles>"
             "<style:style style:name=\"co1\" style:family=\"table-column\"><style:table-column-properties "
             "fo:break-before=\"auto\" style:column-width=\"2.258cm\"/></style:style>"
             "<style:style style:name=\"ro1\" style:family=\"table-row\"><style:table-row-properties "
             "style:row-height=\"0.452cm\" fo:break-before=\"auto\" style:use-optimal-row-height=\"true\"/></style:style>"
             "<style:style style:name=\"ta1\" style:family=\"table\" style:master-page-name=\"Default\">"
             "<style:table-properties table:display=\"true\" style:writing-mode=\"lr-tb\"/></style:style>"
             "</office:automatic-styles><office:body><office:spreadsheet>"
             "<table:table table:name=\"Data\" table:style-name=\"ta1\">"
             "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"9\" "
             "table:default-cell-style-name=\"Default\"/><table:table-row table:style-name=\"ro1\">";
        // The header names are plain strings in the same order as the cells emitRow writes.
        for (const char* h : {"Id", "Name", "Qty", "Price", "Amount", "Running", "Lookup", "Category", "Rate"})
            x += QByteArray("<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>") + h +
                 "</text:p></table:table-cell>";
        x += "</table:table-row>";
    };
    const auto emitRow = [=](QByteArray& x, const Row& row) {
        const QByteArray rs = QByteArray::number(row.r);
        x += "<table:table-row table:style-name=\"ro1\">";
        number(x, QByteArray::number(row.id));
        string(x, "Item " + QByteArray::number(row.name));
        number(x, num(row.qty));
        number(x, num(row.price));
        number(x, value(row.amount), "of:=[.C" + rs + "]*[.D" + rs + "]");
        // The formula is spelled out on each row, with the row above worked out by hand: row 4
        // gets [.F3]+[.E4]. Row 2 has no total above it and takes its amount alone.
        number(x, value(row.running),
               row.r == 2 ? QByteArray("of:=[.E2]") : "of:=[.F" + QByteArray::number(row.r - 1) + "]+[.E" + rs + "]");
        // OpenFormula separates arguments with semicolons, and the final 0 asks for an exact
        // match, as FALSE does in the XLSX form.
        if (row.lookupKey != 0)
            number(x, value(row.lookupValue),
                   "of:=VLOOKUP(" + QByteArray::number(row.lookupKey) + ";[.$A$2:.$F$" + last + "];5;0)");
        else
            string(x, word(row.amount > 1000 ? "high" : "low"),
                   "of:=IF([.E" + rs + "]&gt;1000;&quot;high&quot;;&quot;low&quot;)");
        string(x, "Cat" + QByteArray::number(row.category));
        number(x, num(row.rate));
        x += "</table:table-row>";
    };
    const Figures f = figures(rows);
    // An ODS keeps its sheets in one content.xml, so the footer closes the Data table and then
    // writes the whole Summary before closing the document.
    const auto footer = [=](QByteArray& x) {
        x += "</table:table><table:table table:name=\"Summary\" table:style-name=\"ta1\">"
             "<table:table-column table:style-name=\"co1\" table:number-columns-repeated=\"2\" "
             "table:default-cell-style-name=\"Default\"/>";
        // The formulas sit inside an attribute, so their quotes have to be written as &quot;. The
        // whole columns are given as rows 1 to 1048576.
        const std::tuple<const char*, QByteArray, QByteArray> lines[] = {
            {"Total", "of:=SUM([$Data.E1:.E1048576])", num(f.total)},
            {"Cat3 total", "of:=SUMIF([$Data.H1:.H1048576];&quot;Cat3&quot;;[$Data.E1:.E1048576])", num(f.cat3)},
            {"Average price", "of:=AVERAGE([$Data.D1:.D1048576])", num(f.priceSum / double(rows))},
            {"High count", "of:=COUNTIF([$Data.G1:.G1048576];&quot;high&quot;)", QByteArray::number(f.high)},
        };
        // The name value here is the figure from the list and hides the lambda of that name, so
        // the wrong cached result is chosen directly in the call.
        for (const auto& [label, formula, value] : lines) {
            x += "<table:table-row table:style-name=\"ro1\">";
            string(x, label);
            number(x, wrong ? QByteArray("0") : value, formula);
            x += "</table:table-row>";
        }
        x += "</table:table></office:spreadsheet></office:body></office:document-content>";
    };
    using StreamedPackage::text;
    // The mimetype part leads the list because ODF readers look for it as the first entry of the
    // package.
    return StreamedPackage::write(
        path, {{"mimetype", text("application/vnd.oasis.opendocument.spreadsheet"), true},
               {"META-INF/manifest.xml",
                text("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<manifest:manifest "
                     "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.3\">"
                     "<manifest:file-entry manifest:full-path=\"/\" manifest:version=\"1.3\" "
                     "manifest:media-type=\"application/vnd.oasis.opendocument.spreadsheet\"/>"
                     "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
                     "</manifest:manifest>")},
               {"content.xml", rowProducer(rows, header, emitRow, footer)}});
}

// One sheet of `rows` rows by 20 columns of distinct inline texts; or, with
// `blanks`, a worksheet of one cell and then `rows` KiB of blanks (a bomb).
inline bool writeTextsXlsx(const QString& path, qint64 rows, bool blanks = false) {
    const QByteArray decl = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // Held by pointer so the lambda can advance it without being mutable and copies of it share
    // one position. It is -1 until the opening tags are out.
    auto next = std::make_shared<qint64>(-1);
    const auto sheet = [=](QByteArray& x) {
        if (*next == -1) {
            x += decl + "<worksheet xmlns=\"" + main + "\"><sheetData>";
            *next = 0;
            return true;
        }
        // The spaces fall between the only row and the end of sheetData, where XML allows white
        // space. They compress to very little but must still be read through in full.
        if (blanks) {
            if (*next == 0)
                x += "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>";
            // In this mode the counter is in KiB, so a call adds at most 1,024 * 1,024 bytes. For
            // 1,500 the calls after the header add 1,024 and then 476 KiB.
            const qint64 end = std::min<qint64>(rows, *next + 1024);
            x += QByteArray((end - *next) * 1024, ' ');
            *next = end;
            if (*next < rows)
                return true;
            x += "</sheetData></worksheet>";
            return false;
        }
        const qint64 end = std::min<qint64>(rows, *next + 1000);
        for (; *next < end; ++*next) {
            // Row and column numbers, joined by a dot, make each text unique: column B of row 12
            // reads "Text 12.1".
            const QByteArray rs = QByteArray::number(*next + 1);
            x += "<row r=\"" + rs + "\">";
            for (int c = 0; c < 20; ++c)
                x += "<c r=\"" + QByteArray(1, char('A' + c)) + rs + "\" t=\"inlineStr\"><is><t>Text " + rs + "." +
                     QByteArray::number(c) + "</t></is></c>";
            x += "</row>";
        }
        if (*next < rows)
            return true;
        x += "</sheetData></worksheet>";
        return false;
    };
    return writeXlsxPackage(path, {{"Texts", sheet}});
}

// The table of descriptions: a header row and `rows` rows of A an id (1..),
// B a long text, C an amount, D = C*2; E1 = SUM(D:D) and F1 = COUNTA(B:B).
// With Texts::Repeated, B is one of twelve descriptions of about 376
// characters: a real export's texts repeat, and the workbook holds twelve
// texts however many rows show them. With Texts::Tickets, B follows one
// template but differs in every row, as a ticket log does ("Ticket T-100123
// opened by Garcia 4821 on 2025-07-19: <one of twelve descriptions of about
// 330 characters> (order 51234567)", some 400 characters).
enum class Texts { Repeated, Tickets };

// The id matters only through k, so ids twelve apart give identical bytes.
inline QByteArray description(qint64 id) {
    static const char* const kWords[] = {"shipment", "of",    "assorted",  "parts",   "for",
                                         "the",      "north", "warehouse", "checked", "and",
                                         "signed",   "on",    "arrival"};
    // 7 and 12 have no common factor, so twelve ids in a row visit all twelve texts. Id 1 gives k
    // = 7, "Description 8:", with the words starting at "warehouse".
    const int k = int((id * 7) % 12);
    QByteArray text = "Description " + QByteArray::number(k + 1) + ":";
    // The size is tested before a word is added, so the text ends between 370 and 379 characters,
    // the longest word with its space being ten.
    for (int w = 0; text.size() < 370; ++w)
        text += ' ' + QByteArray(kWords[(w + k) % 13]);
    return text;
}

// The id goes into the ticket number and the order number, so no two rows match. Id 123 gives
// T-100123, case 4 (615 % 12 = 3, plus 1) and order 51000369.
inline QByteArray ticket(qint64 id) {
    static const char* const kAgents[] = {"Garcia 4821", "Okafor 1187",   "Lindqvist 5530", "Tanaka 2046",
                                          "Moreau 7712", "Kowalski 3309", "Haddad 6654",    "Silva 9021",
                                          "Novak 4470",  "Brennan 8136",  "Ivanova 2598",   "Chen 5863"};
    static const char* const kWords[] = {"customer", "reports", "that",   "the",     "invoice", "total",
                                         "differs",  "from",    "the",    "order",   "after",   "a",
                                         "partial",  "refund",  "was",    "applied", "twice",   "during",
                                         "checkout", "please",  "review", "and",     "confirm"};
    // 336 is 12 months of 28 days, so the date exists whatever the month. Id 123456 gives day 123:
    // month 123 / 28 + 1 = 5 and day 123 % 28 + 1 = 12, so 2025-05-12. After 336,000 tickets the
    // dates start over.
    const int k = int((id * 5) % 12);
    // A day of 2025 for every 1,000 tickets.
    const int day = int(id / 1000 % 336);
    const auto twoDigits = [](int n) { return QByteArray::number(n).rightJustified(2, '0'); };
    QByteArray text = "Ticket T-" + QByteArray::number(100000 + id) + " opened by " + kAgents[(id * 7) % 12] +
                      " on 2025-" + twoDigits(day / 28 + 1) + '-' + twoDigits(day % 28 + 1) + ": Case " +
                      QByteArray::number(k + 1) + ":";
    const qsizetype start = text.size();
    // The length counts from after the colon, so the header in front does not shorten the case
    // text. The start 2 * k runs from 0 to 22, which gives each of the twelve cases its own place
    // in the 23 words.
    for (int w = 0; text.size() - start < 330; ++w)
        text += ' ' + QByteArray(kWords[(w + 2 * k) % 23]);
    return text + " (order " + QByteArray::number(51000000 + 3 * id) + ")";
}

// The writers and descriptionsCsvMismatch all get the text here, so the check follows any change
// to the templates.
inline QByteArray tableText(Texts texts, qint64 id) {
    return texts == Texts::Tickets ? ticket(id) : description(id);
}

// Quarters from 0 to 249.75, starting over every 1,000 ids: 1 and 1001 both give 0.25, and 1000
// gives 0. They and their doubles are exact in binary, so the column's sum is too.
inline double descriptionAmount(qint64 id) {
    return double(id % 1000) / 4;
}

// How an XLSX holds the texts: inline in each cell as streaming exporters
// write them, or in the shared strings as office programs do.
enum class XlsxTexts { Inline, Shared };

inline bool writeDescriptionsXlsx(const QString& path, qint64 rows, Texts texts = Texts::Repeated,
                                  XlsxTexts holding = XlsxTexts::Inline) {
    const bool shared = holding == XlsxTexts::Shared;
    // Without a type the t attribute is left out, which SpreadsheetML reads as a number; the
    // formula cells rely on this as well.
    const auto cell = [](const QByteArray& ref, const QByteArray& inside, const char* type = nullptr) {
        return "<c r=\"" + ref + "\"" + (type ? QByteArray(" t=\"") + type + "\"" : QByteArray()) + ">" +
               inside + "</c>";
    };
    const auto text = [](const QByteArray& t) { return "<is><t>" + t + "</t></is>"; };
    // Shared: the headers are items 0 to 3, the text of row `id` item 3 + id.
    const auto rowText = [=](qint64 id) {
        // Row id sits on sheet row id + 1, under the header. In the shared form id 1 is item 4,
        // the first after the four header texts.
        return shared
                   ? cell("B" + QByteArray::number(id + 1), "<v>" + QByteArray::number(3 + id) + "</v>", "s")
                   : cell("B" + QByteArray::number(id + 1), text(tableText(texts, id)), "inlineStr");
    };
    const auto header = [=](const char* ref, const char* t, int item) {
        return shared ? cell(ref, "<v>" + QByteArray::number(item) + "</v>", "s")
                      : cell(ref, text(t), "inlineStr");
    };
    // Stays empty for inline texts, and then the package gets no shared-strings part.
    std::function<bool(QByteArray&)> sharedStrings;
    if (shared)
        sharedStrings = [=, next = qint64(-1)](QByteArray& x) mutable {
            // The position is captured by value, so unlike rowProducer's, each copy of this
            // function keeps its own place. The same holds for the sheet's producer below.
            if (next == -1) {
                x += "<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                     "<si><t>Id</t></si><si><t>Description</t></si><si><t>Amount</t></si>"
                     "<si><t>Double</t></si>";
                next = 1;
                return true;
            }
            // Here next is an id, starting at 1, so the end is rows + 1. One item is written per
            // row even when the texts repeat, because rowText finds a row's text by its id;
            // merging duplicates would break that numbering.
            for (const qint64 end = std::min<qint64>(rows + 1, next + 2000); next < end; ++next)
                x += "<si><t>" + tableText(texts, next) + "</t></si>";
            if (next <= rows)
                return true;
            x += "</sst>";
            return false;
        };
    return writeXlsxPackageWith(
        path,
        {{"Descriptions",
          [=, next = qint64(-1)](QByteArray& x) mutable {
              if (next == -1) {
                  // E1 and F1 have no cached value, unlike the D cells below, so the two totals
                  // appear only once a reader calculates them. They stand outside columns B and D,
                  // so neither includes itself.
                  x += "<worksheet "
                       "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                       "<row r=\"1\">" +
                       header("A1", "Id", 0) + header("B1", "Description", 1) + header("C1", "Amount", 2) +
                       header("D1", "Double", 3) + cell("E1", "<f>SUM(D:D)</f>") +
                       cell("F1", "<f>COUNTA(B:B)</f>") + "</row>";
                  next = 1;
                  return true;
              }
              for (const qint64 end = std::min<qint64>(rows + 1, next + 2000); next < end; ++next) {
                  const QByteArray r = QByteArray::number(next + 1);
                  x += "<row r=\"" + r + "\">" + cell("A" + r, "<v>" + QByteArray::number(next) + "</v>") +
                       rowText(next) + cell("C" + r, "<v>" + num(descriptionAmount(next)) + "</v>") +
                       cell("D" + r, "<f>C" + r + "*2</f><v>" + num(2 * descriptionAmount(next)) + "</v>") +
                       "</row>";
              }
              // With 3,000 rows the first block covers ids 1 to 2000 and the second 2001 to 3000,
              // where next reaches 3001 and the closing tags follow.
              if (next <= rows)
                  return true;
              x += "</sheetData></worksheet>";
              return false;
          }}},
        sharedStrings);
}

// The same table as LibreOffice writes it.
inline bool writeDescriptionsOds(const QString& path, qint64 rows, Texts texts = Texts::Repeated) {
    const auto number = [](const QByteArray& v, const QByteArray& formula = {}) {
        return "<table:table-cell" +
               (formula.isEmpty() ? QByteArray() : " table:formula=\"" + formula + "\"") +
               " office:value-type=\"float\" office:value=\"" + v +
               "\" calcext:value-type=\"float\"><text:p>" + v + "</text:p></table:table-cell>";
    };
    // Takes no formula, since the texts of this table are all typed in.
    const auto string = [](const QByteArray& s) {
        return "<table:table-cell office:value-type=\"string\" calcext:value-type=\"string\"><text:p>" + s +
               "</text:p></table:table-cell>";
    };
    const QByteArray namespaces =
        "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
        "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
        "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
        "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" "
        "xmlns:calcext=\"urn:org:documentfoundation:names:experimental:calc:xmlns:calcext:1.0\"";
    return StreamedPackage::write(
        path,
        {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.spreadsheet"), true},
         {"content.xml", [=, next = qint64(-1)](QByteArray& x) mutable {
              if (next == -1) {
                  // The two totals have 0 cached, which for one row or more is not their result,
                  // so a converter that skips recalculation is caught by the check on the first
                  // row.
                  x += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content " + namespaces +
                       " office:version=\"1.3\"><office:body><office:spreadsheet><table:table "
                       "table:name=\"Descriptions\">"
                       "<table:table-row>" +
                       string("Id") + string("Description") + string("Amount") + string("Double") +
                       number("0", "of:=SUM([.D:.D])") + number("0", "of:=COUNTA([.B:.B])") +
                       "</table:table-row>";
                  next = 1;
                  return true;
              }
              for (const qint64 end = std::min<qint64>(rows + 1, next + 2000); next < end; ++next) {
                  // The formula needs the sheet row, one more than the id because of the header.
                  const QByteArray r = QByteArray::number(next + 1);
                  x += "<table:table-row>" + number(QByteArray::number(next)) +
                       string(tableText(texts, next)) + number(num(descriptionAmount(next))) +
                       number(num(2 * descriptionAmount(next)), "of:=[.C" + r + "]*2") + "</table:table-row>";
              }
              if (next <= rows)
                  return true;
              x += "</table:table></office:spreadsheet></office:body></office:document-content>";
              return false;
          }}});
}

// Why the CSV of the recalculated table of descriptions is not right (empty when it is).
inline QString descriptionsCsvMismatch(const QString& path, qint64 rows, Texts texts = Texts::Repeated) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no CSV was written");
    // E1 and F1 are on the header row, so this line is kept and checked, not skipped as in
    // csvMismatch.
    const QByteArray head = file.readLine().trimmed();
    double total = 0;
    for (qint64 id = 1; id <= rows; ++id)
        total += 2 * descriptionAmount(id);
    // COUNTA counts the header "Description" as well, hence rows + 1.
    if (!csvSameNumber(csvField(head, 4), total) || !csvSameNumber(csvField(head, 5), double(rows + 1)))
        return QStringLiteral("the first row reads %1").arg(QString::fromUtf8(head.left(200)));
    for (qint64 id = 1; id <= rows; ++id) {
        // Past the end of the file the line is empty, and so is its field 1, which never equals a
        // generated text, so a short CSV is reported without a check of its own. The comma split
        // works because none of the texts holds a comma.
        const QByteArray line = file.readLine();
        if (csvField(line, 1) != tableText(texts, id) ||
            !csvSameNumber(csvField(line, 3), 2 * descriptionAmount(id)))
            return QStringLiteral("row %1 reads %2").arg(id + 1).arg(QString::fromUtf8(line.left(200)));
    }
    return {};
}

} // namespace LedgerWorkbook
