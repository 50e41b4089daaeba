/*
 * Checks how worksheet rows are cut out of a stream of XML into pieces, and that rows parsed in
 * pieces on several threads give the same sheet as a read on one. The splitter tests feed XML in
 * chunks of differing sizes and look at both outputs, the row pieces and everything around them.
 * The reader tests build worksheets in memory and pass them to readWith, which runs
 * XlsxSheetReader under a chosen budget and thread count and flattens the sheet into the texts and
 * counts of a ReadOutcome. Those are compared between thread counts or with values worked out from
 * the generated XML.
 */
#include "../XlsxFixture.h"
#include "formatkit/OOXMLArchive.h"
#include "io/DocumentIO.h"
#include "io/ods/OdsRowSplitter.h"
#include "io/xlsx/XlsxRowSplitter.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxStyles.h"

#include <gtest/gtest.h>

namespace {

// What a splitter handed to its two callbacks. The bytes around the rows are joined without a mark
// where the rows stood, so a clean cut leaves exactly the head followed by the tail.
struct Split {
    QByteArray outside;
    QList<QByteArray> pieces;
};

// Feeds the text in chunks of feedSize, the last one shorter: 10 bytes at a size of 7 go in as 7
// and 3. finish has to follow the last feed. Both callbacks return true, which lets the splitting
// go on.
Split split(const QByteArray& xml, qsizetype pieceSize, qsizetype feedSize) {
    Split out;
    XlsxRowSplitter splitter({[&](const char* data, qsizetype n) {
                                  out.outside.append(data, n);
                                  return true;
                              },
                              [&](QByteArray piece) {
                                  out.pieces.append(piece);
                                  return true;
                              }},
                             pieceSize);
    for (qsizetype i = 0; i < xml.size(); i += feedSize)
        EXPECT_TRUE(splitter.feed(xml.constData() + i, qMin(feedSize, xml.size() - i)));
    EXPECT_TRUE(splitter.finish());
    return out;
}

TEST(XlsxRowSplitter, CutsWholeRowsApartFromWhatSurroundsThem) {
    // The rows include one without content, one whose text is the word rows, and one with a line
    // break straight after the tag's name, so a search for the name followed by a blank would miss
    // a start.
    const QByteArray rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row><row r=\"2\"/>"
                            "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t>rows</t></is></c></row>"
                            "<row\n r=\"4\"><c r=\"A4\"><v>4</v></c></row>";
    // The head holds rowBreaks, an element whose name starts like a row's but which stands before
    // the sheet data and must stay outside.
    const QByteArray head = "<?xml version=\"1.0\"?><worksheet><sheetPr><rowBreaks/></sheetPr><sheetData>";
    const QByteArray tail = "</sheetData><mergeCells/></worksheet>";
    // At a size of 1 each tag is spread over many feeds; at 4096 the whole text arrives in one.
    // The cuts must not depend on it.
    for (const qsizetype feedSize : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        SCOPED_TRACE(feedSize);
        const Split s = split(head + rows + tail, 20, feedSize);
        EXPECT_EQ(s.outside, head + tail);
        EXPECT_EQ(s.pieces.join(), rows);
        // With a piece size of 20, row 1 has 39 bytes and is a piece of its own. Row 2 has only
        // 12, so row 3 joins it, and row 4 makes the third.
        ASSERT_EQ(s.pieces.size(), 3) << "each piece ends at the first row start past the piece size";
        for (const QByteArray& piece : s.pieces)
            EXPECT_TRUE(piece.startsWith("<row")) << piece.constData();
    }

    // A prefix names the rows too; one large piece when rows are short.
    const QByteArray prefixed =
        "<x:worksheet><x:sheetData><x:row r=\"1\"/><x:row r=\"2\"/></x:sheetData></x:worksheet>";
    const Split p = split(prefixed, 1 << 20, 5);
    EXPECT_EQ(p.outside, "<x:worksheet><x:sheetData></x:sheetData></x:worksheet>");
    EXPECT_EQ(p.pieces, QList<QByteArray>{"<x:row r=\"1\"/><x:row r=\"2\"/>"});

    // Nothing to split: everything passes outside.
    for (const QByteArray& whole : {QByteArray("<worksheet><sheetData/><cols/></worksheet>"),
                                    QByteArray("<worksheet><sheetData></sheetData></worksheet>"),
                                    QByteArray("<worksheet><sheetDataX><row/></sheetDataX></worksheet>")}) {
        // Element names must match whole. sheetDataX holds a row element, yet nothing is cut from
        // it.
        const Split n = split(whole, 4, 3);
        EXPECT_EQ(n.outside, whole);
        EXPECT_TRUE(n.pieces.isEmpty()) << whole.constData();
    }

    // Comments, CDATA sections and processing instructions can contain text that looks like a
    // row's tag, so rows holding one are refused. The sign is a less-than character directly
    // before an exclamation or question mark; these marks alone are ordinary text, even at either
    // end, and a sign that is the very last thing in the rows still counts.
    EXPECT_TRUE(XlsxRowSplitter::rowsAreSafe("<row><c><v>1&lt;2</v></c></row>"));
    EXPECT_FALSE(XlsxRowSplitter::rowsAreSafe("<row><!-- <row> --></row>"));
    EXPECT_FALSE(XlsxRowSplitter::rowsAreSafe("<row><c><is><t><![CDATA[<row>]]></t></is></c></row>"));
    EXPECT_FALSE(XlsxRowSplitter::rowsAreSafe("<row><?pi x?></row>"));
    EXPECT_TRUE(XlsxRowSplitter::rowsAreSafe("!<row><c><is><t>Why? Now! &lt;!</t></is></c></row>?"));
    EXPECT_FALSE(XlsxRowSplitter::rowsAreSafe("<row>?!</row><!"));

    // Rows that run on past 32 pieces without a row starting stop the split,
    // however they are fed: what is held stays bounded.
    const QByteArray longRow = "<worksheet><sheetData><row r=\"1\"/><row r=\"2\">" + QByteArray(700, ' ');
    for (const qsizetype feedSize : {qsizetype(1), qsizetype(64), longRow.size()}) {
        SCOPED_TRACE(feedSize);
        XlsxRowSplitter splitter(
            {[](const char*, qsizetype) { return true; }, [](QByteArray) { return true; }}, 20);
        // Feeding stops at the first refusal. After that finish must fail as well, so a caller
        // that looks only at finish still learns that the split was given up.
        bool fed = true;
        for (qsizetype i = 0; i < longRow.size() && fed; i += feedSize)
            fed = splitter.feed(longRow.constData() + i, qMin(feedSize, longRow.size() - i));
        EXPECT_FALSE(fed);
        EXPECT_FALSE(splitter.finish());
    }
}

// Pieces are parsed as UTF-8: a worksheet whose declaration names another
// encoding passes whole, however its declaration is fed; one in UTF-8, or
// naming none, is split.
TEST(XlsxRowSplitter, PassesAWorksheetInAnotherEncodingWhole) {
    const QByteArray body = "<worksheet><sheetData><row r=\"1\"/><row r=\"2\"/><row r=\"3\"/></sheetData></worksheet>";
    for (const qsizetype feedSize : {qsizetype(1), qsizetype(7), qsizetype(4096)}) {
        SCOPED_TRACE(feedSize);
        for (const char* declaration : {R"(<?xml version="1.0" encoding="ISO-8859-1"?>)",
                                        R"(<?xml version="1.0" encoding = 'windows-1252' ?>)"}) {
            // Each row has 12 bytes against a piece size of 4, so the rows would certainly be cut
            // if the declaration did not prevent it. The second declaration has blanks around the
            // equals sign and single quotes, which XML allows.
            const Split whole = split(declaration + body, 4, feedSize);
            EXPECT_EQ(whole.outside, declaration + body);
            EXPECT_TRUE(whole.pieces.isEmpty()) << declaration;
        }
        for (const char* declaration :
             {R"(<?xml version="1.0" encoding='UTF-8'?>)", R"(<?xml version="1.0" encoding="utf-8"?>)",
              R"(<?xml version="1.0" standalone="yes"?>)", ""}) {
            // UTF-8 counts in capitals or small letters and in either kind of quotes, and a
            // missing encoding or a missing declaration means the same.
            const Split cut = split(declaration + body, 4, feedSize);
            EXPECT_EQ(cut.pieces.join(), "<row r=\"1\"/><row r=\"2\"/><row r=\"3\"/>") << declaration;
        }
    }
}

// Cut for several readers, a part of known size is cut small at first (a
// round per reader at an eighth, a quarter and a half of the full size) and
// in quarters over its last stretch; the pieces are still whole rows, in
// order, in both formats.
TEST(RowSplitters, CutSmallPiecesFirstAndLastForSeveralReaders) {
    constexpr qsizetype kFull = qsizetype(256) << 10;
    constexpr int kReaders = 2;
    // open ends inside the row number's opening quote, and the lambda adds the number and closes
    // it. Both formats get the same simple cells, since only the row tags matter to where a cut
    // falls.
    const auto rowsOf = [](const char* open, const char* close) {
        QByteArray rows;
        // The length leaves room for all three phases. Two readers take 2 * (1/8 + 1/4 + 1/2) =
        // 1.75 full pieces in the small rounds, then one full piece reaches 2.75, and the rest up
        // to about 3.33 lies in the last stretch and is cut in quarters.
        for (int r = 1; rows.size() < 3 * kFull + kFull / 3; ++r)
            rows +=
                open + QByteArray::number(r) + "\"><c><v>" + QByteArray::number(r * 7) + "</v></c>" + close;
        return rows;
    };
    struct Cut {
        const char* format;
        QByteArray head;
        QByteArray rows;
        QByteArray tail;
        QList<QByteArray> pieces;
    };
    Cut cuts[] = {
        {"xlsx", "<worksheet><sheetData>", rowsOf("<row r=\"", "</row>"), "</sheetData></worksheet>", {}},
        {"ods",
         "<office:spreadsheet><table:table>",
         rowsOf("<table:table-row r=\"", "</table:table-row>"),
         "</table:table></office:spreadsheet>",
         {}},
    };
    const auto cutWith = [](auto& splitter, const QByteArray& xml) {
        // A chunk of 64 KB is twice the smallest piece, so one feed can complete more than one
        // piece, while the larger pieces gather over several feeds.
        for (qsizetype i = 0; i < xml.size(); i += 65536)
            EXPECT_TRUE(splitter.feed(xml.constData() + i, qMin<qsizetype>(65536, xml.size() - i)));
        EXPECT_TRUE(splitter.finish());
    };
    const auto outside = [](const char*, qsizetype) { return true; };
    for (Cut& cut : cuts) {
        const QByteArray xml = cut.head + cut.rows + cut.tail;
        // The sizes are planned against the length of the whole text, head and tail included. The
        // last stretch is measured from its end.
        const PieceSizes sizes(kFull, kReaders, xml.size());
        const auto keep = [&](QByteArray piece) {
            cut.pieces.append(piece);
            return true;
        };
        // Comparing through string_view compares the characters; two plain char pointers would
        // compare addresses.
        if (cut.format == std::string_view("xlsx")) {
            XlsxRowSplitter splitter({outside, keep}, sizes);
            cutWith(splitter, xml);
        } else {
            OdsRowSplitter splitter({outside, [&](QByteArray piece, bool) { return keep(piece); }}, sizes);
            cutWith(splitter, xml);
        }
    }
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.format);
        // Uses EXPECT_TRUE because a failed EXPECT_EQ would print both texts of more than 800 KB.
        EXPECT_TRUE(cut.pieces.join() == cut.rows);
        // Six small pieces, a full one and at least two quarters make nine.
        ASSERT_GT(cut.pieces.size(), 3 * kReaders + 2);
        // Each piece ends at the first row start past its size.
        for (qsizetype i = 0; i < 3 * kReaders; ++i) {
            // The round is i / kReaders: pieces 0 and 1 are 32 KB, 2 and 3 are 64 KB, 4 and 5 are
            // 128 KB. A piece overshoots by less than one row, and the rows here are shorter than
            // 100 bytes.
            const qsizetype size = kFull >> (3 - i / kReaders);
            EXPECT_GE(cut.pieces[i].size(), size) << i;
            EXPECT_LT(cut.pieces[i].size(), size + 100) << i;
        }
        EXPECT_GE(cut.pieces[3 * kReaders].size(), kFull);
        // The last stretch, half a full piece per reader, in quarters.
        const qsizetype size = cut.head.size() + cut.rows.size() + cut.tail.size();
        // start is the place in the whole text where piece i begins. The loop's step adds the
        // piece's size before moving on, and does so after continue too.
        qsizetype start = cut.head.size();
        int quarters = 0;
        for (qsizetype i = 0; i < cut.pieces.size(); start += cut.pieces[i++].size()) {
            if (size - start > kReaders * kFull / 2)
                continue;
            // Only the upper bound holds for these pieces, since the last one takes whatever is
            // left.
            EXPECT_LT(cut.pieces[i].size(), kFull / 4 + 100) << i;
            ++quarters;
        }
        EXPECT_GE(quarters, 2);
    }
}

