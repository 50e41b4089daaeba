#include "formatkit/OOXMLArchive.h"
#include "formula/ParsedFormula.h"
#include "io/DocumentIO.h"
#include "io/ods/OdsDates.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsWriter.h"
#include "model/CellTextFormatter.h"
#include "model/DecimalRounding.h"
#include "model/LumeraDocument.h"
#include "formula/WorkbookRecalc.h"
#include "support/FormatCodeCases.h"
#include "support/QtPrinters.h"

#include "model/SheetGeometry.h"
#include <QRegularExpression>

#include <gtest/gtest.h>
#include <zip.h>

namespace {

// The digit of a stored character where the application has measured none.
constexpr double kDigit = SheetGeometry::kReferenceDigitPixels;

QByteArray writeOds(const QList<Sheet>& sheets) {
    Result<QByteArray> bytes = OdsWriter::write(sheets);
    EXPECT_TRUE(bytes);
    return bytes ? bytes.value() : QByteArray();
}

QString part(const QByteArray& package, const QString& path) {
    auto archive = OOXMLArchive::fromData(package);
    EXPECT_TRUE(archive);
    if (!archive)
        return {};
    auto bytes = archive.value()->readPart(path);
    EXPECT_TRUE(bytes);
    return bytes ? QString::fromUtf8(bytes.value()) : QString();
}

QString content(const QList<Sheet>& sheets) {
    return part(writeOds(sheets), QStringLiteral("content.xml"));
}

// The text of the "table:table-row" elements of the content, one per row
// (a row written with a repeat count stands for that many rows), without
// the rows below the sheet's content that run to its last row.
QStringList rows(const QString& xml) {
    QStringList out;
    static const QRegularExpression row(QStringLiteral(
        "<table:table-row(?=[ >])(?: [^>]*?table:number-rows-repeated=\"(\\d+)\")?[^>]*>(.*?)</table:table-row>"));
    int written = 0;
    for (auto it = row.globalMatch(xml); it.hasNext();) {
        const auto m = it.next();
        const int repeat = m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
        written += repeat;
        if (written >= kMaxRows && !it.hasNext())
            break;
        for (int i = 0; i < repeat; ++i)
            out << m.captured(2);
    }
    return out;
}

// The cells a row's text stands for, repeat counts included.
int cellCount(const QString& row) {
    int count = 0;
    static const QRegularExpression cell(
        QStringLiteral("<table:(?:covered-)?table-cell(?: [^>]*?table:number-columns-repeated=\"(\\d+)\")?"));
    for (auto it = cell.globalMatch(row); it.hasNext();) {
        const auto m = it.next();
        count += m.captured(1).isEmpty() ? 1 : m.captured(1).toInt();
    }
    return count;
}

// Gives `cell` the custom number code `code`.
void setCode(Cell& cell, const char* code) {
    cell.editFormat([&](CellFormat& f) {
        f.numberFormatId = 164;
        f.numberFormat = QString::fromUtf8(code);
    });
}

Sheet sheetWith(std::initializer_list<std::tuple<int, int, const char*>> values) {
    Sheet s = LumeraDocument::newSheet(QStringLiteral("S"));
    for (const auto& [r, c, v] : values)
        s.cellPtr(r, c)->setValue(QString::fromUtf8(v));
    return s;
}

} // namespace

TEST(OdsWriter, PackageEntriesAreDeflatedAfterAStoredMimetype) {
    const QByteArray bytes = writeOds({sheetWith({{0, 0, "x"}})});
    ASSERT_TRUE(bytes.startsWith("PK"));
    zip_error_t error;
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    ASSERT_NE(archive, nullptr);
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
        zip_stat_t st;
        ASSERT_EQ(zip_stat_index(archive, zip_uint64_t(i), 0, &st), 0);
        names << QString::fromUtf8(st.name);
        EXPECT_EQ(st.comp_method, i == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE) << st.name;
    }
    zip_close(archive);
    EXPECT_EQ(names,
              QStringList({"mimetype", "META-INF/manifest.xml", "meta.xml", "content.xml", "styles.xml"}));
    EXPECT_EQ(part(bytes, "mimetype"), "application/vnd.oasis.opendocument.spreadsheet");
    EXPECT_EQ(part(bytes, "META-INF/manifest.xml").size(), 56 + 521);
    EXPECT_EQ(part(bytes, "styles.xml").size(), 56 + 646);
    const QString meta = part(bytes, "meta.xml");
    EXPECT_TRUE(meta.contains(QRegularExpression("<meta:creation-date>(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:"
                                                 "\\d\\dZ)</meta:creation-date><dc:date>\\1</dc:date>")))
        << meta.toStdString();

    const QString empty = part(writeOds({}), "content.xml");
    EXPECT_TRUE(empty.contains(QRegularExpression(
        "<office:body><office:spreadsheet><table:calculation-settings [^>]*/></office:spreadsheet></office:body>")));
    EXPECT_EQ(empty.indexOf("<office:automatic-styles>") + int(strlen("<office:automatic-styles>")),
              56 + 643);
}

TEST(OdsWriter, RowsWrittenAndValueTypes) {
    const QStringList tenth = rows(content({sheetWith({{9, 0, "42"}})}));
    ASSERT_EQ(tenth.size(), 11);
    for (const QString& row : tenth)
        EXPECT_EQ(cellCount(row), 26);
    EXPECT_EQ(rows(content({sheetWith({})})).size(), 2);

    const QString xml =
        content({sheetWith({{0, 0, "42"}, {0, 1, "1,5"}, {0, 2, "inf"}, {0, 3, "a\x01<b>"}})});
    EXPECT_TRUE(xml.contains(
        R"~(<table:table-cell office:value-type="float" office:value="42"><text:p>42</text:p>)~"));
    EXPECT_TRUE(xml.contains(R"~(<table:table-cell office:value-type="string"><text:p>1,5</text:p>)~"));
    EXPECT_TRUE(xml.contains(R"~(<table:table-cell office:value-type="string"><text:p>inf</text:p>)~"));
    EXPECT_TRUE(xml.contains(R"~(<text:p>a&lt;b&gt;</text:p>)~"));

    // Short rows are padded to the table's width.
    Sheet ragged = sheetWith({{0, 0, "a"}, {1, 0, "b"}});
    ragged.writableRow(1, 3);
    for (const QString& row : rows(content({ragged})))
        EXPECT_EQ(cellCount(row), 26);
}

TEST(OdsWriter, FormulasCarryTheirCachedResult) {
    Sheet s = sheetWith({});
    s.cellPtr(0, 1)->setFormula("A1*2");
    s.cellPtr(0, 1)->setComputedValue("6");
    s.cellPtr(0, 2)->setFormula("=1/0");
    s.cellPtr(0, 2)->setComputedValue("#DIV/0!");
    s.cellPtr(0, 3)->setFormula("SUM('My Data'!A1:B2,\"x,y\")");
    const QString xml = content({s});
    EXPECT_TRUE(xml.contains(
        R"~(<table:table-cell table:formula="of:=[.A1]*2" office:value-type="float" office:value="6"><text:p>6</text:p>)~"));
    EXPECT_TRUE(xml.contains(
        R"~(<table:table-cell table:formula="of:=1/0" office:value-type="string"><text:p>#DIV/0!</text:p>)~"));
    EXPECT_TRUE(xml.contains(
        R"~(table:formula="of:=SUM([$&apos;My Data&apos;.A1:.B2];&quot;x,y&quot;)" office:value-type="string"><text:p/>)~"));
}

