#include "io/csv/CsvFormat.h"
#include "model/CellTextFormatter.h"
#include "support/QtPrinters.h"

#include <QLocale>

#include <gtest/gtest.h>

TEST(CsvFormat, SplitsOneLine) {
    struct Case {
        const char* line;
        QStringList fields;
    };
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}},
        {"a,,c", {"a", "", "c"}},
        {"a,", {"a", ""}},
        {"", {""}},
        {"\"x,y\"", {"x,y"}},
        {"ab\"c,d\"e", {"ab\"c", "d\"e"}},
        {"Monitor 27\" wide,199", {"Monitor 27\" wide", "199"}},
        {"\"quoted\"tail,x", {"quotedtail", "x"}},
        {"\"\",\"\"\"\"", {"", "\""}},
        {"\"say \"\"hi\"\"\",2", {"say \"hi\"", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CsvFormat::parseLine(QString::fromUtf8(c.line)), c.fields);
    }
}

TEST(CsvFormat, ReadsRecordsIntoAtLeast26By500) {
    auto doc = CsvFormat::read("1,2\r\n3,4\r\n");
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    EXPECT_EQ(s.name, "Sheet 1");
    EXPECT_EQ(s.columnCount(), 26);
    EXPECT_EQ(s.rowCount(), 500);
    EXPECT_EQ(s.cellAt(0, 0).value(), "1");
    EXPECT_EQ(s.cellAt(0, 1).value(), "2");
    EXPECT_EQ(s.cellAt(1, 0).value(), "3");
    EXPECT_EQ(s.cellAt(1, 1).displayValue(), "4");
    EXPECT_EQ(s.cellAt(1, 1).kind(), Cell::Kind::Number);
    EXPECT_TRUE(s.cellAt(2, 0).isEmpty());
    EXPECT_EQ(doc.value().changeCount, 0);
}

// A quote inside an unquoted field is a character: the field ends at the next
// comma and the rows after it stay rows.
TEST(CsvFormat, QuoteInsideAFieldKeepsTheRowsApart) {
    auto doc = CsvFormat::read("Monitor 27\" wide,199\nCable,5\n\"a \"\"b\"\"\",3\n");
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    EXPECT_EQ(s.cellAt(0, 0).value(), "Monitor 27\" wide");
    EXPECT_EQ(s.cellAt(0, 1).number(), 199);
    EXPECT_EQ(s.cellAt(1, 0).value(), "Cable");
    EXPECT_EQ(s.cellAt(1, 1).number(), 5);
    EXPECT_EQ(s.cellAt(2, 0).value(), "a \"b\"");
    EXPECT_EQ(s.cellAt(2, 1).number(), 3);
}

// Fields are typed as entered text is; a number keeps a text that is not its
// canonical one.
TEST(CsvFormat, FieldsAreTypedByTheEnteredTextRule) {
    struct Case {
        const char* field;
        Cell::Kind kind;
        const char* value;
    };
    const Case cases[] = {
        {"42", Cell::Kind::Number, "42"},        {"-1.50", Cell::Kind::Number, "-1.50"},
        {"1e3", Cell::Kind::Number, "1e3"},      {"\"7\"", Cell::Kind::Number, "7"},
        {"00123", Cell::Kind::Number, "00123"},  {"true", Cell::Kind::Boolean, "true"},
        {"FALSE", Cell::Kind::Boolean, "FALSE"}, {" 12", Cell::Kind::Text, " 12"},
        {"1.2.3", Cell::Kind::Text, "1.2.3"},    {"truth", Cell::Kind::Text, "truth"},
        {"#N/A", Cell::Kind::Text, "#N/A"},      {"Grüße", Cell::Kind::Text, "Grüße"},
    };
    QByteArray text;
    for (const Case& c : cases)
        text += QByteArray(c.field) + '\n';
    text += "=1+2\n";
    // Another program's syntax the engine cannot parse (a DDE call) stays a
    // text, so no save writes it as a formula.
    text += "\"=cmd|' /C calc'!A0\"\n=SUM(1,\n";
    auto doc = CsvFormat::read(text);
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].field);
        EXPECT_EQ(s.cellAt(i, 0).kind(), cases[i].kind);
        EXPECT_EQ(s.cellAt(i, 0).value(), QString::fromUtf8(cases[i].value));
    }
    EXPECT_EQ(s.cellAt(int(std::size(cases)), 0).formula(), "1+2");
    for (int r = int(std::size(cases)) + 1; r <= int(std::size(cases)) + 2; ++r) {
        EXPECT_FALSE(s.cellAt(r, 0).hasFormula()) << r;
        EXPECT_EQ(s.cellAt(r, 0).kind(), Cell::Kind::Text) << r;
    }
    EXPECT_EQ(s.cellAt(int(std::size(cases)) + 1, 0).value(), "=cmd|' /C calc'!A0");
}