// A worksheet of several megabytes, so that its rows are read in pieces:
// shared formulas used far from where they are defined (and one group defined
// anew midway), array formulas with cached results, numbers with texts of
// their own, a row given twice, optionally rows without numbers and a prefix.
QString largeWorksheet(bool numberedRows, const QString& prefix, const QString& extraRows = {}) {
    const QString p = prefix;
    QString rows;
    rows.reserve(8 << 20);
    for (int r = 1; r <= 36000; ++r) {
        const QString rs = QString::number(r);
        rows += u'<' + p + QStringLiteral("row");
        // Without numbers a row follows the one before it. In that variant only rows 1, 9001,
        // 18001 and 27001 state theirs, so a piece that starts in between has to learn its first
        // row's number from the rows ahead of it.
        if (numberedRows || r % 9000 == 1)
            rows += QStringLiteral(" r=\"%1\"").arg(r);
        if (r % 97 == 0)
            rows += QStringLiteral(" ht=\"%1\" customHeight=\"1\"").arg(10 + r % 20);
        rows += u'>';
        const auto cell = [&](const char* col, const QString& attrs, const QString& inner) {
            // The five texts are put in by one call to arg, in a single pass. Chained calls would
            // take a percent sign and digit inside an inserted text for a further placeholder.
            rows += QStringLiteral("<%1c r=\"%2%3\"%4>%5</%1c>").arg(p, QLatin1String(col), rs, attrs, inner);
        };
        // Every seventh value is spelled with a trailing zero, as in 7.50, which would be lost if
        // only the number were kept.
        cell("A", {},
             QStringLiteral("<%1v>%2</%1v>").arg(p, r % 7 == 0 ? QStringLiteral("%1.50").arg(r) : rs));
        cell("B", QStringLiteral(" t=\"s\""), QStringLiteral("<%1v>%2</%1v>").arg(p).arg(r % 3));
        // Only row 1 spells the formula out. Each row below, down to 36000, names the group and
        // needs the definition moved to its own row, even when it is parsed in a different piece.
        cell("C", {},
             (r == 1 ? QStringLiteral("<%1f t=\"shared\" ref=\"C1:C36000\" si=\"0\">A1*2</%1f>").arg(p)
                     : QStringLiteral("<%1f t=\"shared\" si=\"0\"/>").arg(p)) +
                 QStringLiteral("<%1v>%2</%1v>").arg(p).arg(r * 2));
        // Group 1 is defined again at rows 1, 5001, 10001 and so on, each time adding r / 5000. A
        // use takes the nearest definition above it, so row 12001 reads A12001+2, from row 10001.
        cell("D", {},
             (r % 5000 == 1
                  ? QStringLiteral("<%1f t=\"shared\" si=\"1\">A%2+%3</%1f>").arg(p).arg(r).arg(r / 5000)
                  : QStringLiteral("<%1f t=\"shared\" si=\"1\"/>").arg(p)) +
                 QStringLiteral("<%1v>0</%1v>").arg(p));
        // The array covers 41 rows and two columns from each thousandth row on, and the 40 rows
        // below carry its cached results. At row 36000 its range runs on to 36040, past the last
        // row written.
        if (r % 1000 == 0)
            cell("E", {},
                 QStringLiteral("<%1f t=\"array\" ref=\"E%2:F%3\">SEQUENCE(41,2)</%1f><%1v>1</%1v>")
                     .arg(p, rs)
                     .arg(r + 40));
        else if (r > 1000 && r % 1000 <= 40)
            cell("E", {}, QStringLiteral("<%1v>%2</%1v>").arg(p).arg(r % 1000));
        if (r > 1000 && r % 1000 <= 40)
            cell("F", QStringLiteral(" t=\"str\""), QStringLiteral("<%1v>x%2</%1v>").arg(p).arg(r));
        // No row defines group 9, so this cell has nothing to take a formula from.
        if (r == 777)
            cell("G", {}, QStringLiteral("<%1f t=\"shared\" si=\"9\"/><%1v>3</%1v>").arg(p));
        // An array taller than most, its results cached down to row 20001, a plain value after.
        if (r == 2)
            cell("I", {}, QStringLiteral("<%1f t=\"array\" ref=\"I2:I20001\">ROW(A2:A20001)</%1f><%1v>2</%1v>").arg(p));
        else if (r > 2 && r <= 20002)
            cell("I", {}, QStringLiteral("<%1v>%2</%1v>").arg(p).arg(r));
        if (r % 11 == 0)
            cell("Z", QStringLiteral(" t=\"b\""), QStringLiteral("<%1v>1</%1v>").arg(p));
        rows += QStringLiteral("</%1row>").arg(p);
    }
    // Row 5 comes again after row 36000, so it is out of order and in a late piece. Its one new
    // cell has to join those that row 5 already has.
    rows += QStringLiteral("<%1row r=\"5\"><%1c r=\"H5\"><%1v>9</%1v></%1c></%1row>").arg(p);
    rows += extraRows;
    // With a prefix such as x: the colon is moved, so that the namespace is declared as xmlns:x;
    // without one it is the default namespace. The merged cells after the rows check that reading
    // goes on behind them.
    return QStringLiteral(
               "<%1worksheet xmlns%2=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<%1sheetData>%3</%1sheetData><%1mergeCells><%1mergeCell ref=\"A1:B1\"/></%1mergeCells>"
               "</%1worksheet>")
        .arg(p, p.isEmpty() ? QString() : u':' + p.chopped(1), rows);
}