// After a stopped calculation the formulas are written without the results
// they show, as both other programs then calculate them on open (with a
// result written, LibreOffice shows it as it stands); values and the
// formulas' texts are written as ever. Read back, they calculate.
TEST(OdsWriter, FormulasOfAStoppedCalculationAreWrittenWithoutResults) {
    LumeraDocument doc({sheetWith({})});
    Sheet& s = doc.sheets[0];
    s.cellPtr(0, 0)->setValue(QStringLiteral("5"));
    s.cellPtr(0, 1)->setFormula("A1*2");
    s.cellPtr(0, 1)->setComputedValue("99");
    s.cellPtr(0, 2)->setFormula("B1&\"x\"");
    s.cellPtr(0, 2)->setComputedValue("stale");
    s.cellPtr(0, 3)->setFormula("1/0");
    s.cellPtr(0, 3)->setComputedValue("#DIV/0!");
    doc.calculationIncomplete = true;
    const Result<QByteArray> saved = DocumentIO::save(doc, DocumentType::Ods);
    ASSERT_TRUE(saved);
    const QString xml = part(saved.value(), QStringLiteral("content.xml"));
    EXPECT_TRUE(xml.contains(R"~(office:value-type="float" office:value="5"><text:p>5</text:p>)~")) << "a value";
    EXPECT_TRUE(xml.contains(R"~(<table:table-cell table:formula="of:=[.A1]*2"/>)~"));
    EXPECT_TRUE(xml.contains(R"~(<table:table-cell table:formula="of:=[.B1]&amp;&quot;x&quot;"/>)~"));
    EXPECT_TRUE(xml.contains(R"~(<table:table-cell table:formula="of:=1/0"/>)~"));
    EXPECT_FALSE(xml.contains(QStringLiteral("99")));
    EXPECT_FALSE(xml.contains(QStringLiteral("stale")));

    Result<LumeraDocument> read = DocumentIO::open(saved.value(), QStringLiteral("stopped.ods"), std::nullopt);
    ASSERT_TRUE(read);
    WorkbookRecalc::recalculateAll(read.value());
    EXPECT_EQ(read.value().sheets[0].cellAt(0, 1).displayValue(), "10");
    EXPECT_EQ(read.value().sheets[0].cellAt(0, 2).displayValue(), "10x");
    EXPECT_EQ(read.value().sheets[0].cellAt(0, 3).displayValue(), "#DIV/0!");

    doc.calculationIncomplete = false;
    const QString whole = part(DocumentIO::save(doc, DocumentType::Ods).value(), QStringLiteral("content.xml"));
    EXPECT_TRUE(whole.contains(R"~(table:formula="of:=[.A1]*2" office:value-type="float" office:value="99")~"));
}