// Limits are checked while reading: the read stops at the first row or field
// past them.
TEST(CsvFormat, RowsAndColumnsPastTheSheetFail) {
    const QString message = "The file has more rows or columns than a sheet can hold.";
    auto wide = CsvFormat::read(QByteArray(16384, ',') + "\n");
    ASSERT_FALSE(wide);
    EXPECT_EQ(wide.error().userMessage(), message);
    ASSERT_TRUE(CsvFormat::read(QByteArray(16383, ',') + "\n"));
    auto tall = CsvFormat::read(QByteArray("1\n").repeated(1048577));
    ASSERT_FALSE(tall);
    EXPECT_EQ(tall.error().userMessage(), message);
    auto full = CsvFormat::read(QByteArray("1\n").repeated(1048576));
    ASSERT_TRUE(full);
    EXPECT_EQ(full.value().sheets[0].rowCount(), 1048576);
}

// A blank line is an empty row: the rows below it keep their places.
TEST(CsvFormat, LineBreakKindsAndBlankLines) {
    auto doc = CsvFormat::read("\na\rb\n\n\nc\r\n\r\nd\r\re\n\n\n");
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    const char* column[] = {"", "a", "b", "", "", "c", "", "d", "", "e", "", ""};
    for (int r = 0; r < int(std::size(column)); ++r)
        EXPECT_EQ(s.cellAt(r, 0).value(), column[r]) << r;
    // Blank lines at the end make no rows, however many.
    auto trailing = CsvFormat::read("x\n" + QByteArray(1100000, '\n'));
    ASSERT_TRUE(trailing);
    EXPECT_EQ(trailing.value().sheets[0].rowCount(), 500);
    // Blank lines count towards the rows a sheet holds.
    EXPECT_FALSE(CsvFormat::read(QByteArray(1048576, '\n') + "x\n"));
    auto last = CsvFormat::read(QByteArray(1048575, '\n') + "x\n");
    ASSERT_TRUE(last);
    EXPECT_EQ(last.value().sheets[0].cellAt(1048575, 0).value(), "x");
}