// A sheet reduced to texts and numbers, so that two reads can be compared line by line and a
// difference can be read in the output. After a failure only the failure text is filled, and the
// counts stay at zero.
struct ReadOutcome {
    QStringList cells; // every cell that is not a default cell, described
    QString failure;
    int rows = 0;
    int columns = 0;
    QMap<int, double> heights;
    qint64 cellsLeft = 0;
    qint64 formulasLeft = 0;
    QStringList unvalued; // formula cells without a result, "row,column"
    QStringList emptyTexts; // formula cells whose result is the empty text
};

// The budget of an input large enough for the most cells a workbook holds.
constexpr qint64 kLargeInput = qint64(1) << 30;
const qint64 kMostCells = InputBudget::allowance(InputBudget::Kind::Cells, kLargeInput);

// Calls the sheet reader directly on one worksheet, without the rest of the import. Styles are the
// default ones and the shared strings a fixed list of three, so a cell of type s can hold index 0,
// 1 or 2.
ReadOutcome readWith(const QString& worksheet, int threads, qint64 cellBudget = kMostCells,
                     qint64 freeWorksheetBytes = XlsxImportBudget::kFreeWorksheetBytes) {
    XlsxFixture f;
    f.sheet(QString());
    // The fixture's sheet is added empty and then replaced as a whole, which lets a test supply
    // its own prefix, damage or missing parts.
    f.sheets[0].whole = worksheet;
    auto archive = OOXMLArchive::fromData(f.build()).take();
    const XlsxStyles styles;
    const QStringList strings{"one", "two", "three"};
    XlsxImportBudget budget(kLargeInput);
    // The budgets are set before the reader is made and looked at again after the read, where what
    // is left shows how much the read charged.
    budget.input.setLeft(InputBudget::Kind::Cells, cellBudget);
    budget.freeWorksheetBytes = freeWorksheetBytes;
    // these reads are not about the text the input's size allows
    budget.input.setLeft(InputBudget::Kind::Characters, qint64(1) << 40);
    Sheet sheet;
    ReadOutcome out;
    // A failure is what the reader returns; nothing returned means success. It is turned into the
    // message a user would see, which is what the tests compare.
    if (const auto failure = XlsxSheetReader(styles, &strings, budget)
                                 .read(*archive, "xl/worksheets/sheet1.xml", sheet, threads)) {
        out.failure = DocumentIO::xlsxOpenError(*failure).userMessage();
        return out;
    }
    sheet.forEachStoredCell([&](int r, int c, const Cell& cell) {
        if (!cell.isDefault())
            out.cells << QStringLiteral("%1,%2 %3|%4|%5|%6%7")
                             .arg(r)
                             .arg(c)
                             .arg(cell.value(), cell.formula(), cell.computedValue())
                             .arg(int(cell.kind()))
                             .arg(cell.isSpillResult() ? "s" : "");
        if (cell.hasFormula() && !cell.hasComputedValue())
            out.unvalued << QStringLiteral("%1,%2").arg(r).arg(c);
        if (cell.hasFormula() && cell.result().isText() && cell.result().hasEmptyText())
            out.emptyTexts << QStringLiteral("%1,%2").arg(r).arg(c);
    });
    out.rows = sheet.rowCount();
    out.columns = sheet.columnCount();
    out.heights = sheet.rowHeights;
    out.cellsLeft = budget.input.left(InputBudget::Kind::Cells);
    out.formulasLeft = budget.formulasLeft.load();
    return out;
}