TEST(OdsWriter, CellsAreWrittenByTheirType) {
    Sheet s = sheetWith({});
    s.cellPtr(0, 0)->setText("00123");
    s.cellPtr(0, 1)->setBoolean(false);
    s.cellPtr(0, 2)->setError("#N/A");
    s.cellPtr(0, 3)->setFormula("FOO(1)");
    s.cellPtr(0, 3)->setResult(CellValue::error("#NAME? (FOO)"));
    s.cellPtr(0, 4)->setFormula("A1=1");
    s.cellPtr(0, 4)->setResult(CellValue::boolean(true));
    s.cellPtr(0, 5)->setError("#CIRC!");
    const QString xml = content({s});
    struct Case {
        const char* cell;
    };
    const Case cases[] = {
        {R"~(<table:table-cell office:value-type="string"><text:p>00123</text:p>)~"},
        {R"~(<table:table-cell office:value-type="boolean" office:boolean-value="false"><text:p>FALSE</text:p>)~"},
        {R"~(<table:table-cell table:formula="of:=#N/A" office:value-type="string"><text:p>#N/A</text:p>)~"},
        {R"~(<table:table-cell table:formula="of:=FOO(1)" office:value-type="string"><text:p>#NAME?</text:p>)~"},
        {R"~(table:formula="of:=[.A1]=1" office:value-type="boolean" office:boolean-value="true"><text:p>TRUE</text:p>)~"},
        {R"~(<table:table-cell table:formula="of:=#REF!" office:value-type="string"><text:p>#REF!</text:p>)~"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cell);
        EXPECT_TRUE(xml.contains(QString::fromUtf8(c.cell)));
    }
}

TEST(OdsWriter, CellAndColumnStyles) {
    Sheet s = sheetWith({});
    s.cellPtr(0, 0)->editFormat([](CellFormat& f) { f.fontSize = 11; });
    s.cellPtr(0, 1)->editFormat([](CellFormat& f) {
        f.alignment = CellAlignment::Right;
        f.fillColor = "ffff00";
    });
    s.cellPtr(0, 2)->editFormat([](CellFormat& f) { f.wrapText = true; });
    s.columnWidths = {{0, 8.43}, {2, 8.43}, {3, 20}};
    const QString xml = content({s});
    EXPECT_TRUE(xml.contains(R"~(<style:style style:name="ce1" style:family="table-cell">)~"
                             R"~(<style:text-properties fo:font-size="11pt"/></style:style>)~"));
    EXPECT_TRUE(xml.contains(R"~(<style:style style:name="ce2" style:family="table-cell">)~"
                             R"~(<style:table-cell-properties fo:background-color="#FFFF00"/>)~"
                             R"~(<style:paragraph-properties fo:text-align="end"/></style:style>)~"));
    EXPECT_TRUE(xml.contains(R"~(<style:style style:name="ce3" style:family="table-cell">)~"
                             R"~(<style:table-cell-properties fo:wrap-option="wrap"/></style:style>)~"));
    EXPECT_TRUE(xml.contains(
        R"~(<table:table-cell table:style-name="ce1"/><table:table-cell table:style-name="ce2"/>)~"
        R"~(<table:table-cell table:style-name="ce3"/>)~"));
    // Widths at 96 pixels to the inch, 7 a character; columns without one
    // take the default width's style (100 pixels).
    EXPECT_TRUE(
        xml.contains(R"~(<style:style style:name="co1" style:family="table-column">)~"
                     R"~(<style:table-column-properties style:column-width="2.646cm"/></style:style>)~"));
    EXPECT_TRUE(
        xml.contains(R"~(<style:style style:name="co2" style:family="table-column">)~"
                     R"~(<style:table-column-properties style:column-width="1.561cm"/></style:style>)~"));
    EXPECT_TRUE(
        xml.contains(R"~(style:name="co3" style:family="table-column"><style:table-column-properties)~"
                     R"~( style:column-width="3.704cm"/>)~"));
    EXPECT_TRUE(xml.contains(
        R"~(<table:table-column table:style-name="co2" table:default-cell-style-name="Default"/>)~"
        R"~(<table:table-column table:style-name="co1" table:default-cell-style-name="Default"/>)~"
        R"~(<table:table-column table:style-name="co2" table:default-cell-style-name="Default"/>)~"
        R"~(<table:table-column table:style-name="co3" table:default-cell-style-name="Default"/>)~"
        R"~(<table:table-column table:style-name="co1" table:number-columns-repeated="16380" table:default-cell-style-name="Default"/>)~"));

    // Twelve formattings: named by first appearance, listed in plain name order.
    Sheet many = sheetWith({});
    for (int i = 0; i < 12; ++i)
        many.cellPtr(0, i)->editFormat([i](CellFormat& f) { f.fontSize = 8 + i; });
    const QString twelve = content({many});
    QStringList names;
    static const QRegularExpression name(R"~(<style:style style:name="(ce\d+)")~");
    for (auto it = name.globalMatch(twelve); it.hasNext();)
        names << it.next().captured(1);
    EXPECT_EQ(names, QStringList({"ce1", "ce10", "ce11", "ce12", "ce2", "ce3", "ce4", "ce5", "ce6", "ce7",
                                  "ce8", "ce9"}));
    EXPECT_TRUE(twelve.contains(R"~(<style:style style:name="ce10" style:family="table-cell">)~"
                                R"~(<style:text-properties fo:font-size="17pt"/>)~"));
}

TEST(OdsWriter, NumberFormatsAndBordersBecomeStyles) {
    Sheet s = sheetWith({});
    const auto set = [&](int col, double value, int id, const char* code) {
        Cell* cell = s.cellPtr(0, col);
        cell->setNumber(value);
        cell->editFormat([&](CellFormat& f) {
            f.numberFormatId = id;
            if (code)
                f.numberFormat = QString::fromUtf8(code);
        });
    };
    set(0, 45306, 164, "yyyy-mm-dd");
    set(1, 0.125, 10, nullptr);
    set(2, 1234.5, 164, "[$€-407] #,##0.00");
    set(3, 1.75, 164, "[h]:mm:ss");
    set(4, 45306.5, 22, "m/d/yy h:mm");
    set(5, 3, 164, "yyyy-mm-dd"); // shares the first style
    s.cellPtr(1, 0)->editFormat(
        [](CellFormat& f) { f.borderTop = f.borderLeft = f.borderThickBottom = true; });
    // Number styles stand among the common styles, cell styles in the content.
    const QByteArray ods = writeOds({s});
    const QString xml = part(ods, QStringLiteral("styles.xml")) + part(ods, QStringLiteral("content.xml"));
    const QStringList expected = {
        R"~(<number:date-style style:name="N1"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>)~",
        R"~(<number:percentage-style style:name="N2"><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1"/><number:text>%</number:text></number:percentage-style>)~",
        R"~(<number:currency-style style:name="N3"><number:currency-symbol number:language="de" number:country="DE">€</number:currency-symbol><number:text> </number:text><number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/></number:currency-style>)~",
        R"~(<number:time-style style:name="N4" number:truncate-on-overflow="false"><number:hours/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>)~",
        R"~(<style:style style:name="ce1" style:family="table-cell" style:data-style-name="N1"></style:style>)~",
        R"~(<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="2024-01-15"><text:p>)~",
        R"~(<table:table-cell table:style-name="ce2" office:value-type="percentage" office:value="0.125"><text:p>12.50%</text:p>)~",
        R"~(office:value-type="float" office:value="1234.5"><text:p>)~",
        R"~(office:value-type="time" office:time-value="PT42H00M00S">)~",
        R"~(office:value-type="date" office:date-value="2024-01-15T12:00:00">)~",
        R"~(<table:table-cell table:style-name="ce1" office:value-type="date" office:date-value="1900-01-02">)~",
        R"~(<style:table-cell-properties fo:border-top="0.75pt solid #000000" fo:border-bottom="2.5pt solid #000000" fo:border-left="0.75pt solid #000000"/>)~",
    };
    for (const QString& e : expected) {
        SCOPED_TRACE(e.toStdString());
        EXPECT_TRUE(xml.contains(e));
    }

    // What is written reads back as the same formats and values.
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    const Sheet& r = back.value()[0];
    EXPECT_EQ(r.cellAt(0, 0).format().numberFormat.value_or(""), "yyyy-mm-dd");
    EXPECT_EQ(r.cellAt(0, 0).number(), 45306);
    EXPECT_EQ(r.cellAt(0, 1).format().numberFormatId, 10);
    EXPECT_EQ(r.cellAt(0, 2).format().numberFormat.value_or(""), "[$€-407] #,##0.00");
    EXPECT_EQ(r.cellAt(0, 3).format().numberFormat.value_or(""), "[h]:mm:ss");
    EXPECT_EQ(r.cellAt(0, 3).number(), 1.75);
    EXPECT_EQ(r.cellAt(0, 4).number(), 45306.5);
    const CellFormat& edges = r.cellAt(1, 0).format();
    EXPECT_TRUE(edges.borderTop && edges.borderLeft && edges.borderThickBottom);
    EXPECT_FALSE(edges.borderBottom || edges.borderRight);
}

TEST(OdsWriter, NamesAndTextsAreEscaped) {
    Sheet s = sheetWith({{0, 0, "  two  spaces\tand\nlines "}});
    s.name = "A&B<C";
    const QString xml = content({s});
    EXPECT_TRUE(xml.contains(R"~(<table:table table:name="A&amp;B&lt;C">)~"));
    EXPECT_TRUE(xml.contains(R"~(<text:p><text:s text:c="2"/>two <text:s/>spaces<text:tab/>and</text:p>)~"
                             R"~(<text:p>lines<text:s/></text:p>)~"));
}

TEST(OdsWriter, NamesHiddenTablesAndFrozenPanes) {
    LumeraDocument doc;
    Sheet first = sheetWith({{0, 0, "1"}});
    first.name = "It's";
    first.frozenRows = 1;
    first.frozenColumns = 2;
    Sheet twin = sheetWith({{0, 0, "2"}});
    twin.name = "it's";
    twin.isHidden = true;
    doc.sheets = {first, twin};
    NamedRange box;
    box.name = "Box";
    box.sheetName = "It's";
    box.startCol = 0, box.startRow = 0, box.endCol = 1, box.endRow = 2;
    NamedRange rate;
    rate.name = "Twice";
    rate.formula = "'It''s'!$A$1*2";
    doc.namedRanges = {box, rate};
    doc.defaultFontName = "Arial";
    doc.defaultFontSize = 10;
    Result<QByteArray> bytes = OdsWriter::write(doc);
    ASSERT_TRUE(bytes);
    const QString xml = part(bytes.value(), "content.xml");
    EXPECT_TRUE(xml.contains(R"(<table:table table:name="It&apos;s">)")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(R"(<table:table table:name="it&apos;s 2" table:style-name="ta-hidden">)"));
    EXPECT_TRUE(xml.contains(R"(<style:table-properties table:display="false"/>)"));
    const QString quoted = QString("$'It''s'").replace("'", "&apos;");
    EXPECT_TRUE(xml.contains(R"(<table:named-range table:name="Box" table:base-cell-address=")" + quoted +
                             R"(.$A$1" table:cell-range-address=")" + quoted + R"(.$A$1:.$B$3"/>)"));
    EXPECT_TRUE(xml.contains(R"(<table:named-expression table:name="Twice" table:base-cell-address=")" +
                             quoted + R"(.$A$1" table:expression="of:=[)" + quoted + R"(.$A$1]*2"/>)"));
    const QString settings = part(bytes.value(), "settings.xml");
    // The view set's name is a qualified name: its prefix is declared.
    EXPECT_TRUE(settings.contains(R"(xmlns:ooo="http://openoffice.org/2004/office")"));
    EXPECT_TRUE(settings.contains(R"(config:name="ooo:view-settings")"));
    EXPECT_TRUE(
        settings.contains(R"(<config:config-item-map-entry config:name="It&apos;s">)"
                          R"(<config:config-item config:name="HorizontalSplitMode" config:type="short">2<)"));
    EXPECT_TRUE(settings.contains(R"("VerticalSplitPosition" config:type="int">1<)"));
    EXPECT_TRUE(part(bytes.value(), "META-INF/manifest.xml").contains("settings.xml"));

    const Result<LumeraDocument> back = OdsReader(bytes.value()).parseDocument();
    ASSERT_TRUE(back);
    const QList<Sheet>& sheets = back.value().sheets;
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_FALSE(sheets[0].isHidden);
    EXPECT_TRUE(sheets[1].isHidden);
    EXPECT_EQ(sheets[1].name, "it's 2");
    EXPECT_EQ(std::pair(sheets[0].frozenRows, sheets[0].frozenColumns), std::pair(1, 2));
    const QList<NamedRange>& names = back.value().namedRanges;
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[0].name, "Box");
    EXPECT_EQ(names[0].sheetName.value_or(""), "It's");
    EXPECT_EQ(std::tuple(names[0].startCol, names[0].startRow, names[0].endCol, names[0].endRow),
              std::tuple(0, 0, 1, 2));
    EXPECT_EQ(names[1].formula.value_or(""), "'It''s'!$A$1*2");
    // In the default style and in the `Default` style the columns name,
    // where Gnumeric reads it.
    const QString styles = part(bytes.value(), "styles.xml");
    EXPECT_EQ(styles.count(R"(<style:text-properties fo:font-family="Arial" fo:font-size="10pt"/>)"), 2);
    EXPECT_TRUE(styles.contains(R"(<style:style style:name="Default" style:family="table-cell"><style:text-properties)"));
    EXPECT_TRUE(xml.contains(R"(table:number-columns-repeated="16384" table:default-cell-style-name="Default"/>)"));
    EXPECT_EQ(back.value().defaultFontName.value_or(""), "Arial");
    EXPECT_EQ(back.value().defaultFontSize.value_or(0), 10);
}

// The settings say what the criteria mean as Lumera computes them: plain
// text, whole cell, any case, two-digit years in the 1900s.
TEST(OdsWriter, CalculationSettingsSayCriteriaArePlainText) {
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904);
        LumeraDocument doc;
        doc.sheets = {sheetWith({{0, 0, "=COUNTIF(B1:B3,\"Widget (blue)\")"}})};
        doc.date1904 = date1904;
        const QString xml = part(OdsWriter::write(doc).value(), "content.xml");
        const QString settings =
            R"(<office:spreadsheet><table:calculation-settings table:case-sensitive="false")"
            R"( table:search-criteria-must-apply-to-whole-cell="true" table:automatic-find-labels="false")"
            R"( table:use-regular-expressions="false" table:use-wildcards="false" table:null-year="1900")";
        EXPECT_TRUE(xml.contains(settings + (date1904 ? R"(><table:null-date table:date-value="1904-01-01"/>)"
                                                        R"(</table:calculation-settings>)"
                                                      : "/>")))
            << xml.toStdString();
    }
}