// A file of CR LF line ends keeps line feeds inside its quoted fields, as
// a typed line break is; a lone CR there stays what it is.
TEST(CsvFormat, QuotedLineBreaksOfCrLfFilesAreLineFeeds) {
    const struct {
        const char* text;
        const char* field;
    } cases[] = {
        {"\"one\r\ntwo\",x\r\n", "one\ntwo"},
        {"\"a\r\n\r\nb\"\r\n", "a\n\nb"},
        {"\"cr\ronly\"\r\n", "cr\ronly"},
        {"\"ends\r\"\r\n", "ends\r"},
        {"\"q\"\"\r\n\"\"x\"\r\n", "q\"\n\"x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto doc = CsvFormat::read(c.text);
        ASSERT_TRUE(doc);
        EXPECT_EQ(doc.value().sheets[0].cellAt(0, 0).value(), QString::fromUtf8(c.field));
        EXPECT_TRUE(doc.value().sheets[0].cellAt(1, 0).isEmpty());
    }
}

// A one-column sheet with a blank row reads back from its own CSV unmoved.
TEST(CsvFormat, BlankRowsSurviveARoundTrip) {
    LumeraDocument doc;
    Sheet& sheet = doc.sheets[0];
    sheet.cellPtr(0, 0)->setContent(CellValue::fromText("top"));
    sheet.cellPtr(3, 0)->setContent(CellValue::number(4));
    const QByteArray text = CsvFormat::write(doc).value();
    EXPECT_EQ(text, "top\n\n\n4\n");
    const auto back = CsvFormat::read(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().sheets[0].cellAt(0, 0).value(), "top");
    EXPECT_TRUE(back.value().sheets[0].cellAt(1, 0).isEmpty());
    EXPECT_EQ(back.value().sheets[0].cellAt(3, 0).number(), 4);
}

TEST(CsvFormat, GrowsPastTheDefaults) {
    QByteArray text;
    for (int r = 0; r < 600; ++r) {
        for (int c = 0; c < 30; ++c)
            text += (c ? "," : "") + QByteArray::number(r * 100 + c);
        text += '\n';
    }
    auto doc = CsvFormat::read(text);
    ASSERT_TRUE(doc);
    const Sheet& s = doc.value().sheets[0];
    EXPECT_EQ(s.rowCount(), 600);
    EXPECT_EQ(s.columnCount(), 30);
    EXPECT_EQ(s.cellAt(599, 29).value(), "59929");
}

TEST(CsvFormat, ShortRecordsArePadded) {
    auto doc = CsvFormat::read("a,b,c,d,e,f,g,h,i,j,k,l,m,n,o,p,q,r,s,t,u,v,w,x,y,z,aa,bb\nx\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc.value().sheets[0].columnCount(), 28);
    EXPECT_EQ(doc.value().sheets[0].cellAt(1, 27).value(), "");
}

TEST(CsvFormat, QuotedFieldsSurviveARoundTrip) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 0)->setValue("line one\nline \"two\"");
    s.cellPtr(0, 1)->setValue("a,b");
    s.cellPtr(0, 2)->setValue("cr\ronly");
    s.cellPtr(1, 0)->setValue("plain");
    s.cellPtr(1, 1)->setValue(QStringLiteral("Gr\u00f6\u00dfe \u2713"));
    auto first = CsvFormat::read(CsvFormat::write(doc).value());
    ASSERT_TRUE(first);
    auto second = CsvFormat::read(CsvFormat::write(first.value()).value());
    ASSERT_TRUE(second);
    for (const auto* d : {&first.value(), &second.value()}) {
        EXPECT_EQ(d->sheets[0].cellAt(0, 0).value(), "line one\nline \"two\"");
        EXPECT_EQ(d->sheets[0].cellAt(0, 1).value(), "a,b");
        EXPECT_EQ(d->sheets[0].cellAt(0, 2).value(), "cr\ronly");
        EXPECT_EQ(d->sheets[0].cellAt(1, 0).value(), "plain");
        EXPECT_EQ(d->sheets[0].cellAt(1, 1).value(), QStringLiteral("Gr\u00f6\u00dfe \u2713"));
    }
}

TEST(CsvFormat, WritesDisplayTextsOfTheFirstSheetOnly) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 0)->setFormula("1+1");
    s.cellPtr(0, 0)->setComputedValue("2");
    s.cellPtr(0, 1)->setValue("5");
    s.cellPtr(0, 2)->setValue("a,b");
    doc.sheets.append(LumeraDocument::newSheet("Other"));
    doc.sheets[1].cellPtr(0, 0)->setValue("other");
    const QByteArray out = CsvFormat::write(doc).value();
    EXPECT_EQ(out, "2,5,\"a,b\"\n");
    EXPECT_FALSE(out.contains("other"));
    EXPECT_FALSE(out.contains("1+1"));
}

TEST(CsvFormat, WritesTheUsedBlockFromA1) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    s.cellPtr(1, 1)->setValue("b");
    s.cellPtr(2, 3)->setValue("d");
    CellFormat bold;
    bold.isBold = true;
    s.cellPtr(5, 6)->setFormat(bold); // formatted but empty: no data
    EXPECT_EQ(CsvFormat::write(doc).value(), ",,,\n,b,,\n,,,d\n");
    auto tooLarge = CsvFormat::write(doc, 5);
    ASSERT_FALSE(tooLarge);
    EXPECT_EQ(tooLarge.error().userMessage(), "The sheet is too large to save as CSV.");
    EXPECT_EQ(CsvFormat::write(LumeraDocument()).value(), "");

    // Long texts in few cells count too, before any text is built.
    LumeraDocument texts;
    for (int r = 0; r < 3; ++r)
        texts.sheets[0].cellPtr(r, 0)->setValue(QString(100, u't'));
    EXPECT_TRUE(CsvFormat::write(texts, 400));
    EXPECT_FALSE(CsvFormat::write(texts, 299));
}