// A row of 17 texts of 1 MB each, numbered after the large worksheet's rows.
QString longRow(QStringView prefix) {
    // Cells A40000 to Q40000, each filled with a letter of its own so that mixed-up texts would
    // show.
    QString row = QStringLiteral("<%1row r=\"40000\">").arg(prefix);
    for (int c = 0; c < 17; ++c)
        row += QStringLiteral("<%1c r=\"%2\" t=\"inlineStr\"><%1is><%1t>%3</%1t></%1is></%1c>")
                   .arg(prefix, QString(QChar(u'A' + c)) + QStringLiteral("40000"),
                        QString(1 << 20, QChar(u'a' + c)));
    return row + QStringLiteral("</%1row>").arg(prefix);
}

// Rows parsed on several threads give exactly what a read on one gives:
// cells, formulas (shared groups resolved across pieces), spilled array
// results, sizes, heights and failures.
TEST(XlsxSheetReader, RowsReadOnSeveralThreadsMatchAReadOnOne) {
    // The order matters: cases 0, 6 and 7 are read again by index after the loop.
    const struct {
        const char* name;
        QString worksheet;
        qint64 budget;
    } cases[] = {
        {"numbered rows", largeWorksheet(true, {}), kMostCells},
        {"prefixed", largeWorksheet(true, "x:"), kMostCells},
        {"unnumbered rows", largeWorksheet(false, {}), kMostCells},
        {"a comment among the rows", largeWorksheet(true, {}, "<!-- <row r=\"9\"/> --><row r=\"36001\"/>"),
         kMostCells},
        {"damaged near the end", largeWorksheet(true, {}, "<row r=\"36002\"><c></row>"),
         kMostCells},
        {"a bad row number", largeWorksheet(true, {}, "<row r=\"0\"/>"), kMostCells},
        {"past the cell budget", largeWorksheet(true, {}), 100000},
        // Longer than the pieces a split holds: the worksheet is read whole.
        {"a row of 17 MB", largeWorksheet(true, {}, longRow(u"")), kMostCells},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The read on one thread is the reference, also where it fails: the same message and the
        // same remaining budget are expected from four threads.
        const ReadOutcome one = readWith(c.worksheet, 1, c.budget);
        const ReadOutcome several = readWith(c.worksheet, 4, c.budget);
        EXPECT_EQ(several.failure, one.failure);
        EXPECT_EQ(several.rows, one.rows);
        EXPECT_EQ(several.columns, one.columns);
        EXPECT_EQ(several.heights, one.heights);
        EXPECT_EQ(several.cellsLeft, one.cellsLeft) << "the budget is charged once";
        EXPECT_EQ(several.formulasLeft, one.formulasLeft);
        // Both checks are ASSERTs, so the first difference ends the test instead of filling the
        // output with many thousands of lines.
        ASSERT_EQ(several.cells.size(), one.cells.size());
        for (qsizetype i = 0; i < one.cells.size(); ++i)
            ASSERT_EQ(several.cells[i], one.cells[i]);
    }

    // What the comparison rests on.
    const ReadOutcome read = readWith(cases[0].worksheet, 4);
    EXPECT_TRUE(read.failure.isEmpty());
    EXPECT_TRUE(read.cells.contains("29999,2 60000|A30000*2|60000|1"))
        << "group 0 far from where it was defined";
    EXPECT_TRUE(read.cells.contains("12000,3 0|A12001+2|0|1")) << "group 1 as defined anew at row 10001";
    // E20019 lies 19 rows below the array at E20000. It has no value or formula of its own, only
    // the result 19 and the mark of a spilled cell.
    EXPECT_TRUE(read.cells.contains("20018,4 ||19|0s")) << "an array's cached results";
    EXPECT_TRUE(read.cells.contains("20018,5 ||x20019|0s"));
    EXPECT_TRUE(read.cells.contains("20000,8 ||20001|0s")) << "the last result of a tall array";
    EXPECT_TRUE(read.cells.contains("20001,8 20002|||1")) << "below the tall array";
    EXPECT_TRUE(read.cells.contains("6,0 7.50|||1"));
    EXPECT_TRUE(read.cells.contains("4,7 9|||1")) << "a row given twice keeps both";
    EXPECT_TRUE(read.cells.contains("776,6 3|||1")) << "an unknown group is no formula";
    // Row 97 is the first one given a height, 10 + 97 % 20 = 27, and is kept under its zero-based
    // index 96.
    EXPECT_EQ(read.heights.value(96), 10 + 97 % 20);
    EXPECT_EQ(readWith(cases[7].worksheet, 4).cells.size(), read.cells.size() + 17);
    // The message names the usual limit even though this read was allowed only 100,000 cells.
    EXPECT_EQ(readWith(cases[6].worksheet, 4, 100000).failure,
              "Could not open this XLSX file: The workbook holds more than 50,000,000 cells.");
}