TEST(OdsWriter, RoundTripKeepsEveryFieldItWrites) {
    Sheet first = LumeraDocument::newSheet(QStringLiteral("Data & Co"));
    first.cellPtr(0, 0)->setValue("3.50");
    first.cellPtr(0, 1)->setValue("text with  two spaces");
    first.cellPtr(0, 2)->setValue("line 1\n\nline 3");
    first.cellPtr(1, 0)->setFormula("A1*2");
    first.cellPtr(1, 0)->setComputedValue("7");
    first.cellPtr(1, 1)->setFormula("IF(A1>1,\"yes;no\",'Other Sheet'!B3)");
    first.cellPtr(1, 1)->setComputedValue("yes;no");
    first.cellPtr(1, 2)->setFormula("SUM(A1:A2)/0");
    first.cellPtr(1, 2)->setComputedValue("#DIV/0!");
    first.cellPtr(2, 0)->setValue("merged");
    first.cellPtr(2, 0)->editFormat([](CellFormat& f) {
        f.isBold = true;
        f.isItalic = true;
        f.isUnderline = true;
        f.isStrikethrough = true;
        f.fontName = "DejaVu Sans";
        f.fontSize = 14.5;
        f.fontColor = "FF0000";
        f.fillColor = "00FF00";
        f.alignment = CellAlignment::Center;
    });
    first.cellPtr(3, 1)->setValue("hidden under the merge");
    first.cellPtr(4, 4)->editFormat([](CellFormat& f) { f.alignment = CellAlignment::Justify; });
    first.cellPtr(4, 4)->setValue("j");
    first.mergedRegions = {{0, 2, 1, 3}};
    first.cellComments = {{"0,0", "first\nnote"}, {"5,20", "on an empty cell"}};
    first.columnWidths = {{0, 8.43}, {1, 12.5}, {25, 3}};
    Sheet second = LumeraDocument::newSheet(QStringLiteral("Other Sheet"));
    second.cellPtr(2, 1)->setValue("-1e-7");

    Result<QByteArray> bytes = DocumentIO::save(LumeraDocument({first, second}), DocumentType::Ods);
    ASSERT_TRUE(bytes);
    Result<LumeraDocument> reopened = DocumentIO::open(bytes.value(), QStringLiteral("x.ods"), std::nullopt);
    ASSERT_TRUE(reopened);
    const QList<Sheet>& sheets = reopened.value().sheets;
    ASSERT_EQ(sheets.size(), 2);
    const QList<Sheet> original{first, second};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        const Sheet& a = original[i];
        const Sheet& b = sheets[i];
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.rowCount(), a.rowCount());
        EXPECT_EQ(b.columnCount(), a.columnCount());
        // Every column comes back at its width, a column without one at the default.
        for (int c = 0; c < a.columnCount(); ++c)
            EXPECT_NEAR(SheetGeometry::columnCharacters(b, c, kDigit), SheetGeometry::columnCharacters(a, c, kDigit), 0.01)
                << c;
        EXPECT_EQ(b.mergedRegions, a.mergedRegions);
        EXPECT_EQ(b.cellComments, a.cellComments);
        for (int r = 0; r < a.rowCount(); ++r) {
            for (int c = 0; c < a.columnCount(); ++c) {
                SCOPED_TRACE(LumeraDocument::cellLabel(c, r).toStdString());
                const Cell& x = a.cellAt(r, c);
                const Cell& y = b.cellAt(r, c);
                EXPECT_EQ(y.value(), x.value());
                EXPECT_EQ(y.formulaOpt(), x.formulaOpt());
                EXPECT_EQ(y.computedValueOpt(), x.computedValueOpt());
                EXPECT_EQ(y.format(), x.format());
            }
        }
    }
}

TEST(OdsWriter, FarCornerStaysSmallAndComesBack) {
    Sheet s = LumeraDocument::newSheet(QStringLiteral("Far"), kMaxRows, kMaxColumns);
    s.cellPtr(0, 0)->setValue("1");
    s.cellPtr(kMaxRows - 1, kMaxColumns - 1)->setValue("2");
    const QByteArray bytes = writeOds({s});
    EXPECT_LT(bytes.size(), 64 * 1024);
    auto back = DocumentIO::open(bytes, "far.ods", std::nullopt);
    ASSERT_TRUE(back);
    const Sheet& read = back.value().sheets[0];
    EXPECT_EQ(read.cellAt(0, 0).value(), "1");
    EXPECT_EQ(read.cellAt(kMaxRows - 1, kMaxColumns - 1).value(), "2");
    EXPECT_EQ(read.cellAt(5000, 5000).value(), "");
}

// Covered cells and the rows under a merge are written as repeated runs: one
// merge over the whole sheet costs what its rows store, not its area, and
// merges with values between them come back as they were.
TEST(OdsWriter, MergesCostWhatTheirRowsStore) {
    Sheet whole = LumeraDocument::newSheet(QStringLiteral("Whole"), kMaxRows, kMaxColumns);
    whole.cellPtr(0, 0)->setValue("top");
    whole.mergedRegions = {{0, 0, kMaxColumns - 1, kMaxRows - 1}};
    const QByteArray bytes = writeOds({whole});
    EXPECT_LT(part(bytes, "content.xml").size(), 4096);
    auto back = DocumentIO::open(bytes, "whole.ods", std::nullopt);
    ASSERT_TRUE(back);
    EXPECT_EQ(back.value().sheets[0].mergedRegions, whole.mergedRegions);
    EXPECT_EQ(back.value().sheets[0].cellAt(0, 0).value(), "top");
    // Read and written again, it stays as small.
    const Result<QByteArray> again = OdsWriter::write(back.value().sheets);
    ASSERT_TRUE(again);
    EXPECT_LT(part(again.value(), "content.xml").size(), 4096);

    Sheet s = sheetWith({{0, 0, "a"}, {3, 0, "between"}, {6, 4, "e7"}, {20, 2, "below"}});
    s.mergedRegions = {{1, 1, 3, 9}, {5, 0, 7, 2}, {0, 12, 5, 15}, {8, 3, 9, 12}, {2, 2, 4, 4}};
    s.cellComments.insert(Sheet::commentKey(0, 11), "under");
    const Result<QList<Sheet>> read = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(read);
    const Sheet& r = read.value()[0];
    // The last merge overlaps the first and is not kept.
    const auto sorted = [](QList<MergedRegion> m) {
        std::sort(m.begin(), m.end(), [](const MergedRegion& a, const MergedRegion& b) {
            return std::pair(a.startRow, a.startCol) < std::pair(b.startRow, b.startCol);
        });
        return m;
    };
    EXPECT_EQ(sorted(r.mergedRegions), sorted(s.mergedRegions.mid(0, 4)));
    for (const auto& [row, col, text] :
         {std::tuple{0, 0, "a"}, {3, 0, "between"}, {6, 4, "e7"}, {20, 2, "below"}})
        EXPECT_EQ(r.cellAt(row, col).value(), text) << row << "," << col;
    EXPECT_EQ(r.cellComments.value(Sheet::commentKey(0, 11)), "under");
    const QStringList written = rows(content({s}));
    for (qsizetype i = 0; i < written.size(); ++i)
        EXPECT_EQ(cellCount(written[i]), cellCount(written[0])) << i;
}