// Each kind of value, as content and as a formula's result, is written as
// the text it shows. A number held as content is written whole, so it reads
// back the same; a computed number as General shows it, without the binary
// noise past 15 significant digits.
TEST(CsvFormat, WritesEachKindOfValueAsItShows) {
    const struct {
        CellValue value;
        const char* text;
        const char* computed = nullptr; // when the result differs from the content
    } cases[] = {
        {CellValue::number(7), "7"},
        {CellValue::number(1.5, "1.50"), "1.50"},
        {CellValue::number(0.1 + 0.2), "0.30000000000000004", "0.3"},
        {CellValue::number(202.17999999999998), "202.17999999999998", "202.18"},
        {CellValue::number(0.7 + 0.1), "0.7999999999999999", "0.8"},
        {CellValue::number(-1.0 / 3), "-0.3333333333333333", "-0.333333333333333"},
        {CellValue::number(1e15), "1e+15", "1000000000000000"},
        {CellValue::number(123456789012345.67), "123456789012345.67", "123456789012346"},
        {CellValue::number(1.5e-7), "1.5e-07", "1.5E-07"},
        {CellValue::boolean(true), "TRUE"},
        {CellValue::boolean(false, "false"), "false"},
        {CellValue::error("#DIV/0!"), "#DIV/0!"},
        {CellValue::fromText("a \"b\""), "\"a \"\"b\"\"\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        LumeraDocument content;
        content.sheets[0].cellPtr(0, 0)->setContent(c.value);
        EXPECT_EQ(CsvFormat::write(content).value(), QByteArray(c.text) + '\n');
        LumeraDocument result;
        Cell* cell = result.sheets[0].cellPtr(0, 0);
        cell->setFormula("A2");
        cell->setResult(c.value);
        const QByteArray computed = c.computed ? QByteArray(c.computed) : QByteArray(c.text);
        EXPECT_EQ(CsvFormat::write(result).value(), computed + '\n');
        // What is written reads back as the number it shows.
        if (c.value.kind() == CellKind::Number) {
            const auto back = CsvFormat::read(computed);
            ASSERT_TRUE(back);
            EXPECT_EQ(back.value().sheets[0].cellAt(0, 0).kind(), Cell::Kind::Number);
        }
    }
}

// A sheet of many rows is written a stretch of rows at a time: the text is
// the one row after row gives, the widest row and the last row far down
// setting the block, the size limit counting the whole text.
TEST(CsvFormat, ManyRowsAreWrittenInOrder) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    constexpr int kRows = 30001;
    s.ensureSize(kRows, 26);
    QByteArray expected;
    for (int r = 0; r < kRows; ++r) {
        QByteArray line;
        if (r % 7 != 3) { // some rows blank
            s.cellPtr(r, 0)->setValue(QString::number(r));
            line += QByteArray::number(r);
        }
        line += ',';
        if (r % 5 == 0) {
            s.cellPtr(r, 1)->setValue(QStringLiteral("t,%1").arg(r));
            line += "\"t," + QByteArray::number(r) + '"';
        }
        line += ',';
        if (r == 17777) {
            s.cellPtr(r, 2)->setValue("wide");
            line += "wide";
        }
        expected += line + '\n';
    }
    const Result<QByteArray> out = CsvFormat::write(doc);
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(out.value(), expected);
    EXPECT_TRUE(CsvFormat::write(doc, expected.size()));
    EXPECT_FALSE(CsvFormat::write(doc, expected.size() - 1));
}