// Every form a cell takes in a file reads as the cell that was written, in a
// worksheet read whole and in one large enough to be read in pieces. A
// description is value|formula|computed value|kind; "{r}" is the row number.
TEST(XlsxSheetReader, EachFormOfCellReadsAsWrittenWholeAndInPieces) {
    // How a cell states its position: A1, a1, or not at all. In the last case it belongs in the
    // column after the cell before it.
    enum class Ref { Named, Lowercase, None };
    // expected describes the cell on any row but the first. firstRow is there for shared formulas,
    // whose first row has to define the group that the later rows only name.
    struct Form {
        const char* attrs;
        const char* inner; // on every row
        const char* expected;
        const char* firstRow = nullptr; // inner on the first row, when it differs
        Ref ref = Ref::Named;
    };
    // Each form fills one column, in this order, so the forms without a position depend on the one
    // before them. Numbers keep their spelling, as in 0.1000. A value that is no finite number,
    // such as 1e400 or 12,5, becomes text, and the date 2024-01-15 becomes its day number 45306.
    const Form forms[] = {
        {"", "<v>41</v>", "41|||1"},
        {"", "<v> 41 </v>", "41|||1"},
        {"", "<v>0.1000</v>", "0.1000|||1"},
        {"", "<v>1E3</v>", "1E3|||1"},
        {"", "<v>-0</v>", "-0|||1"},
        {"", "<v>-12.5</v>", "-12.5|||1"},
        {"", "<v>2.2999999999999998</v>", "2.2999999999999998|||1"},
        {"", "<v>123456789012345678</v>", "123456789012345678|||1"},
        {"", "<v>1e400</v>", "1e400|||4"},
        {"", "<v>12,5</v>", "12,5|||4"},
        {" t=\"n\"", "<v>7</v>", "7|||1"},
        {" t=\"d\"", "<v>2024-01-15</v>", "45306|||1"},
        {" t=\"d\"", "<v>someday</v>", "someday|||4"},
        {" t=\"b\"", "<v>1</v>", "TRUE|||2"},
        {" t=\"b\"", "<v>false</v>", "FALSE|||2"},
        {" t=\"b\"", "<v>yes</v>", "yes|||4"},
        {" t=\"e\"", "<v>#N/A</v>", "#N/A|||3"},
        {" t=\"str\"", "<v>plain</v>", "plain|||4"},
        {" t=\"str\"", "<v>42</v>", "42|||4"},
        {" t=\"s\"", "<v>1</v>", "two|||4"},
        {" t=\"s\"", "<v>2</v>", "three|||4", nullptr, Ref::None},
        {" t=\"inlineStr\"", "<is><t>inline</t></is>", "inline|||4"},
        {" t=\"inlineStr\"", "<is><r><t>in</t></r><r><t>runs</t></r></is>", "inruns|||4"},
        {" t=\"inlineStr\"", "<is><t>_x0041_b &amp; c</t></is>", "Ab & c|||4", nullptr, Ref::Lowercase},
        {"", "<f>A{r}*2</f><v>82</v>", "82|A{r}*2|82|1"},
        {"", "<f>A{r}+1</f>", "|A{r}+1||0"},
        {"", "<f>0.1*10</f><v>1.0</v>", "1.0|0.1*10|1.0|1"},
        {" t=\"str\"", "<f>\"a\"&amp;\"b\"</f><v>ab</v>", "ab|\"a\"&\"b\"|ab|4"},
        {" t=\"str\"", "<f>\"é\"&amp;A{r}</f><v>é41</v>", "é41|\"é\"&A{r}|é41|4"},
        {" t=\"str\"", "<f>\"\"</f><v></v>", "|\"\"||0"},
        {" t=\"str\"", "<f t=\"shared\" si=\"2\"/><v/>", "|MID(A{r},9,1)||0",
         "<f t=\"shared\" ref=\"A1:A9999\" si=\"2\">MID(A1,9,1)</f><v/>"},
        {" t=\"b\"", "<f>1=1</f><v>1</v>", "TRUE|1=1|TRUE|2"},
        {" t=\"e\"", "<f>1/0</f><v>#DIV/0!</v>", "#DIV/0!|1/0|#DIV/0!|3"},
        {"", "<f>_xlfn.XLOOKUP(1,A1:A2,B1:B2)</f><v>5</v>", "5|XLOOKUP(1,A1:A2,B1:B2)|5|1"},
        {"", "<f>SUM($A$1:A{r})</f><v>3</v>", "3|SUM($A$1:A{r})|3|1"},
        {"", "<f t=\"shared\" si=\"0\"/><v>7</v>", "7|A{r}*3|7|1",
         "<f t=\"shared\" ref=\"A1:A9999\" si=\"0\">A1*3</f><v>7</v>"},
        {"", "<f t=\"shared\" si=\"1\"/>", "|A{r}*4||0",
         "<f t=\"shared\" ref=\"A1:A9999\" si=\"1\">A1*4</f>"},
        {"", "<f>1+</f><v>5</v>", "5|1+|5|1"},
        {"", "<f>1+</f>", "|1+||0"},
    };
    const auto worksheet = [&](int rows) {
        QString xml =
            "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
        for (int r = 1; r <= rows; ++r) {
            xml += QStringLiteral("<row r=\"%1\">").arg(r);
            for (int i = 0; i < int(std::size(forms)); ++i) {
                const Form& f = forms[i];
                const QString letters = LumeraDocument::columnLetter(i);
                const QString col = f.ref == Ref::Lowercase ? letters.toLower() : letters;
                const QString ref =
                    f.ref == Ref::None ? QString() : QStringLiteral(" r=\"%1%2\"").arg(col).arg(r);
                // Only the XML of row 1 can differ, and the checks below never look at that row.
                const char* inner = r == 1 && f.firstRow ? f.firstRow : f.inner;
                xml += QStringLiteral("<c%1%2>%3</c>")
                           .arg(ref, QLatin1String(f.attrs),
                                QString::fromUtf8(inner).replace("{r}", QString::number(r)));
            }
            xml += QStringLiteral("</row>");
        }
        return xml + "</sheetData></worksheet>";
    };
    const QString whole = worksheet(3);
    const QString large = worksheet(5000);
    ASSERT_GT(large.size(), 5 << 20) << "large enough to be read in pieces";
    struct Read {
        const char* name;
        ReadOutcome outcome;
        int row;
    };
    // Row 2 is the first that uses the shared groups without defining them. Row 4321 does the same
    // far below the definitions in row 1.
    const Read reads[] = {{"whole", readWith(whole, 1), 2}, {"in pieces", readWith(large, 4), 4321}};
    for (const Read& read : reads) {
        ASSERT_TRUE(read.outcome.failure.isEmpty()) << read.outcome.failure.toStdString();
        for (int i = 0; i < int(std::size(forms)); ++i) {
            SCOPED_TRACE(std::string(read.name) + ": " + forms[i].attrs + " " + forms[i].inner);
            // The blank at the end keeps 1,2 from also matching 1,20. It is trimmed for the two
            // lists below, whose entries are bare positions.
            const QString at = QStringLiteral("%1,%2 ").arg(read.row - 1).arg(i);
            const QString expected =
                at + QString::fromUtf8(forms[i].expected).replace("{r}", QString::number(read.row));
            const auto found = std::find_if(read.outcome.cells.begin(), read.outcome.cells.end(),
                                            [&](const QString& cell) { return cell.startsWith(at); });
            ASSERT_NE(found, read.outcome.cells.end());
            EXPECT_EQ(*found, expected);
            // A formula the file gives no value has no result until it is calculated.
            const QByteArray inner(forms[i].inner);
            const bool valued = !inner.contains("<f") || inner.contains("<v>") || inner.contains("<v/>");
            EXPECT_EQ(read.outcome.unvalued.contains(at.trimmed()), !valued);
            // A text result of nothing is the empty text, not a blank.
            EXPECT_EQ(read.outcome.emptyTexts.contains(at.trimmed()),
                      inner.contains("<f") && (inner.contains("<v></v>") || inner.contains("<v/>")));
        }
    }
}