TEST(OdsWriter, SpillsAreMatrixFormulasAndComeBack) {
    Sheet s = sheetWith({});
    s.cellPtr(0, 0)->setFormula("SEQUENCE(2,2)");
    s.cellPtr(0, 0)->setResult(CellValue::number(1));
    for (const auto& [r, c, v] : {std::tuple(0, 1, 2.0), std::tuple(1, 0, 3.0), std::tuple(1, 1, 4.0)}) {
        s.cellPtr(r, c)->setResult(CellValue::number(v));
        s.cellPtr(r, c)->setSpillResult(true);
    }
    const QString xml = content({s});
    EXPECT_TRUE(xml.contains(
        R"~(table:formula="of:=SEQUENCE(2;2)" table:number-matrix-columns-spanned="2" )~"
        R"~(table:number-matrix-rows-spanned="2" office:value-type="float" office:value="1">)~"));
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    const Sheet& b = back.value()[0];
    EXPECT_EQ(b.cellAt(0, 0).formula(), "SEQUENCE(2,2)");
    EXPECT_FALSE(b.cellAt(0, 0).isSpillResult());
    for (const auto& [r, c] : {std::pair(0, 1), std::pair(1, 0), std::pair(1, 1)}) {
        SCOPED_TRACE(r * 2 + c);
        EXPECT_TRUE(b.cellAt(r, c).isSpillResult());
        EXPECT_TRUE(b.cellAt(r, c).content().isEmpty());
        EXPECT_EQ(b.cellAt(r, c).displayValue(), QString::number(r * 2 + c + 1));
    }
}

// A list's source that is a formula comes back whole.
TEST(OdsWriter, ListSourcesThatAreFormulasComeBackWhole) {
    Sheet s = sheetWith({{0, 0, "1"}});
    const QStringList sources = {"=INDIRECT($A2)", "=Lists!$A$1:INDEX(Lists!$A:$A,COUNTA(Lists!$A:$A))"};
    for (int i = 0; i < sources.size(); ++i) {
        DataValidationRule v;
        v.validationType.listValues = {sources[i]};
        v.startCol = v.endCol = 1 + i;
        v.startRow = 1;
        v.endRow = 4;
        s.dataValidations.append(v);
    }
    Sheet lists = sheetWith({{0, 0, "a"}});
    lists.name = "Lists";
    const Result<QList<Sheet>> back = OdsReader(writeOds({s, lists})).parse();
    ASSERT_TRUE(back);
    const QList<DataValidationRule>& read = back.value()[0].dataValidations;
    ASSERT_EQ(read.size(), sources.size());
    for (int i = 0; i < sources.size(); ++i)
        EXPECT_EQ(read[i].validationType.listValues, QStringList{sources[i]});
}

// Validations of every kind come back as they were; blank validated cells far
// below the values are written as repeats.
TEST(OdsWriter, ValidationsComeBack) {
    Sheet s = sheetWith({{0, 0, "1"}});
    const auto rule = [](ValidationType t, int c1, int r1, int c2, int r2) {
        DataValidationRule v;
        v.validationType = std::move(t);
        v.startCol = c1, v.startRow = r1, v.endCol = c2, v.endRow = r2;
        return v;
    };
    ValidationType list;
    list.listValues = {"North", "So\"uth", "3"};
    DataValidationRule listRule = rule(list, 0, 1, 1, 99999);
    listRule.errorStyle = ValidationErrorStyle::Information;
    listRule.errorTitle = "Region";
    listRule.errorMessage = "Pick\na region";
    listRule.inputTitle = "Pick";
    listRule.inputMessage = "One of three";
    listRule.showDropdown = false;
    s.dataValidations.append(listRule);
    ValidationType source;
    source.listValues = {"'It''s'!$A$1:$A$5"};
    s.dataValidations.append(rule(source, 2, 0, 2, 0));
    ValidationType whole{ValidationType::Kind::WholeNumber, 1, 100, {}, {}, {}, {}, {}, {}};
    s.dataValidations.append(rule(whole, 3, 0, 3, 4));
    ValidationType decimal{ValidationType::Kind::Decimal, {}, 2.5, {}, {}, {}, {}, {}, {}};
    s.dataValidations.append(rule(decimal, 4, 0, 4, 0));
    ValidationType date{ValidationType::Kind::Date, {}, {}, {}, "2024-01-15", "2024-12-31", {}, {}, {}};
    s.dataValidations.append(rule(date, 5, 0, 5, 0));
    ValidationType length{ValidationType::Kind::TextLength, 2, {}, {}, {}, {}, {}, {}, {}};
    s.dataValidations.append(rule(length, 6, 0, 6, 0));
    ValidationType custom{ValidationType::Kind::Custom, {}, {}, {}, {}, {}, "AND(H1>0,H1<Sheet2!A1)", {}, {}};
    s.dataValidations.append(rule(custom, 7, 0, 7, 0));
    // Any value, kept for its prompt.
    DataValidationRule prompt =
        rule(ValidationType{ValidationType::Kind::Any, {}, {}, {}, {}, {}, {}, {}, {}}, 8, 0, 8, 2);
    prompt.inputTitle = "Note";
    prompt.inputMessage = "Anything goes";
    s.dataValidations.append(prompt);
    // Equal to one value, written as the format's own "=".
    ValidationType equal{ValidationType::Kind::WholeNumber, 7, 7, {}, {}, {}, {}, {}, {}};
    s.dataValidations.append(rule(equal, 9, 0, 9, 0));
    // One rule over three ranges apart, its bound read from each cell's left neighbour.
    ValidationType beside{ValidationType::Kind::Decimal, {}, {}, {}, {}, {}, {}, QStringLiteral("J1"), {}};
    DataValidationRule ranges = rule(beside, 10, 0, 10, 1);
    ranges.moreRanges = {{12, 3, 13, 4}, {10, 6, 10, 6}};
    s.dataValidations.append(ranges);

    // A validated cell with a look of its own has a style of its own, so
    // readers that keep validations with styles give it to no other cell.
    for (int r = 0; r < 2; ++r)
        s.cellPtr(r, 0)->editFormat([](CellFormat& f) { f.isBold = true; });
    const QString xml = content({s});
    EXPECT_TRUE(xml.contains(R"(<table:table-cell table:style-name="ce1")"));
    EXPECT_TRUE(xml.contains(R"(table:content-validation-name="val1" table:style-name="ce1-val1")"));
    EXPECT_TRUE(xml.contains(R"(<style:style style:name="ce1-val1" style:family="table-cell">)"));
    EXPECT_TRUE(xml.contains(R"(table:condition="of:cell-content-is-whole-number() and cell-content()=7")"));
    EXPECT_FALSE(xml.contains(R"(is-between(7,7))"));
    EXPECT_TRUE(xml.contains(R"(table:condition="of:cell-content-is-decimal-number() and cell-content()&gt;=[.J1]")"));
    EXPECT_EQ(xml.count(QStringLiteral("table:name=\"val10\"")), 1) << "one validation for three ranges";

    const QByteArray bytes = writeOds({s});
    EXPECT_LT(bytes.size(), 16 * 1024);
    const Result<QList<Sheet>> back = OdsReader(bytes).parse();
    ASSERT_TRUE(back);
    // In reading order, as the cells name them.
    QList<DataValidationRule> read = back.value()[0].dataValidations;
    QList<DataValidationRule> expected = s.dataValidations;
    ASSERT_EQ(read.size(), expected.size());
    const auto byCorner = [](const DataValidationRule& a, const DataValidationRule& b) {
        return std::pair(a.startRow, a.startCol) < std::pair(b.startRow, b.startCol);
    };
    std::sort(read.begin(), read.end(), byCorner);
    std::sort(expected.begin(), expected.end(), byCorner);
    for (qsizetype i = 0; i < read.size(); ++i) {
        SCOPED_TRACE(i);
        expected[i].id = read[i].id;
        EXPECT_EQ(read[i], expected[i]);
        EXPECT_EQ(read[i].validationType, expected[i].validationType);
    }
}