TEST(CsvFormat, DatesAndTimesAreWrittenAsShownAndTheSeparatorIsChosen) {
    QLocale::setDefault(QLocale::c());
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    const struct {
        const char* value;
        qint64 id;
        std::optional<QString> code;
        const char* written;
    } cases[] = {
        {"45292", 14, std::nullopt, nullptr}, // built-in date
        {"45292.5", 0, QStringLiteral("yyyy-mm-dd hh:mm"), "2024-01-01 12:00"},
        {"0.5", 0, QStringLiteral("h:mm"), "12:00"},
        {"0.75", 0, QStringLiteral("h:mm"), "18:00"},
        {"0", 0, QStringLiteral("h:mm"), "0:00"}, // zero and negative times are times too
        {"-0.25", 0, QStringLiteral("h:mm"), "18:00"},
        {"-1.5", 0, QStringLiteral("[h]:mm"), "-36:00"},
        {"1234.5", 0, QStringLiteral("#,##0.00"), "1234.5"},             // numbers stay plain numbers
        {"0.30000000000000004", 0, std::nullopt, "0.30000000000000004"}, // whole, as stored
        {"0.25", 10, std::nullopt, "0.25"},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Cell* cell = s.cellPtr(0, i);
        cell->setValue(QString::fromLatin1(cases[i].value));
        CellFormat f;
        f.numberFormatId = cases[i].id;
        f.numberFormat = cases[i].code;
        cell->setFormat(f);
    }
    const QList<QByteArray> fields =
        CsvFormat::write(doc, CsvFormat::kMaxWrittenChars, ';').value().trimmed().split(';');
    ASSERT_EQ(fields.size(), qsizetype(std::size(cases)));
    // The built-in date shows the locale's short form: whatever it is, it is not the serial.
    EXPECT_NE(fields[0], "45292");
    EXPECT_TRUE(fields[0].contains("2024") || fields[0].contains("24")) << fields[0].toStdString();
    for (int i = 1; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].value);
        EXPECT_EQ(fields[i], cases[i].written);
    }
    s.cellPtr(1, 0)->setValue("a;b");
    EXPECT_TRUE(CsvFormat::write(doc, CsvFormat::kMaxWrittenChars, ';').value().contains("\n\"a;b\";"));
    // A workbook counting from 1904 writes its own dates.
    doc.date1904 = true;
    s.cellPtr(0, 1)->setValue(QStringLiteral("1.5"));
    CellFormat dateTime;
    dateTime.numberFormat = QStringLiteral("yyyy-mm-dd hh:mm");
    s.cellPtr(0, 1)->setFormat(dateTime);
    EXPECT_TRUE(CsvFormat::write(doc).value().contains("1904-01-02 12:00"));
    QLocale::setDefault(QLocale::system());
}

TEST(CsvFormat, BadInput) {
    auto invalid = CsvFormat::read("ok,\xff\xfe\n");
    ASSERT_FALSE(invalid);
    EXPECT_EQ(invalid.error().kind, FileError::Kind::ReadInapplicableStringEncoding);

    // UTF-16 is named, with what to do about it.
    for (const char* mark : {"\xFF\xFE", "\xFE\xFF"}) {
        auto utf16 = CsvFormat::read(QByteArray(mark) + QByteArray("x\0,\0y\0", 6));
        ASSERT_FALSE(utf16);
        EXPECT_EQ(utf16.error().userMessage(), "The file couldn’t be opened because its text is in UTF-16. "
                                               "Save it as UTF-8 text and open it again.");
    }

    auto bom = CsvFormat::read("\xEF\xBB\xBFx,y");
    ASSERT_TRUE(bom);
    EXPECT_EQ(bom.value().sheets[0].cellAt(0, 0).value(), "x");

    auto empty = CsvFormat::read("");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty.value().sheets[0].rowCount(), 500);

    auto nul = CsvFormat::read(QByteArray(4096, '\0'));
    ASSERT_TRUE(nul);
    EXPECT_EQ(nul.value().sheets[0].cellAt(0, 0).value().size(), 4096);

    // A quote never closed is a character of its field, which ends at the
    // comma or the line's end: the rest of the file keeps its cells.
    auto unterminated = CsvFormat::read("a,\"b,c\nd,e\nf,g\"\"h\n");
    ASSERT_TRUE(unterminated);
    const Sheet& lone = unterminated.value().sheets[0];
    const QStringList expected[] = {{"a", "\"b", "c"}, {"d", "e", ""}, {"f", "g\"\"h", ""}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(lone.cellAt(r, c).value(), expected[r][c]) << r << "," << c;
}

namespace {

// The text of one field as a plain cell-by-cell reading gives it.
QByteArray shownField(const Cell& cell, char separator, bool date1904, const CellTextFormatter& formatter) {
    const CellValue shown = cell.shownValue();
    if (shown.isEmpty())
        return {};
    QString text = shown.text();
    if (shown.isNumber() &&
        formatter.showsDateOrTime(cell.format().numberFormatId, cell.format().numberFormat))
        text = formatter.format(text, cell.format().numberFormatId, cell.format().numberFormat, date1904);
    else if (shown.isNumber() && cell.hasFormula())
        text = CellTextFormatter::generalNumberText(shown.numberValue());
    QByteArray utf8 = text.toUtf8();
    if (!utf8.contains(separator) && !utf8.contains('"') && !utf8.contains('\n') && !utf8.contains('\r'))
        return utf8;
    return '"' + utf8.replace("\"", "\"\"") + '"';
}

QByteArray cellByCell(const Sheet& sheet, int rows, int columns, char separator, bool date1904) {
    const CellTextFormatter formatter;
    QByteArray out;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                out += separator;
            out += shownField(sheet.cellAt(r, c), separator, date1904, formatter);
        }
        out += '\n';
    }
    return out;
}

} // namespace