// A worksheet is read as it inflates, whatever its size, while it holds
// cells; past the size read freely, one that holds far fewer cells than its
// bytes would need is refused early, naming the limit it passed.
TEST(XlsxSheetReader, ALargeWorksheetOpensWhileItHoldsCellsAndJunkIsRefused) {
    constexpr qint64 kFree = qint64(1) << 20;
    QString dense = QStringLiteral("<worksheet><sheetData>");
    // 20,000 rows of ten cells, at well under 50 bytes a cell, stay far within the 256 bytes a
    // cell may take.
    for (int r = 1; r <= 20000; ++r) {
        dense += QStringLiteral("<row r=\"%1\">").arg(r);
        for (int c = 0; c < 10; ++c)
            dense += QStringLiteral("<c r=\"%1%2\"><v>%3</v></c>").arg(QChar(u'A' + c)).arg(r).arg(c);
        dense += QStringLiteral("</row>");
    }
    dense += QStringLiteral("</sheetData></worksheet>");
    ASSERT_GT(dense.size(), 4 * kFree) << "larger than the size read freely, and read in pieces";
    // One cell followed by 6 MB of blanks. At one cell for each 256 bytes, those blanks alone
    // would call for 24,576 cells.
    const QString junk = QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row>") +
                         QString(6 * kFree, u' ') + QStringLiteral("</sheetData></worksheet>");
    // The refusal and its wording must be the same whether the rows are read on one thread or
    // split for four.
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        const ReadOutcome read = readWith(dense, threads, kMostCells, kFree);
        EXPECT_TRUE(read.failure.isEmpty()) << read.failure.toStdString();
        EXPECT_EQ(read.cells.size(), 200000);
        EXPECT_EQ(
            readWith(junk, threads, kMostCells, kFree).failure,
            "Could not open this XLSX file: A worksheet is larger than 1 MB and holds fewer than one cell "
            "for each 256 bytes.");
    }
    EXPECT_TRUE(readWith(junk, 1).failure.isEmpty()) << "within the size read freely";
}

} // namespace