// Codes of several sections are styles mapped by the value's sign, their
// colours as text colours, and read back whole.
TEST(OdsWriter, SectionedNumberFormatsComeBack) {
    const char* codes[] = {"#,##0.00;[Red]-#,##0.00", "0.0;(0.0);0", "[$€] #,##0.00;[Blue]-[$€] #,##0.00",
                           "0.00%", "0.00;-0.00;\"zero\"", "0;[Red]\\(0\\);;"};
    constexpr int kCodes = int(std::size(codes));
    Sheet s = sheetWith({});
    for (int c = 0; c < kCodes; ++c) {
        s.cellPtr(0, c)->setNumber(-1234.5);
        setCode(*s.cellPtr(0, c), codes[c]);
    }
    const QString xml = part(writeOds({s}), QStringLiteral("styles.xml"));
    EXPECT_TRUE(xml.contains(
        R"~(<number:number-style style:name="N1"><style:text-properties fo:color="#ff0000"/><number:text>-</number:text>)~"
        R"~(<number:number number:decimal-places="2" number:min-decimal-places="2" number:min-integer-digits="1" number:grouping="true"/>)~"
        R"~(<style:map style:condition="value()&gt;=0" style:apply-style-name="N1P0"/></number:number-style>)~"));
    // A code of four sections: its main style is the text section's, a text
    // style (a number style there reads as General elsewhere), its numbers mapped.
    EXPECT_TRUE(xml.contains(
        R"~(<number:text-style style:name="N6"><number:text/><style:map style:condition="value()&gt;0" style:apply-style-name="N6P0"/>)~"))
        << xml.toStdString();
    // Scaling commas, fixed denominators and escaped texts become the style's own elements.
    EXPECT_TRUE(part(writeOds({sheetWith({})}), QStringLiteral("styles.xml")).contains("<office:styles>"));
    const QString scaled =
        QString::fromUtf8(*OdsNumberStyle::xml(QStringLiteral("N"), QStringLiteral("#,##0.0,,\\M")));
    EXPECT_EQ(
        scaled,
        QStringLiteral(
            R"~(<number:number-style style:name="N"><number:number number:decimal-places="1" number:min-decimal-places="1")~"
            R"~( number:min-integer-digits="1" number:grouping="true" number:display-factor="1000000"/>)~"
            R"~(<number:text>M</number:text></number:number-style>)~"));
    EXPECT_TRUE(OdsNumberStyle::xml(QStringLiteral("N"), QStringLiteral("# ?/8"))
                    ->contains(R"(number:denominator-value="8")"));
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    // The code read may quote literals ("-"), so each is compared by what it shows.
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int c = 0; c < kCodes; ++c) {
        const QString read = back.value()[0].cellAt(0, c).format().numberFormat.value_or("");
        SCOPED_TRACE(read.toStdString());
        EXPECT_EQ(read.count(u';'), QString::fromUtf8(codes[c]).count(u';'));
        for (const char* value : {"-1234.5", "1234.5", "0"})
            EXPECT_EQ(f.format(value, 164, read), f.format(value, 164, QString::fromUtf8(codes[c])));
    }
}

// The sheet's column width reaches past the used columns, to the sheet's
// last; its row height is the worked-out height of the rows without one of
// their own, and no rows are written past the used ones (other programs
// would read each). Both come back as the sheet's default sizes, with no
// size of their own on the rows and columns that took them.
TEST(OdsWriter, DefaultSizesComeBackWithoutRowsPastTheUsedOnes) {
    Sheet s = sheetWith({{0, 0, "a"}, {1, 1, "b"}});
    s.defaultRowHeight = 17;
    s.defaultColumnWidth = 20;
    s.rowHeights.insert(1, 30);
    s.columnWidths.insert(1, 5);
    const QString xml = content({s});
    // 17 points, 20 characters (145 pixels), 30 points.
    EXPECT_TRUE(xml.contains(R"(style:name="ro1" style:family="table-row"><style:table-row-properties)"
                             R"( style:row-height="0.600cm" style:use-optimal-row-height="true"/>)"));
    EXPECT_TRUE(xml.contains(R"(style:name="ro2" style:family="table-row"><style:table-row-properties)"
                             R"( style:row-height="1.058cm")"));
    EXPECT_TRUE(xml.contains(
        R"(<table:table-column table:style-name="co1" table:default-cell-style-name="Default"/>)"
        R"(<table:table-column table:style-name="co2" table:default-cell-style-name="Default"/>)"
        R"(<table:table-column table:style-name="co1" table:number-columns-repeated="16382")"
        R"( table:default-cell-style-name="Default"/>)"));
    EXPECT_TRUE(xml.contains(R"(style:row-height="1.058cm" style:use-optimal-row-height="false"/>)"));
    EXPECT_EQ(rows(xml).size(), 3);
    EXPECT_FALSE(xml.contains(R"(table:number-rows-repeated)"));
    EXPECT_TRUE(xml.contains(R"(<table:table-row table:style-name="ro2">)"));

    const Result<LumeraDocument> back = DocumentIO::open(writeOds({s}), "sizes.ods", std::nullopt);
    ASSERT_TRUE(back);
    const Sheet& b = back.value().sheets[0];
    // Heights come back to the hundredth of a point the file's centimetres hold.
    EXPECT_NEAR(b.defaultRowHeight.value_or(0), 17, 0.02);
    EXPECT_EQ(b.defaultColumnWidth, 20);
    ASSERT_EQ(b.rowHeights.keys(), QList<int>{1});
    EXPECT_NEAR(b.rowHeights.value(1), 30, 0.02);
    EXPECT_EQ(b.columnWidths, (ColumnRuns<double>{{1, 5}}));
    EXPECT_EQ(b.rowCount(), s.rowCount());
}

// A column's width, look and hidden flag past the used columns are written
// in their runs, to the sheet's last column, and come back so.
TEST(OdsWriter, ColumnRunsPastTheUsedColumnsComeBack) {
    Sheet s = sheetWith({{0, 0, "a"}});
    CellFormat fill;
    fill.fillColor = QStringLiteral("FFFF00");
    s.columnFormats.assign(1, 253, CellFormat::intern(fill));
    s.columnWidths.assign(30, 40, 3);
    s.hiddenColumns.assign(100, kMaxColumns - 1, true);
    for (const DocumentType type : {DocumentType::Ods, DocumentType::Xlsx}) {
        SCOPED_TRACE(int(type));
        LumeraDocument doc({s});
        const Result<QByteArray> bytes = DocumentIO::save(doc, type);
        ASSERT_TRUE(bytes);
        const Result<LumeraDocument> back =
            DocumentIO::open(bytes.value(), type == DocumentType::Ods ? "runs.ods" : "runs.xlsx", std::nullopt);
        ASSERT_TRUE(back);
        const Sheet& b = back.value().sheets[0];
        EXPECT_EQ(b.hiddenColumns, s.hiddenColumns);
        for (const int c : {0, 1, 29, 30, 40, 41, 99, 100, 253, 254, kMaxColumns - 1}) {
            SCOPED_TRACE(c);
            EXPECT_NEAR(SheetGeometry::columnCharacters(b, c, kDigit), SheetGeometry::columnCharacters(s, c, kDigit), 0.01);
            EXPECT_EQ(b.shownFormat(Cell(), c)->fillColor.has_value(), c >= 1 && c <= 253);
        }
    }
}