// A large sheet of every kind of cell, written on many threads a piece at a
// time, gives the text a plain reading cell by cell gives, for each separator:
// texts shared by many cells and texts of their own, texts to quote, numbers
// of every shape and with texts of their own, dates and times, results,
// blank rows and formatted cells that hold nothing.
TEST(CsvFormat, WritesAManyThreadedSheetAsACellByCellReadingWould) {
    QLocale::setDefault(QLocale::c());
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    constexpr int kRows = 20000;
    constexpr int kColumns = 14;
    s.ensureSize(kRows + 10, kColumns + 2);
    std::vector<Cell> shared(40);
    const char* sharedTexts[] = {"low",       "high",       "a,b",        "semi;colon",
                                 "tab\there", "say \"hi\"", "two\nlines", "Gr\u00f6\u00dfe \u2713",
                                 "",          " padded "};
    for (size_t i = 0; i < shared.size(); ++i)
        shared[i].setContent(
            CellValue::fromText(QString::fromUtf8(sharedTexts[i % std::size(sharedTexts)]) +
                                (i < std::size(sharedTexts) ? QString() : QString::number(i))));
    CellFormat date;
    date.numberFormat = QStringLiteral("yyyy-mm-dd hh:mm");
    CellFormat time;
    time.numberFormat = QStringLiteral("h:mm");
    CellFormat fixed;
    fixed.numberFormat = QStringLiteral("#,##0.00");
    CellFormat bold;
    bold.isBold = true;
    const double numbers[] = {0,
                              -0.0,
                              7,
                              -7,
                              1.5,
                              0.1 + 0.2,
                              2.25,
                              61868741.25,
                              1e15,
                              1e20,
                              1e-7,
                              0.001,
                              123456789.123,
                              -0.02,
                              999999999999999.0,
                              4503599627370495.5};
    quint64 seed = 42;
    const auto next = [&](quint64 n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return (seed >> 33) % n;
    };
    int lastRow = 0;
    int lastColumn = 0;
    for (int r = 0; r < kRows; ++r) {
        if (r % 97 == 5) // a blank row
            continue;
        const int width = r % 500 == 0 ? kColumns : int(next(kColumns - 2)) + 1;
        for (int c = 0; c < width; ++c) {
            Cell* cell = s.cellPtr(r, c);
            switch (next(12)) {
            case 0: // left blank, or formatted and blank
                if (next(2))
                    cell->setFormat(bold);
                continue;
            case 1:
                *cell = shared[next(shared.size())];
                break;
            case 2:
                cell->setContent(CellValue::fromText(QStringLiteral("own %1, \"%2\"").arg(r).arg(c)));
                break;
            case 3:
                cell->setContent(
                    CellValue::fromText(QString(300 + int(next(50)), QChar(u'x' + int(next(2))))));
                break;
            case 4:
                cell->setContent(CellValue::number(numbers[next(std::size(numbers))]));
                break;
            case 5:
                cell->setContent(CellValue::number(double(next(100000)) / 100 + double(r)));
                break;
            case 6:
                cell->setContent(CellValue::number(1.5, QStringLiteral("1.50")));
                break;
            case 7:
                cell->setContent(CellValue::number(45292.25 + double(r % 300), QString()));
                cell->setFormat(next(3) == 0 ? time : next(2) ? date : fixed);
                break;
            case 8:
                cell->setContent(next(2) ? CellValue::boolean(true) : CellValue::boolean(false, "false"));
                break;
            case 9:
                cell->setFormula("A1");
                cell->setResult(next(2) ? CellValue::error("#DIV/0!") : CellValue::number(double(r) * 0.01));
                break;
            case 10:
                cell->setFormula("A1");
                cell->setResult(next(2) ? CellValue::fromText(QString()) : CellValue::fromText("result"));
                break;
            default:
                cell->setContent(CellValue::number(double(r * kColumns + c)));
                break;
            }
            if (!cell->shownValue().isEmpty()) {
                lastRow = std::max(lastRow, r + 1);
                lastColumn = std::max(lastColumn, c + 1);
            }
        }
    }
    for (char separator : {',', ';', '\t'}) {
        SCOPED_TRACE(separator);
        const QByteArray expected = cellByCell(s, lastRow, lastColumn, separator, false);
        const Result<QByteArray> out = CsvFormat::write(doc, CsvFormat::kMaxWrittenChars, separator);
        ASSERT_TRUE(out.ok());
        EXPECT_EQ(out.value(), expected);
        EXPECT_TRUE(CsvFormat::write(doc, expected.size(), separator));
        EXPECT_FALSE(CsvFormat::write(doc, expected.size() - 1, separator));
    }
    doc.date1904 = true;
    EXPECT_EQ(CsvFormat::write(doc).value(), cellByCell(s, lastRow, lastColumn, ',', true));
    QLocale::setDefault(QLocale::system());
}