// Outline groups are nested row groups, a collapsed one not shown and its
// rows hidden for other programs; they come back as groups, their rows the
// groups' to show again.
TEST(OdsWriter, OutlineGroupsAreRowGroups) {
    Sheet s = sheetWith({{0, 0, "Region"}});
    for (int r = 1; r <= 10; ++r)
        s.cellPtr(r, 0)->setValue(QString::number(r));
    const auto group = [](int start, int end, int level, bool collapsed) {
        OutlineGroup g;
        g.startRow = start;
        g.endRow = end;
        g.level = level;
        g.isCollapsed = collapsed;
        g.summaryRow = end + 1;
        return g;
    };
    s.outlineGroups = {group(1, 3, 1, true), group(5, 9, 1, false), group(6, 7, 2, true)};
    s.hiddenRows = {10};
    const QString xml = content({s});
    const qsizetype first = xml.indexOf(R"(<table:table-row-group table:display="false">)");
    const qsizetype second = xml.indexOf(R"(<table:table-row-group><table:table-row)");
    ASSERT_GE(first, 0);
    ASSERT_GT(second, first);
    EXPECT_EQ(xml.count("<table:table-row-group"), 3);
    EXPECT_EQ(xml.count("</table:table-row-group>"), 3);
    EXPECT_EQ(xml.count(R"(table:visibility="collapse")"), 3 + 2 + 1);

    const Result<LumeraDocument> back = DocumentIO::open(writeOds({s}), "groups.ods", std::nullopt);
    ASSERT_TRUE(back);
    const Sheet& b = back.value().sheets[0];
    ASSERT_EQ(b.outlineGroups.size(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(b.outlineGroups[i].startRow, s.outlineGroups[i].startRow);
        EXPECT_EQ(b.outlineGroups[i].endRow, s.outlineGroups[i].endRow);
        EXPECT_EQ(b.outlineGroups[i].level, s.outlineGroups[i].level);
        EXPECT_EQ(b.outlineGroups[i].isCollapsed, s.outlineGroups[i].isCollapsed);
    }
    EXPECT_EQ(b.hiddenRows, (QSet<int>{10}));

    // A group that crosses the end of the one around it ends with it.
    s.outlineGroups = {group(1, 5, 1, false), group(4, 8, 2, true)};
    const QString crossing = content({s});
    EXPECT_EQ(crossing.count("<table:table-row-group"), 2);
    EXPECT_EQ(crossing.count("</table:table-row-group>"), 2);
    const Result<LumeraDocument> again = DocumentIO::open(writeOds({s}), "groups.ods", std::nullopt);
    ASSERT_TRUE(again);
    ASSERT_EQ(again.value().sheets[0].outlineGroups.size(), 2);
    EXPECT_EQ(again.value().sheets[0].outlineGroups[1].endRow, 5);
}

// Every code of the table of codes from stored files, saved as ODS and read
// back, shows what it showed.
TEST(OdsWriter, CodesShowTheSameAfterARoundTrip) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const int count = int(std::size(kFormatCodeCases));
    Sheet s = sheetWith({});
    for (int i = 0; i < count; ++i) {
        Cell* cell = s.cellPtr(i, 0);
        cell->setValue(QString::fromUtf8(kFormatCodeCases[i].value));
        setCode(*cell, kFormatCodeCases[i].code);
    }
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int i = 0; i < count; ++i) {
        const FormatCodeCase& c = kFormatCodeCases[i];
        const Cell& cell = back.value()[0].cellAt(i, 0);
        SCOPED_TRACE(std::string(c.value) + " | " + c.code + " | read as " +
                     cell.format().numberFormat.value_or(QString()).toStdString());
        EXPECT_EQ(f.cellText(cell), QString::fromUtf8(c.expected));
    }
    QLocale::setDefault(before);
}

// A number a time or date format shows is written with the seconds its 15
// digits give: true fractions of a second kept, binary noise beside a whole
// second (what 1:01:00 is stored as) written as that second; it comes back
// the same number at those digits.
TEST(OdsWriter, TimesAndDatesKeepTheirSecondsWithoutNoise) {
    const struct {
        double value;
        const char* code;
        const char* written;
    } cases[] = {
        {1.5 / 86400, "[h]:mm:ss.0", R"(office:time-value="PT00H00M01.5S")"},
        {0.042361111111111106, "h:mm:ss", R"(office:time-value="PT01H01M00S")"},
        {0.999999, "hh:mm:ss", R"(office:time-value="PT23H59M59.9136S")"},
        {2.75, "[h]:mm", R"(office:time-value="PT66H00M00S")"},
        {45000.123456789, "yyyy-mm-dd hh:mm:ss.000", R"(office:date-value="2023-03-15T02:57:46.66657")"},
        {45000.5, "yyyy-mm-dd hh:mm", R"(office:date-value="2023-03-15T12:00:00")"},
        {36892 + 3661.01 / 86400, "yyyy-mm-dd hh:mm:ss.00", R"(office:date-value="2001-01-01T01:01:01.01")"},
        // Noise a hair before midnight is the next day.
        {45000.99999999999, "yyyy-mm-dd hh:mm:ss", R"(office:date-value="2023-03-16")"},
        // A number 15 digits tell from a whole second keeps its own digits.
        {0.0423611111111113, "h:mm:ss", R"(office:time-value="PT01H01M00.00000000002S")"},
    };
    Sheet s = sheetWith({});
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Cell* cell = s.cellPtr(i, 0);
        cell->setNumber(cases[i].value);
        setCode(*cell, cases[i].code);
    }
    for (const bool date1904 : {false, true}) {
        SCOPED_TRACE(date1904);
        LumeraDocument doc({s});
        doc.date1904 = date1904;
        const Result<QByteArray> bytes = DocumentIO::save(doc, DocumentType::Ods);
        ASSERT_TRUE(bytes);
        const QString xml = part(bytes.value(), QStringLiteral("content.xml"));
        const Result<LumeraDocument> back = DocumentIO::open(bytes.value(), "times.ods", std::nullopt);
        ASSERT_TRUE(back);
        for (int i = 0; i < int(std::size(cases)); ++i) {
            SCOPED_TRACE(cases[i].code);
            if (!date1904) {
                EXPECT_TRUE(xml.contains(QString::fromUtf8(cases[i].written))) << cases[i].written;
            }
            EXPECT_TRUE(DecimalRounding::same(back.value().sheets[0].cellAt(i, 0).number(), cases[i].value))
                << back.value().sheets[0].cellAt(i, 0).number();
        }
    }
    EXPECT_EQ(OdsDates::durationText(1.5 / 86400), QStringLiteral("PT00H00M01.5S"));
}

// Every minute of a day, however it was worked out, is written as that
// minute, which programs that read no fraction of a second read the same.
TEST(OdsWriter, EveryMinuteOfADayIsWrittenAsThatMinute) {
    for (int minute = 0; minute < 1440; ++minute) {
        const int h = minute / 60;
        const int m = minute % 60;
        const QString expected = QStringLiteral("PT%1H%2M00S").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0'));
        for (const double value : {minute / 1440.0, (h * 3600 + m * 60) / 86400.0, h / 24.0 + m / 1440.0}) {
            EXPECT_EQ(OdsDates::durationText(value), expected) << value;
            EXPECT_EQ(OdsDates::dateText(45000 + value, 0).value_or(QString()),
                      minute == 0 ? QStringLiteral("2023-03-15")
                                  : QStringLiteral("2023-03-15T%1:%2:00").arg(h, 2, 10, QChar(u'0')).arg(m, 2, 10, QChar(u'0')))
                << value;
        }
    }
}

// A locale in a code ("[$-409]") is no currency: the number style names the
// locale's language and country, shows no symbol, and the code comes back;
// a locale of no language (the system's) is left out, the rest of the code
// kept. A currency keeps its symbol and its locale.
TEST(OdsWriter, LocalesInCodesAreNoCurrency) {
    const struct {
        const char* code;
        double value;
        const char* element;
        const char* back;
        const char* shown;
    } cases[] = {
        {"[$-409]d-mmm-yy", 38218, R"(<number:date-style style:name="N1" number:language="en" number:country="US"><number:day/>)",
         "[$-409]d-mmm-yy", "19-Aug-04"},
        {"[$-F400]h:mm:ss AM/PM", 0.75, R"(<number:time-style style:name="N2"><number:hours/>)", "h:mm:ss AM/PM",
         "6:00:00 PM"},
        {"[$-407]00", 5, R"(<number:number-style style:name="N3" number:language="de" number:country="DE"><number:number)",
         "[$-407]00", "05"},
        {"[$-f8f1]d-mmm-yy", 38218, R"(<number:date-style style:name="N4"><number:day/>)", "d-mmm-yy", "19-Aug-04"},
        {"[$£-809]#,##0.00", 2.5,
         R"(<number:currency-style style:name="N5"><number:currency-symbol number:language="en" number:country="GB">£</number:currency-symbol>)",
         "[$£-809]#,##0.00", "£2.50"},
    };
    Sheet s = sheetWith({});
    for (int i = 0; i < int(std::size(cases)); ++i) {
        Cell* cell = s.cellPtr(i, 0);
        cell->setNumber(cases[i].value);
        setCode(*cell, cases[i].code);
    }
    const QByteArray ods = writeOds({s});
    const QString xml = part(ods, QStringLiteral("styles.xml")) + part(ods, QStringLiteral("content.xml"));
    EXPECT_FALSE(xml.contains(u"<number:currency-symbol>$"));
    const Result<QList<Sheet>> back = OdsReader(ods).parse();
    ASSERT_TRUE(back);
    const CellTextFormatter f(QLocale(QLocale::English, QLocale::UnitedStates));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].code);
        EXPECT_TRUE(xml.contains(QString::fromUtf8(cases[i].element)));
        const Cell& cell = back.value()[0].cellAt(i, 0);
        EXPECT_EQ(cell.format().numberFormat.value_or(QString()), QString::fromUtf8(cases[i].back));
        EXPECT_EQ(f.cellText(cell), QString::fromUtf8(cases[i].shown));
    }
}