// A sheet of few cells whose far corner is used makes a large text: it is
// handed on in order a stretch at a time, never held whole, and the writing
// stops at the first stretch the output refuses.
TEST(CsvFormat, HandsTheTextOnAsItIsMadeAndStopsWhereTheOutputFails) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    constexpr int kRows = 300000;
    constexpr int kColumns = 200;
    s.ensureSize(kRows, kColumns);
    s.cellPtr(0, 0)->setContent(CellValue::fromText(QStringLiteral("first")));
    s.cellPtr(kRows / 2, 3)->setContent(CellValue::number(42));
    s.cellPtr(kRows - 1, kColumns - 1)->setContent(CellValue::fromText(QStringLiteral("last")));

    QByteArray joined;
    size_t largest = 0;
    int stretches = 0;
    const auto keep = [&](const char* data, size_t size) {
        joined.append(data, qsizetype(size));
        largest = std::max(largest, size);
        ++stretches;
        return true;
    };
    ASSERT_FALSE(CsvFormat::writeTo(doc, keep));
    EXPECT_EQ(joined.size(), qsizetype(kRows) * kColumns + 5 + 2 + 4); // separators, line ends and the texts
    EXPECT_TRUE(joined.startsWith("first,,"));
    EXPECT_TRUE(joined.endsWith(",last\n"));
    EXPECT_EQ(joined, CsvFormat::write(doc).value());
    EXPECT_GT(stretches, 20);
    EXPECT_LT(largest, size_t(4) << 20);

    int calls = 0;
    const auto failSecond = [&](const char*, size_t) { return ++calls < 2; };
    EXPECT_TRUE(CsvFormat::writeTo(doc, failSecond));
    EXPECT_EQ(calls, 2);
}

// Long texts make large stretches of few rows: what is held before it is
// handed on is bounded in bytes, not in rows, and a refused stretch ends the
// writing at once.
TEST(CsvFormat, HoldsTheTextInStretchesOfBoundedBytes) {
    LumeraDocument doc;
    Sheet& s = doc.sheets[0];
    constexpr int kRows = 400;
    constexpr int kColumns = 10;
    const QString text(5000, u'x');
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kColumns; ++c)
            s.cellPtr(r, c)->setContent(CellValue::fromText(text));

    qsizetype total = 0;
    size_t largest = 0;
    const auto keep = [&](const char*, size_t size) {
        total += qsizetype(size);
        largest = std::max(largest, size);
        return true;
    };
    ASSERT_FALSE(CsvFormat::writeTo(doc, keep));
    EXPECT_EQ(total, qsizetype(kRows) * (kColumns * (text.size() + 1)));
    EXPECT_LT(largest, size_t(1) << 20); // the whole text is 20 MB

    int calls = 0;
    const auto failFirst = [&](const char*, size_t) { return ++calls > 1; };
    const std::optional<FileError> failed = CsvFormat::writeTo(doc, failFirst);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->userMessage(), QStringLiteral("The CSV text could not be written."));
    EXPECT_EQ(calls, 1);

    // Past the limit it is refused as soon as the text written passes it.
    total = 0;
    const std::optional<FileError> tooLong = CsvFormat::writeTo(doc, keep, qsizetype(3) << 20);
    ASSERT_TRUE(tooLong);
    EXPECT_EQ(tooLong->userMessage(), QStringLiteral("The sheet is too large to save as CSV."));
    EXPECT_LE(total, qsizetype(3) << 20);
}