// Thousands of validations, each of a whole row or of a whole column: each
// cell names the first rule that holds it, the names in runs found from the
// rules' column ends, and every rule comes back with its cells.
TEST(OdsWriter, ManyWholeRowAndColumnValidationsComeBack) {
    Sheet s = sheetWith({{0, 0, "1"}, {3, 2, "x"}});
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::WholeNumber;
    rule.validationType.min = 1;
    for (int c = 0; c < 200; c += 2) { // every other column, whole
        rule.startCol = rule.endCol = c;
        rule.startRow = 0;
        rule.endRow = kMaxRows - 1;
        s.dataValidations.append(rule);
    }
    for (int r = 0; r < 100; ++r) { // whole rows, below the columns' rules
        rule.startCol = 0;
        rule.endCol = kMaxColumns - 1;
        rule.startRow = rule.endRow = r;
        s.dataValidations.append(rule);
    }
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    const QList<DataValidationRule>& rules = back.value()[0].dataValidations;
    // A cell of an even column is its column's rule; one of an odd column in
    // the first 100 rows is its row's (whose cells are the row's blocks
    // between the columns' rules: one rule over several ranges, the first
    // its first block); the rest of an odd column, none.
    const auto ruleAt = [&](int r, int c) -> const DataValidationRule* {
        for (const DataValidationRule& v : rules)
            if (v.applies(c, r))
                return &v;
        return nullptr;
    };
    for (const auto& [r, c] : {std::pair{0, 0}, {3, 2}, {99, 198}, {5000, 100}, {kMaxRows - 1, 0}}) {
        SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
        const DataValidationRule* v = ruleAt(r, c);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->startCol, c);
        EXPECT_EQ(v->endRow, kMaxRows - 1);
    }
    for (const auto& [r, c] : {std::pair{0, 1}, {99, 99}, {99, 201}, {99, kMaxColumns - 1}}) {
        const DataValidationRule* v = ruleAt(r, c);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->startRow, r);
        EXPECT_EQ(v->endRow, r);
    }
    EXPECT_EQ(ruleAt(100, 1), nullptr);
    EXPECT_EQ(ruleAt(kMaxRows - 1, 201), nullptr);
}

// Each range of a rule is a record the save builds and names in its cells:
// rules of many ranges each are written within what a save builds, and
// past it the save is refused before any is made.
TEST(OdsWriter, RulesOfManyRangesAreChargedAsCells) {
    Sheet s = sheetWith({{0, 0, "1"}});
    DataValidationRule rule;
    rule.validationType.kind = ValidationType::Kind::WholeNumber;
    rule.validationType.min = 1;
    QList<RuleRange> ranges;
    for (int c = 0; c < 2000; c += 2)
        ranges.append(RuleRange{c, 0, c, kMaxRows - 1});
    setRuleRanges(rule, ranges);
    for (int i = 0; i < 100; ++i)
        s.dataValidations.append(rule);
    const Result<QList<Sheet>> back = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(back);
    ASSERT_EQ(back.value()[0].dataValidations.size(), 1) << "each cell names the first rule over it";
    EXPECT_EQ(ruleRanges(back.value()[0].dataValidations[0]), ranges);

    for (int i = 0; i < 4200; ++i)
        s.dataValidations.append(rule);
    const Result<QByteArray> refused = OdsWriter::write(QList<Sheet>{s});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().userMessage(),
              "ODS export failed: its validation rules cover more than 4,194,304 ranges, the most a save writes.");
}

// A save has no shared texts: each cell writes its text again, and what it
// writes is charged before it is written. One long text in many cells passes
// the budget and the save says so, rather than write it hundreds of times.
TEST(OdsWriter, ALongTextInManyCellsIsRefusedBeforeItIsWritten) {
    Sheet sheet(QStringLiteral("Texts"), 200, 1);
    const QString text(1'000'000, u'm');
    for (int r = 0; r < 200; ++r)
        sheet.cellPtr(r, 0)->setValue(text);
    const Result<QByteArray> refused = OdsWriter::write(QList<Sheet>{sheet});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().userMessage(),
              "ODS export failed: it would write more than 138.3 million characters of texts and formulas, the "
              "most a workbook of its cells and texts may write as ODS.");
    sheet.ensureSize(200, 1);
    for (int r = 20; r < 200; ++r)
        sheet.cellPtr(r, 0)->setValue(QStringLiteral("short"));
    EXPECT_TRUE(OdsWriter::write(QList<Sheet>{sheet}).ok());
}

// A note is written with the size LibreOffice gives a new one: without a
// size, LibreOffice lays a long note out at no width and takes minutes and
// twice the memory to open the file. Its lines stay paragraphs.
TEST(OdsWriter, NotesHaveASizeAndAParagraphPerLine) {
    Sheet s = sheetWith({{0, 0, "a"}});
    s.cellComments.insert(Sheet::commentKey(0, 0), QString(12000, u'x') + QStringLiteral("\nsecond"));
    const QString written = content({s});
    EXPECT_TRUE(written.contains(QStringLiteral(R"(svg:width="2.9cm" svg:height="1.8cm">)")));
    EXPECT_TRUE(written.contains(QStringLiteral("</text:p><text:p>second</text:p></office:annotation>")));
    const Result<QList<Sheet>> read = OdsReader(writeOds({s})).parse();
    ASSERT_TRUE(read);
    EXPECT_EQ(read.value()[0].cellComments.value(Sheet::commentKey(0, 0)), s.cellComments.value(Sheet::commentKey(0, 0)));
}

// What an ODS save may write follows what the workbook holds, not the file
// it came from: a workbook made here writes a table of short texts in
// millions of cells, distinct long texts and a long formula in every row.
TEST(OdsWriter, WhatASaveWritesFollowsWhatTheWorkbookHolds) {
    struct Case {
        const char* name;
        int rows;
        int columns;
        int textLength; // 0: a formula of `formula` in each cell instead
        int distinctTexts;
    };
    const Case cases[] = {
        // 300,000 rows of 8 texts of 60 characters (144 million written).
        {"ShortTextsInEveryCell", 300000, 8, 60, 8},
        // Distinct long texts are held once each: written.
        {"DistinctLongTexts", 2000, 1, 40000, 2000},
        // A formula of some 300 characters in each of 200,000 cells.
        {"LongFormulaInEveryRow", 200000, 1, 0, 0},
    };
    const QString formula = QStringLiteral("IF(ISBLANK(A1),\"\",IFERROR(VLOOKUP(A1,$D$1:$F$900,3,FALSE),0)*") +
                            QStringLiteral("(1+B1)+").repeated(30) + QStringLiteral("0)");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LumeraDocument doc;
        Sheet& sheet = doc.sheets[0];
        sheet.resize(c.rows, c.columns);
        const ParsedFormulaPtr form = ParsedFormula::parse(formula, 0, 7);
        QList<QString> texts;
        for (int i = 0; i < c.distinctTexts; ++i)
            texts.append(QString::number(i).leftJustified(c.textLength, u't'));
        for (int r = 0; r < c.rows; ++r) {
            std::span<Cell> row = sheet.writableRow(r, c.columns);
            for (int col = 0; col < c.columns; ++col) {
                if (c.textLength == 0)
                    row[size_t(col)].setSharedFormula(form.ref(), r, 7);
                else
                    row[size_t(col)].setText(texts[(r * c.columns + col) % c.distinctTexts]);
            }
        }
        const Result<QByteArray> saved = OdsWriter::write(doc);
        EXPECT_TRUE(saved.ok()) << (saved ? "" : saved.error().userMessage().toStdString());
    }
}
