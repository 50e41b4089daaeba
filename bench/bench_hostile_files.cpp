#include "BenchMemory.h"
#include "LedgerWorkbook.h"
#include "StreamedPackage.h"
#include "TunedBenchmarkMain.h"
#include "WholeProcess.h"
#include "formatkit/OOXMLArchive.h"
#include "formula/FormulaAdjuster.h"
#include "formula/WorkbookRecalc.h"
#include "io/DocumentIO.h"
#include "io/csv/CsvFormat.h"
#include "model/LumeraDocument.h"
#include "tools/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

// Small files that ask for much: a merge over the whole sheet, spans and
// repeat counts past what a sheet holds, thousands of sheets, a part that
// inflates to hundreds of megabytes, entity declarations, deep nesting,
// number-format codes of millions of characters, array areas and spills of
// whole columns, builders inside builders, package entries that share their
// bytes, documents of millions of paragraphs, runs and table cells. Each case
// of the table is a file built here and opened, recalculated where that is
// the point, and saved or printed by the converters (lumera-convert,
// orvex-convert) as processes of their own, as a user runs them. A case ends
// in one of three ways: the file opens and its output is written (and holds
// what it must); the file is refused with a message and leaves no output; or
// its calculation, asking hours, is stopped by the converter's time limit
// and leaves no output.
// Either way the run is held to 30 CPU seconds and 500 MB (20 times the input
// plus 100 MB for an input of more than 20 MB). The counters give the
// input's size, the CPU time, the peak memory and the outcome. A run past a
// bound, with another outcome than its case asks for, or whose output is
// wrong is an error, and the program then ends with a failure.
namespace {

constexpr double kBoundSeconds = 30;
constexpr int kTimeLimitSeconds = 3; // the converter's, for a calculation: on every core, within the bound
constexpr double kBoundMB = 500;
int failedRuns = 0; // runs past a bound or with a wrong outcome

void fail(benchmark::State& state, const QString& why) {
    ++failedRuns;
    state.SkipWithError(why.toStdString().c_str());
}

// ---- Producers of parts: each appends its next piece and returns false once
// it has appended its last.

// `head`, then `piece` `count` times, then `tail`.
std::function<bool(QByteArray&)> repeated(QByteArray head, QByteArray piece, qint64 count, QByteArray tail) {
    return [=, done = qint64(-1)](QByteArray& out) mutable {
        if (done < 0) {
            out += head;
            done = 0;
            return true;
        }
        for (int i = 0; i < 4096 && done < count; ++i, ++done)
            out += piece;
        if (done < count)
            return true;
        out += tail;
        return false;
    };
}

// Each piece its number of times, in turn.
std::function<bool(QByteArray&)> inTurn(QList<std::pair<QByteArray, qint64>> pieces) {
    return [=, at = qsizetype(0), done = qint64(0)](QByteArray& out) mutable {
        for (int i = 0; i < 4096 && at < pieces.size(); ++i) {
            out += pieces[at].first;
            if (++done >= pieces[at].second) {
                ++at;
                done = 0;
            }
        }
        return at < pieces.size();
    };
}

// What `inner` produces between `head` and `tail`.
std::function<bool(QByteArray&)> framed(QByteArray head, std::function<bool(QByteArray&)> inner, QByteArray tail) {
    return [=, started = false](QByteArray& out) mutable {
        if (!std::exchange(started, true)) {
            out += head;
            return true;
        }
        if (inner(out))
            return true;
        out += tail;
        return false;
    };
}

// What each of `producers` produces, one after the other.
std::function<bool(QByteArray&)> inTurn(std::vector<std::function<bool(QByteArray&)>> producers) {
    return [producers = std::move(producers), at = size_t(0)](QByteArray& out) mutable {
        while (at < producers.size() && !producers[at](out))
            ++at;
        return at < producers.size();
    };
}

// ---- Workbooks

const QByteArray kOdsNamespaces =
    R"( xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")";

// A worksheet's start tag and what follows it.
QByteArray worksheetHead(const char* rest = "") {
    return QByteArray(R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)") + rest;
}

// An ODS whose spreadsheet holds what `tables` produces.
bool writeOdsTables(const QString& path, const std::function<bool(QByteArray&)>& tables) {
    return StreamedPackage::write(
        path, {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.spreadsheet"), true},
               {"content.xml",
                framed("<office:document-content" + kOdsNamespaces + "><office:body><office:spreadsheet>", tables,
                       "</office:spreadsheet></office:body></office:document-content>")}});
}

// An ODS of one table whose rows `rows` produces.
bool writeOds(const QString& path, const std::function<bool(QByteArray&)>& rows) {
    return writeOdsTables(path, framed("<table:table table:name=\"T\">", rows, "</table:table>"));
}

// An ODS of one row of `columns` numbers repeated `rows` times.
void writeRepeatedNumbers(const QString& path, qint64 rows, qint64 columns) {
    writeOds(path, StreamedPackage::text(R"(<table:table-row table:number-rows-repeated=")" + QByteArray::number(rows) +
                                         R"("><table:table-cell office:value-type="float" office:value="1")"
                                         R"( table:number-columns-repeated=")" +
                                         QByteArray::number(columns) +
                                         R"("><text:p>1</text:p></table:table-cell></table:table-row>)"));
}

std::function<bool(QByteArray&)> sheetXml(const QByteArray& inside, const QByteArray& after = {},
                                          const QByteArray& prolog = {}) {
    return StreamedPackage::text(prolog + worksheetHead("<sheetData>") + inside + "</sheetData>" + after +
                                 "</worksheet>");
}

// A worksheet of `inside` rows with `before` ahead of its sheet data (views,
// columns, the sheet's format) and `after` behind it.
std::function<bool(QByteArray&)> sheetWith(const QByteArray& before, const QByteArray& inside,
                                           const QByteArray& after = {}) {
    return StreamedPackage::text(
        R"(<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
        R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)" +
        before + "<sheetData>" + inside + "</sheetData>" + after + "</worksheet>");
}

// A styles part holding `inside` (formats, cell styles, differential styles).
StreamedPackage::Part stylesPart(const QByteArray& inside) {
    return {"xl/styles.xml",
            StreamedPackage::text(R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                                  inside + "</styleSheet>")};
}

// A shared-strings part of the one text `text`.
QByteArray oneSharedString(const QByteArray& text) {
    return R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + text +
           "</t></si></sst>";
}

// An XLSX of one sheet of one row holding `cells`.
void writeOneRow(const QString& path, const QByteArray& cells, const QByteArray& sharedStrings = {}) {
    LedgerWorkbook::writeXlsxPackage(path, {{"Sheet", sheetXml("<row r=\"1\">" + cells + "</row>")}},
                                     sharedStrings);
}

// An XLSX of `cells` numbers in column A under one number format whose code
// is `piece` written `count` times between `head` and `tail`.
void writeXlsxWithCode(const QString& path, const QByteArray& head, const QByteArray& piece, qint64 count,
                       const QByteArray& tail, int cells) {
    QByteArray rows;
    for (int r = 1; r <= cells; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\" s=\"1\"><v>1234.5</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        path, {{"Codes", sheetXml(rows)}}, {},
        {{"xl/styles.xml",
          repeated(R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                   R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" +
                       head,
                   piece, count,
                   tail + R"("/></numFmts><cellXfs count="2"><xf numFmtId="0"/>)"
                          R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs></styleSheet>)")}});
}

// Points the central-directory entries of the parts named `prefix` N `suffix`
// (N from 2) at the bytes of part 1: a package whose entries share one set
// of bytes. False when the package is not as written here.
bool shareFirstEntry(const QString& path, const QByteArray& prefix, const QByteArray& suffix) {
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    QByteArray data = file.readAll();
    const auto field = [&](qsizetype at, int bytes) {
        quint32 v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = (v << 8) | quint8(data[at + i]);
        return v;
    };
    const qsizetype end = data.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return false;
    const quint32 entries = field(end + 10, 2);
    qsizetype at = field(end + 16, 4);
    qsizetype first = -1;
    QList<qsizetype> others;
    for (quint32 i = 0; i < entries && data.mid(at, 4) == QByteArray("PK\x01\x02", 4); ++i) {
        const int nameLength = int(field(at + 28, 2));
        const QByteArray name = data.mid(at + 46, nameLength);
        if (name == prefix + "1" + suffix)
            first = at;
        else if (name.startsWith(prefix) && name.endsWith(suffix))
            others.append(at);
        at += 46 + nameLength + field(at + 30, 2) + field(at + 32, 2);
    }
    if (first < 0 || others.isEmpty())
        return false;
    // Method, time, date, CRC, sizes; the local header's offset.
    for (const qsizetype other : std::as_const(others)) {
        data.replace(other + 10, 16, data.mid(first + 10, 16));
        data.replace(other + 42, 4, data.mid(first + 42, 4));
    }
    return file.seek(0) && file.write(data) == data.size();
}

// A drawing anchor from (fromCol, fromRow) to (toCol, toRow) showing the chart rId1.
QByteArray chartAnchor(int fromCol, int fromRow, int toCol, int toRow) {
    const auto cell = [](const char* end, int col, int row) {
        return "<xdr:" + QByteArray(end) + "><xdr:col>" + QByteArray::number(col) +
               "</xdr:col><xdr:colOff>0</xdr:colOff><xdr:row>" + QByteArray::number(row) +
               "</xdr:row><xdr:rowOff>0</xdr:rowOff></xdr:" + end + ">";
    };
    return "<xdr:twoCellAnchor>" + cell("from", fromCol, fromRow) + cell("to", toCol, toRow) +
           "<xdr:graphicFrame macro=\"\"><a:graphic><a:graphicData><c:chart r:id=\"rId1\"/></a:graphicData>"
           "</a:graphic></xdr:graphicFrame><xdr:clientData/></xdr:twoCellAnchor>";
}

// The parts that show one chart of `plot` through a drawing of `anchors` on
// sheet 1, which names the drawing by `relationships` relationships.
QList<StreamedPackage::Part> chartParts(const QByteArray& anchors, const QByteArray& plot, int relationships = 1) {
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QByteArray sheetRels = rels;
    for (int i = 1; i <= relationships; ++i)
        sheetRels += "<Relationship Id=\"rId" + QByteArray::number(i) + "\" Type=\"" + rel +
                     "/drawing\" Target=\"../drawings/drawing1.xml\"/>";
    const QByteArray drawing =
        "<xdr:wsDr xmlns:xdr=\"http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\" xmlns:r=\"" + rel + "\">" + anchors +
        "</xdr:wsDr>";
    const QByteArray chart = "<c:chartSpace xmlns:c=\"http://schemas.openxmlformats.org/drawingml/2006/chart\">"
                             "<c:chart><c:plotArea>" + plot + "</c:plotArea></c:chart></c:chartSpace>";
    return {{"xl/worksheets/_rels/sheet1.xml.rels", StreamedPackage::text(sheetRels + "</Relationships>")},
            {"xl/drawings/drawing1.xml", StreamedPackage::text(drawing)},
            {"xl/drawings/_rels/drawing1.xml.rels",
             StreamedPackage::text(rels + "<Relationship Id=\"rId1\" Type=\"" + rel +
                                   "/chart\" Target=\"../charts/chart1.xml\"/></Relationships>")},
            {"xl/charts/chart1.xml", StreamedPackage::text(chart)}};
}

// ---- Documents

const QByteArray kWordNamespace = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// A DOCX whose body holds what `body` produces, with `extra` parts beside it.
bool writeDocx(const QString& path, const std::function<bool(QByteArray&)>& body,
               const QList<StreamedPackage::Part>& extra = {}) {
    QList<StreamedPackage::Part> parts{
        {"[Content_Types].xml",
         StreamedPackage::text(
             R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
             R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
             R"(<Default Extension="xml" ContentType="application/xml"/>)"
             R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
             R"(</Types>)")},
        {"_rels/.rels",
         StreamedPackage::text(
             R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
             R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
             R"(</Relationships>)")},
        {"word/document.xml", framed("<w:document " + kWordNamespace + "><w:body>", body, "</w:body></w:document>")}};
    return StreamedPackage::write(path, parts + extra);
}

// An ODT whose text holds what `text` produces.
bool writeOdt(const QString& path, const std::function<bool(QByteArray&)>& text) {
    return StreamedPackage::write(
        path, {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.text"), true},
               {"content.xml", framed("<office:document-content" + kOdsNamespaces + "><office:body><office:text>",
                                      text, "</office:text></office:body></office:document-content>")}});
}

// A styles part of 100,000 styles each built on the one before.
StreamedPackage::Part styleChain() {
    return {"word/styles.xml", [next = 0, started = false](QByteArray& out) mutable {
                if (!std::exchange(started, true)) {
                    out += "<w:styles " + kWordNamespace + ">";
                    return true;
                }
                for (int i = 0; i < 4096 && next < 100000; ++i, ++next) {
                    out += R"(<w:style w:type="paragraph" w:styleId="s)" + QByteArray::number(next) + R"(">)";
                    if (next > 0)
                        out += R"(<w:basedOn w:val="s)" + QByteArray::number(next - 1) + R"("/>)";
                    out += R"(<w:rPr><w:sz w:val=")" + QByteArray::number(20 + next % 10) + R"("/></w:rPr></w:style>)";
                }
                if (next < 100000)
                    return true;
                out += "</w:styles>";
                return false;
            }};
}

// ---- Checks of what a case wrote

// The lines of a text output, without their ends.
QList<QByteArray> linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> lines = file.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& line : lines)
        line = line.trimmed();
    return lines;
}

// A check that the CSV's first line is `expected`.
std::function<QString(const QString&)> firstLineIs(const QByteArray& expected) {
    return [expected](const QString& out) {
        const QList<QByteArray> lines = linesOf(out);
        const QByteArray first = lines.value(0);
        return first == expected ? QString()
                                 : QStringLiteral("the CSV begins \"%1\"").arg(QString::fromUtf8(first.left(80)));
    };
}

// A check that a PDF holds pages.
QString printedPages(const QString& out) {
    QFile pdf(out);
    const QByteArray bytes = pdf.open(QIODevice::ReadOnly) ? pdf.readAll() : QByteArray();
    return bytes.startsWith("%PDF") && bytes.count("/Type /Page\n") > 0 ? QString()
                                                                          : QStringLiteral("the PDF holds no page");
}

// ---- The cases

// What a case's run must end in.
enum class Expect {
    Opens,   // the output is written
    Refused, // the input is refused with a message, and no output is left
    Either,  // whichever, within the bounds
    // The calculation asks far more than the converter's time limit (hours):
    // it is stopped there (exit code 3, the message naming the limit) and
    // nothing is written.
    Stopped,
    // Seconds of work, more than the limit on a busy or small machine: the
    // output is written and holds its values, or the calculation is stopped
    // as above.
    ComputesOrStops,
};

struct HostileCase {
    QString name;
    QString input; // the input's file name: its extension names its format
    std::function<void(const QString&)> write;
    QString output; // the output's file name: its extension picks the writer (.pdf prints)
    Expect expect = Expect::Either;
    bool recalc = false;
    // What an output written must hold: the fault found, empty when right.
    std::function<QString(const QString&)> check = {};
    // What a refusal or a stop must say (a part of its message); empty: any message.
    QString says = {};
};

// One row of twelve formulas repeated `rows` times, each formula reading
// `reference`, saved to CSV: every cell gives 1.
HostileCase repeatedFormulas(const QString& name, qint64 rows, const QByteArray& reference, Expect expect) {
    const auto write = [=](const QString& in) {
        QByteArray cells;
        for (int c = 1; c <= 12; ++c)
            cells += R"(<table:table-cell office:value-type="float" office:value="1" table:formula="of:=)" +
                     reference + "*" + QByteArray::number(c) + "+1\"><text:p>1</text:p></table:table-cell>";
        writeOds(in, StreamedPackage::text(R"(<table:table-row table:number-rows-repeated=")" +
                                           QByteArray::number(rows) + "\">" + cells + "</table:table-row>"));
    };
    const auto check = [rows](const QString& out) {
        const QByteArray line = "1" + QByteArray(",1").repeated(11);
        const QList<QByteArray> lines = linesOf(out);
        if (lines.size() != rows || lines.first() != line || lines.last() != line)
            return QStringLiteral("the CSV holds %1 lines, the first \"%2\"")
                .arg(lines.size())
                .arg(QString::fromUtf8(lines.value(0).left(80)));
        return QString();
    };
    return {name, "formulas.ods", write, "formulas.csv", expect, true, check};
}

// Many validation rules saved as ODS, whose cells name their rule one by one:
// `rules` rules of one whole row each (A1:XFD1, A2:XFD2, ...), or of one
// whole column each, above a few rows of numbers. A row's names are found
// from its rules' column ends, so the save costs what the rules do; the save
// must give every rule back.
HostileCase validationRules(const QString& name, int rules, bool wholeRows) {
    const auto write = [=](const QString& in) {
        QByteArray validations = "<dataValidations count=\"" + QByteArray::number(rules) + "\">";
        for (int i = 0; i < rules; ++i) {
            const QByteArray ref = wholeRows ? "A" + QByteArray::number(i + 1) + ":XFD" + QByteArray::number(i + 1)
                                             : LumeraDocument::columnLetter(i).toLatin1() + "1:" +
                                                   LumeraDocument::columnLetter(i).toLatin1() + "1048576";
            validations += R"(<dataValidation type="whole" operator="greaterThan" sqref=")" + ref +
                           R"("><formula1>0</formula1></dataValidation>)";
        }
        validations += "</dataValidations>";
        QByteArray rows;
        for (int r = 1; r <= 20; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                    QByteArray::number(r) + "</v></c></row>";
        LedgerWorkbook::writeXlsxPackage(in, {{"Rules", sheetXml(rows, validations)}});
    };
    const auto check = [rules](const QString& out) {
        Result<LumeraDocument> back = DocumentIO::openFile(out);
        const qsizetype kept = back ? back.value().sheets.value(0).dataValidations.size() : -1;
        return kept == rules ? QString() : QStringLiteral("%1 rules came back").arg(kept);
    };
    return {name, "rules.xlsx", write, "rules.ods", Expect::Opens, false, check};
}

// 13,000 (or `rows`) cells of one shared text of 32,000 characters: a file of
// a few kilobytes whose CSV is 416 MB, written a stretch of bounded bytes at
// a time; 17,000 pass the limit of 512 million characters and are refused.
void writeLongTexts(const QString& in, qint64 rows) {
    LedgerWorkbook::writeXlsxPackage(in,
                                     {{"Texts", repeated(worksheetHead(R"(<sheetData>)"),
                                                         R"(<row><c t="s"><v>0</v></c></row>)", rows,
                                                         "</sheetData></worksheet>")}},
                                     oneSharedString(QByteArray(32000, 't')));
}

// Codes of millions of characters on a few kilobytes: `piece` written
// `count` times between `head` and `tail`. A code is read in one pass and no
// further than a code may reach, so the cells' texts stay short and every
// save takes what an ordinary code takes.
struct HostileCode {
    const char* name;
    const char* head;
    const char* piece;
    qint64 count;
    const char* tail;
};
const HostileCode kHostileCodes[] = {
    {"ColourNames", "", "[Red]", 200000, "0"}, // each "[" once searched the rest of the code
    {"ManyColourNames", "", "[Red]", 3000000, "0"},
    {"ScalingCommas", "0", ",", 1000000, ""},
    {"Digits", "", "0", 15000000, ""}, // a text of that many digits for every cell
    {"EmptySections", "", ";", 15000000, ""},
};

// A table of 300,000 rows whose descriptions repeat twelve texts of 376
// characters (115 million characters shown, twelve texts held), as
// streaming exporters write it (inline strings) and as LibreOffice does:
// opens whole, its figures right.
HostileCase repeatedDescriptions(const QString& input) {
    constexpr qint64 kRows = 300000;
    return {QStringLiteral("RepeatedLongDescriptions/") + QFileInfo(input).suffix(),
            input,
            [](const QString& in) {
                if (in.endsWith(u".ods"))
                    LedgerWorkbook::writeDescriptionsOds(in, kRows);
                else
                    LedgerWorkbook::writeDescriptionsXlsx(in, kRows);
            },
            "descriptions.csv",
            Expect::Opens,
            true,
            [](const QString& out) { return LedgerWorkbook::descriptionsCsvMismatch(out, kRows); }};
}

// Operators of one strength written 1,300 times in a row: each is one flat
// run, computed as other programs compute it.
HostileCase longOperatorRuns() {
    const auto run = [](const char* op, int operands, const QByteArray& operand) {
        QByteArray text = "A1";
        for (int r = 2; r <= operands; ++r)
            text += op + (operand.isEmpty() ? "A" + QByteArray::number(r) : operand);
        return text;
    };
    return {"LongOperatorRuns",
            "runs.xlsx",
            [=](const QString& in) {
                QByteArray rows = "<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"B1\"><f>" +
                                  run("+", 1300, {}) + "</f></c><c r=\"C1\"><f>" + run("-", 1100, {}) +
                                  "</f></c><c r=\"D1\"><f>" + run("&amp;", 1100, {}) +
                                  "</f></c><c r=\"E1\"><f>" + run("*", 1100, "1") + "</f></c></row>";
                for (int r = 2; r <= 1300; ++r)
                    rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                            "\"><v>" + QByteArray::number(r) + "</v></c></row>";
                LedgerWorkbook::writeXlsxPackage(in, {{"Runs", sheetXml(rows)}});
            },
            "runs.csv",
            Expect::Opens,
            true,
            [](const QString& out) {
                const QList<QByteArray> fields = linesOf(out).value(0).split(',');
                QByteArray joined;
                for (int r = 1; r <= 1100; ++r)
                    joined += QByteArray::number(r);
                const bool right = fields.size() == 5 && fields[1] == "845650" &&
                                   fields[2] == QByteArray::number(1 - (1100 * 1101 / 2 - 1)) &&
                                   fields[3] == joined && fields[4] == "1";
                return right ? QString()
                             : QStringLiteral("the runs gave %1")
                                   .arg(QString::fromUtf8(fields.join(',').left(120)));
            }};
}

// The cases of one budget for all a file makes: an array area of four whole
// columns beside spills of a million each; a million records of every kind
// of style; criteria taken from a column of a million over that column.
QList<HostileCase> budgetCases() {
    QList<HostileCase> cases{repeatedDescriptions("descriptions.xlsx"),
                             repeatedDescriptions("descriptions.ods"), longOperatorRuns()};
    cases.append({"ArrayAreaBesideSpills", "area.xlsx",
                  [](const QString& in) {
                      QByteArray cells = R"(<c r="A1"><f t="array" ref="A1:D1048576">1</f><v>1</v></c>)";
                      for (const char* col : {"E", "F", "G", "H", "I", "J", "K", "L"})
                          cells += "<c r=\"" + QByteArray(col) + "1\"><f>_xlfn.SEQUENCE(1000000)</f></c>";
                      writeOneRow(in, cells);
                  },
                  "area-out.csv", Expect::Either, true});
    // A million records of each kind (3.4 MB): charged as they are read.
    constexpr qint64 kStyles = 1000000;
    cases.append(
        {"StyleRecordsXlsx", "styles.xlsx",
         [](const QString& in) {
             const std::pair<QByteArray, QByteArray> kinds[] = {
                 {"numFmts", R"(<numFmt numFmtId="200" formatCode="0.00"/>)"},
                 {"fonts", R"(<font><sz val="11"/><name val="Carlito"/></font>)"},
                 {"fills",
                  R"(<fill><patternFill patternType="solid"><fgColor rgb="FFFF0000"/></patternFill></fill>)"},
                 {"borders", R"(<border><left style="thin"/></border>)"},
                 {"cellStyleXfs", R"(<xf numFmtId="0" fontId="0"/>)"},
                 {"cellXfs", R"(<xf numFmtId="200" fontId="1" fillId="1" borderId="1"/>)"},
                 {"cellStyles", R"(<cellStyle name="s" xfId="0"/>)"},
                 {"dxfs", R"(<dxf><font><b/></font></dxf>)"}};
             std::vector<std::function<bool(QByteArray&)>> pieces{StreamedPackage::text(
                 R"(<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)")};
             for (const auto& [kind, record] : kinds)
                 pieces.push_back(repeated("<" + kind + ">", record, kStyles, "</" + kind + ">"));
             pieces.push_back(StreamedPackage::text("</styleSheet>"));
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Styled", sheetXml(R"(<row r="1"><c r="A1" s="5"><v>1</v></c></row>)")}}, {},
                 {{"xl/styles.xml", inTurn(std::move(pieces))}});
         },
         "styles-out.csv"});
    cases.append(
        {"StyleRecordsOds", "styles.ods",
         [](const QString& in) {
             const QByteArray styleNamespaces =
                 R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
                 R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
                 R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")";
             std::vector<std::function<bool(QByteArray&)>> pieces{
                 StreamedPackage::text("<office:document-content" + kOdsNamespaces + styleNamespaces +
                                       "><office:automatic-styles>"),
                 repeated(
                     {},
                     R"(<number:number-style style:name="N1"><number:number number:decimal-places="2"/></number:number-style>)",
                     kStyles, {}),
                 [i = qint64(0)](QByteArray& out) mutable {
                     for (int k = 0; k < 4096 && i < kStyles; ++k, ++i)
                         out += R"(<style:style style:name="ce)" + QByteArray::number(i) +
                                R"(" style:family="table-cell" style:data-style-name="N1">)"
                                R"(<style:text-properties fo:font-weight="bold"/></style:style>)";
                     return i < kStyles;
                 },
                 StreamedPackage::text(
                     R"(</office:automatic-styles><office:body><office:spreadsheet><table:table table:name="T">)"
                     R"(<table:table-row><table:table-cell table:style-name="ce1" office:value-type="float")"
                     R"( office:value="1"><text:p>1</text:p></table:table-cell></table:table-row>)"
                     R"(</table:table></office:spreadsheet></office:body></office:document-content>)")};
             StreamedPackage::write(
                 in,
                 {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.spreadsheet"), true},
                  {"content.xml", inTurn(std::move(pieces))}});
         },
         "styles-out.csv"});
    // A column filled by an array formula, and the count of each of its
    // values in it: a million criteria over a million values each, hours of
    // work (LibreOffice had not ended after 180 s) that the time limit stops.
    cases.append({"CriteriaOverAnArrayColumn", "criteria.xlsx",
                  [](const QString& in) {
                      writeOneRow(
                          in, R"(<c r="A1"><f t="array" ref="A1:A1000000">ROW(A1:A1000000)</f><v>1</v></c>)"
                              R"(<c r="B1"><f>SUMPRODUCT(COUNTIF(A1:A1000000,A1:A1000000))</f></c>)");
                  },
                  "criteria-out.csv", Expect::Stopped, true});
    return cases;
}

// ---- Links to other workbooks

// An XLSX whose sheet Main holds what `rows` produces and whose formulas
// read other workbooks: link part n keeps, of its sheet Data, the rows
// `kept[n - 1]` produces; `references` name the parts, [1] first.
// Each part lists `listed` sheets more after Data, as "S1", "S2" and on,
// each name followed by `padding` letters n.
void writeLinkedXlsx(const QString& path, const std::function<bool(QByteArray&)>& rows,
                     const QList<std::function<bool(QByteArray&)>>& kept, const QList<int>& references,
                     qint64 listed = 0, qsizetype padding = 0) {
    const QByteArray main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray packageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    QByteArray workbook = "<workbook xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                          "\"><sheets><sheet name=\"Main\" sheetId=\"1\" r:id=\"rId1\"/></sheets><externalReferences>";
    QByteArray rels = "<Relationships xmlns=\"" + packageRel + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                      "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    for (qsizetype i = 0; i < references.size(); ++i) {
        const QByteArray id = "rIdL" + QByteArray::number(i);
        workbook += "<externalReference r:id=\"" + id + "\"/>";
        rels += "<Relationship Id=\"" + id + "\" Type=\"" + rel + "/externalLink\" Target=\"externalLinks/externalLink" +
                QByteArray::number(references[i]) + ".xml\"/>";
    }
    QList<StreamedPackage::Part> parts{
        {"[Content_Types].xml",
         StreamedPackage::text(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                               R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                               R"(<Default Extension="xml" ContentType="application/xml"/></Types>)")},
        {"_rels/.rels", StreamedPackage::text("<Relationships xmlns=\"" + packageRel +
                                              "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                              "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
        {"xl/workbook.xml", StreamedPackage::text(workbook + "</externalReferences></workbook>")},
        {"xl/_rels/workbook.xml.rels", StreamedPackage::text(rels + "</Relationships>")},
        {"xl/worksheets/sheet1.xml", framed(worksheetHead("<sheetData>"), rows, "</sheetData></worksheet>")}};
    for (qsizetype n = 1; n <= kept.size(); ++n) {
        const QByteArray part = "xl/externalLinks/externalLink" + QByteArray::number(n) + ".xml";
        const auto names = [listed, pad = QByteArray(padding, 'n'), i = qint64(0)](QByteArray& out) mutable {
            for (int k = 0; k < 4096 && i < listed; ++k)
                out += "<sheetName val=\"S" + QByteArray::number(++i) + pad + "\"/>";
            return i < listed;
        };
        parts.append({part, inTurn({StreamedPackage::text("<externalLink xmlns=\"" + main + "\" xmlns:r=\"" + rel +
                                                          "\"><externalBook r:id=\"rId1\"><sheetNames>"
                                                          "<sheetName val=\"Data\"/>"),
                                    names,
                                    StreamedPackage::text("</sheetNames><sheetDataSet><sheetData sheetId=\"0\">"),
                                    kept[n - 1],
                                    StreamedPackage::text("</sheetData></sheetDataSet></externalBook></externalLink>")})});
        parts.append({"xl/externalLinks/_rels/externalLink" + QByteArray::number(n) + ".xml.rels",
                      StreamedPackage::text("<Relationships xmlns=\"" + packageRel +
                                            "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                            "/externalLinkPath\" Target=\"data.xlsx\" TargetMode=\"External\"/>"
                                            "</Relationships>")});
    }
    StreamedPackage::write(path, parts);
}

// The kept rows of `cells` numbers, sixteen to a row.
std::function<bool(QByteArray&)> keptNumbers(qint64 cells) {
    return [cells, row = qint64(0)](QByteArray& out) mutable {
        for (int i = 0; i < 4096 && row * 16 < cells; ++i, ++row) {
            const QByteArray r = QByteArray::number(row + 1);
            out += "<row r=\"" + r + "\">";
            for (int c = 0; c < 16; ++c)
                out += "<cell r=\"" + LumeraDocument::columnLetter(c).toLatin1() + r + "\"><v>1</v></cell>";
            out += "</row>";
        }
        return row * 16 < cells;
    };
}

// The content of an ODS output; empty when it cannot be read.
QByteArray contentOf(const QString& ods) {
    QFile file(ods);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    auto archive = OOXMLArchive::fromData(file.readAll());
    if (!archive)
        return {};
    const auto content = archive.value()->readPart(QStringLiteral("content.xml"));
    return content ? content.value() : QByteArray();
}

// A check of an ODS whose formulas read the kept values of another
// workbook's sheet Data: they are written once, on one hidden table
// Link1_Data, in a content of at most `mostBytes` (a kept corner far down a
// whole sheet is written as repeats, not cell by cell), and the output,
// opened and calculated again, gives `expected(n)` in cell A`n` of its
// first sheet for n from 1 to `rows`.
std::function<QString(const QString&)> keptValuesRead(qint64 rows, std::function<QByteArray(qint64)> expected,
                                                      qint64 mostBytes) {
    return [=](const QString& out) {
        const QByteArray content = contentOf(out);
        const qsizetype tables = content.count(R"(<table:table table:name="Link1_Data" table:style-name="ta-hidden">)");
        if (tables != 1)
            return QStringLiteral("the kept values were written on %1 hidden tables").arg(tables);
        if (content.size() > mostBytes)
            return QStringLiteral("the content holds %1 bytes").arg(content.size());
        Result<LumeraDocument> back = DocumentIO::openFile(out);
        if (!back)
            return QStringLiteral("the output did not open: ") + back.error().userMessage();
        WorkbookRecalc::recalculateAll(back.value());
        const Sheet& sheet = back.value().sheets.value(0);
        for (qint64 n = 1; n <= rows; ++n) {
            const QString shown = sheet.cellAt(int(n - 1), 0).displayValue();
            if (shown != QString::fromLatin1(expected(n)))
                return QStringLiteral("A%1 computes \"%2\"").arg(n).arg(shown.left(80));
        }
        return QString();
    };
}

// Kept corners and whole kept columns, a part of millions of kept cells, a
// part every one of 300 references names, and 5,000 lookups into one kept
// table of 5,000 rows: every kept cell is charged to the file's budget, a
// part is read once, and an ODS save writes a kept sheet once, as a hidden
// table whose blank stretches are repeats.
QList<HostileCase> linkCases() {
    const QByteArray corners = R"(<row r="1"><cell r="A1"><v>1</v></cell><cell r="B1"><v>1</v></cell>)"
                               R"(<cell r="C1"><v>1</v></cell></row><row r="1048576"><cell r="A1048576"><v>1</v>)"
                               R"(</cell><cell r="B1048576"><v>1</v></cell><cell r="C1048576"><v>1</v></cell>)"
                               R"(<cell r="XFD1048576"><v>1</v></cell></row>)";
    QList<HostileCase> cases;
    cases.append({"LinkWholeColumnsToOds", "columns.xlsx",
                  [corners](const QString& in) {
                      QByteArray rows;
                      for (int i = 1; i <= 600; ++i)
                          rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                                  "\"><f>SUM([1]Data!" + QByteArray(1, "ABC"[i % 3]) + ":" +
                                  QByteArray(1, "ABC"[i % 3]) + ")</f><v>2</v></c></row>";
                      writeLinkedXlsx(in, StreamedPackage::text(rows), {StreamedPackage::text(corners)}, {1});
                  },
                  "columns-out.ods", Expect::Opens, false,
                  keptValuesRead(600, [](qint64) { return QByteArray("2"); }, 1'000'000)});
    cases.append({"LinkWholeSheetToOds", "sheet.xlsx",
                  [corners](const QString& in) {
                      writeLinkedXlsx(in, StreamedPackage::text(R"(<row r="1"><c r="A1"><f>SUM([1]Data!A:XFD)</f>)"
                                                                R"(<v>7</v></c></row>)"),
                                      {StreamedPackage::text(corners)}, {1});
                  },
                  "sheet-out.ods", Expect::Opens, false,
                  keptValuesRead(1, [](qint64) { return QByteArray("7"); }, 100'000)});
    for (const char* output : {"kept-out.csv", "kept-out.xlsx"})
        cases.append({QStringLiteral("LinkPartOfMillionsOfCells/%1").arg(output), "kept.xlsx",
                      [](const QString& in) {
                          writeLinkedXlsx(in, StreamedPackage::text(R"(<row r="1"><c r="A1"><f>SUM([1]Data!A1:P9)</f>)"
                                                                    R"(<v>144</v></c></row>)"),
                                          {keptNumbers(4000000)}, {1});
                      },
                      output, Expect::Either, true,
                      QByteArray(output).endsWith(".csv") ? firstLineIs("144")
                                                          : std::function<QString(const QString&)>()});
    cases.append({"LinkPartReadByManyReferences", "references.xlsx",
                  [](const QString& in) {
                      QByteArray rows;
                      for (int i = 1; i <= 300; ++i)
                          rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) + "\"><f>[" +
                                  QByteArray::number(i) + "]Data!A1</f><v>1</v></c></row>";
                      writeLinkedXlsx(in, StreamedPackage::text(rows), {keptNumbers(100000)}, QList<int>(300, 1));
                  },
                  "references-out.xlsx", Expect::Opens, true,
                  [](const QString& out) {
                      QFile file(out);
                      if (!file.open(QIODevice::ReadOnly))
                          return QStringLiteral("the output cannot be read");
                      auto archive = OOXMLArchive::fromData(file.readAll());
                      const bool one = archive && archive.value()->hasPart("xl/externalLinks/externalLink1.xml") &&
                                       !archive.value()->hasPart("xl/externalLinks/externalLink2.xml");
                      return one ? QString() : QStringLiteral("the shared part was not written once");
                  }});
    cases.append({"LinkLookupsToOds/5000", "lookups.xlsx",
                  [](const QString& in) {
                      QByteArray rows, table;
                      for (int i = 1; i <= 5000; ++i)
                          rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" + QByteArray::number(i) +
                                  "\"><f>VLOOKUP(" + QByteArray::number(i) +
                                  ",[1]Data!$A$1:$B$5000,2,FALSE)</f><v>" + QByteArray::number(i * 2) +
                                  "</v></c></row>";
                      for (int r = 1; r <= 5000; ++r)
                          table += "<row r=\"" + QByteArray::number(r) + "\"><cell r=\"A" + QByteArray::number(r) +
                                   "\"><v>" + QByteArray::number(r) + "</v></cell><cell r=\"B" + QByteArray::number(r) +
                                   "\"><v>" + QByteArray::number(2 * r) + "</v></cell></row>";
                      writeLinkedXlsx(in, StreamedPackage::text(rows), {StreamedPackage::text(table)}, {1});
                  },
                  "lookups-out.ods", Expect::Opens, false,
                  keptValuesRead(5000, [](qint64 n) { return QByteArray::number(2 * n); }, 5'000'000)});
    // Forty and two hundred link parts each listing 10,000 sheets of some
    // bytes each: the sheets all parts list count against the most a
    // workbook opens, refused before they are built.
    for (const int parts : {40, 200})
        cases.append({QStringLiteral("LinkPartsOfManySheets/%1").arg(parts), "listed.xlsx",
                      [parts](const QString& in) {
                          QList<std::function<bool(QByteArray&)>> kept;
                          for (int n = 0; n < parts; ++n)
                              kept.append(StreamedPackage::text(R"(<row r="1"><cell r="A1"><v>1</v></cell></row>)"));
                          QList<int> references;
                          for (int n = 1; n <= parts; ++n)
                              references.append(n);
                          writeLinkedXlsx(in, StreamedPackage::text(R"(<row r="1"><c r="A1"><f>[1]Data!A1</f>)"
                                                                    R"(<v>1</v></c></row>)"),
                                          kept, references, 10000);
                      },
                      "listed-out.csv", Expect::Refused});
    return cases;
}

// ---- The ODS reader's edges

// A row of a ledger as LibreOffice writes it: a number (its value type
// written twice), a text and a formula reading the number; `i` from 1.
QByteArray ledgerRow(qint64 i, const char* attributes = "") {
    const QByteArray n = QByteArray::number(i);
    return QByteArray("<table:table-row table:style-name=\"ro1\"") + attributes +
           R"(><table:table-cell office:value-type="float" office:value=")" + n +
           R"(" calcext:value-type="float"><text:p>)" + n +
           R"(</text:p></table:table-cell><table:table-cell office:value-type="string" calcext:value-type="string">)"
           "<text:p>item " +
           n + R"(</text:p></table:table-cell><table:table-cell table:formula="of:=[.A)" + n +
           R"(]*2" office:value-type="float" office:value=")" + QByteArray::number(2 * i) +
           R"(" calcext:value-type="float"><text:p>)" + QByteArray::number(2 * i) +
           "</text:p></table:table-cell></table:table-row>";
}

// Rows `from`..`to` of the ledger, each made by `row`.
std::function<bool(QByteArray&)> ledgerRows(qint64 from, qint64 to, std::function<QByteArray(qint64)> row) {
    return [=, i = from](QByteArray& out) mutable {
        for (int k = 0; k < 4096 && i <= to; ++k)
            out += row(i++);
        return i <= to;
    };
}

// A check that the CSV has `count` lines and its last is `last`.
std::function<QString(const QString&)> linesEndWith(qsizetype count, const QByteArray& last) {
    return [=](const QString& out) {
        const QList<QByteArray> lines = linesOf(out);
        return lines.size() == count && lines.value(lines.size() - 1) == last
                   ? QString()
                   : QStringLiteral("%1 lines, the last \"%2\"").arg(lines.size()).arg(QString::fromUtf8(lines.value(lines.size() - 1)));
    };
}

// 300,000 ledger rows below one header row repeated on each page, in groups
// of 20 that each hold a collapsed group of 5 (outlines as LibreOffice
// writes them): read once, in pieces; and the same ledger declared in
// another encoding, and damaged where pieces pass text over unread, which
// the reads on one thread and on several must read alike.
QList<HostileCase> odsEdgeCases() {
    constexpr qint64 kRows = 300000;
    QList<HostileCase> cases;
    cases.append({"OdsGroupsAndHeaderRows", "grouped.ods",
                  [](const QString& in) {
                      const auto group = [](qint64 g) {
                          QByteArray rows = "<table:table-row-group>";
                          for (qint64 i = g * 20 + 1; i <= g * 20 + 20; ++i) {
                              if (i % 20 == 10)
                                  rows += R"(<table:table-row-group table:display="false">)";
                              rows += i % 20 >= 10 && i % 20 < 15 ? ledgerRow(i, R"( table:visibility="collapse")")
                                                                  : ledgerRow(i);
                              if (i % 20 == 14)
                                  rows += "</table:table-row-group>";
                          }
                          return rows + "</table:table-row-group>";
                      };
                      writeOds(in, inTurn({StreamedPackage::text(
                                               "<table:table-header-rows><table:table-row><table:table-cell>"
                                               "<text:p>Amount</text:p></table:table-cell><table:table-cell>"
                                               "<text:p>Item</text:p></table:table-cell></table:table-row>"
                                               "</table:table-header-rows>"),
                                           ledgerRows(0, kRows / 20 - 1, group)}));
                  },
                  "grouped.csv", Expect::Opens, false,
                  linesEndWith(kRows + 1, "300000,item 300000,600000")});
    const QByteArray declaration = R"(<?xml version="1.0" encoding="ISO-8859-1"?>)";
    cases.append({"OdsDeclaredLatin1", "latin1.ods",
                  [declaration](const QString& in) {
                      StreamedPackage::write(
                          in, {{"mimetype", StreamedPackage::text("application/vnd.oasis.opendocument.spreadsheet"), true},
                               {"content.xml",
                                inTurn({StreamedPackage::text(declaration + "<office:document-content" + kOdsNamespaces +
                                                              "><office:body><office:spreadsheet><table:table table:name=\"T\">"
                                                              "<table:table-row><table:table-cell><text:p>caf\xC3\xA9</text:p>"
                                                              "</table:table-cell></table:table-row>"),
                                        ledgerRows(1, 100000, [](qint64 i) { return ledgerRow(i); }),
                                        StreamedPackage::text("</table:table></office:spreadsheet></office:body>"
                                                              "</office:document-content>")})}});
                  },
                  "latin1.csv", Expect::Opens, false, firstLineIs("caf\xC3\x83\xC2\xA9,,")});
    // A number whose shown text the XML reader refuses, in the middle of the
    // ledger (beside a carriage return, a piece the XML reader reads).
    const struct {
        const char* name;
        QByteArray row;
    } damaged[] = {
        {"EntityInAShownNumber", "&nbsp;"},
        {"ForbiddenCharacterInAShownNumber", "&#1;"},
        {"SectionEndInAShownNumber", "1]]>"},
        {"NoUtf8InAShownNumber", "\xFF"},
        {"SecondValueTypeTwice", {}},
    };
    for (const auto& d : damaged)
        cases.append({QStringLiteral("OdsDamagedUnread/") + d.name, "damaged.ods",
                      [row = d.row](const QString& in) {
                          const QByteArray bad =
                              row.isNull()
                                  ? QByteArray(R"(<table:table-row><table:table-cell office:value-type="float")"
                                               R"( office:value="1" calcext:value-type="float" calcext:value-type="float">)"
                                               "<text:p>1</text:p></table:table-cell></table:table-row>")
                                  : "<table:table-row><table:table-cell><text:p>a\r</text:p></table:table-cell>"
                                    R"(<table:table-cell office:value-type="float" office:value="1"><text:p>)" +
                                        row + "</text:p></table:table-cell></table:table-row>";
                          writeOds(in, inTurn({ledgerRows(1, 50000, [](qint64 i) { return ledgerRow(i); }),
                                               StreamedPackage::text(bad),
                                               ledgerRows(50001, 100000, [](qint64 i) { return ledgerRow(i); })}));
                      },
                      "damaged.csv", Expect::Refused});
    return cases;
}

// The texts of honest logs open: a table of 300,000 rows whose long texts
// follow one template but differ in every row (121 million characters in
// some 10 MB), as LibreOffice writes it, as an XLSX of shared strings and
// as one of inline strings, opens whole, every row as written.
HostileCase honestTickets(const QString& form) {
    constexpr qint64 kRows = 300000;
    using LedgerWorkbook::Texts;
    const QString input = form == u"ods" ? QStringLiteral("tickets.ods") : QStringLiteral("tickets.xlsx");
    return {QStringLiteral("HonestTickets/") + form,
            input,
            [form](const QString& in) {
                if (form == u"ods")
                    LedgerWorkbook::writeDescriptionsOds(in, kRows, Texts::Tickets);
                else
                    LedgerWorkbook::writeDescriptionsXlsx(in, kRows, Texts::Tickets,
                                                          form == u"shared"
                                                              ? LedgerWorkbook::XlsxTexts::Shared
                                                              : LedgerWorkbook::XlsxTexts::Inline);
            },
            "tickets.csv",
            Expect::Opens,
            true,
            [](const QString& out) {
                return LedgerWorkbook::descriptionsCsvMismatch(out, kRows, Texts::Tickets);
            }};
}

// Text `index` of 32,000 characters: `varied` letters drawn from the index,
// then x to its end. The varied letters set how far the file packs.
QByteArray variedText(qint64 index, int varied) {
    QByteArray text(32000, 'x');
    quint64 state = quint64(index) * 6364136223846793005ULL + 1442695040888963407ULL;
    for (int i = 0; i < varied; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        text[i] = char('a' + (state >> 33) % 26);
    }
    return text;
}

// `count` cells of distinct texts of 32,000 characters, one a row, as an
// ODS, an XLSX of inline strings or one of shared strings.
void writeVariedTexts(const QString& in, const QString& form, qint64 count, int varied) {
    const auto rows = [=](const std::function<QByteArray(qint64)>& row) {
        return [=, next = qint64(0)](QByteArray& out) mutable {
            for (int k = 0; k < 64 && next < count; ++k, ++next)
                out += row(next);
            return next < count;
        };
    };
    if (form == u"ods") {
        writeOds(in, rows([=](qint64 i) {
                     return R"(<table:table-row><table:table-cell office:value-type="string"><text:p>)" +
                            variedText(i, varied) + "</text:p></table:table-cell></table:table-row>";
                 }));
    } else if (form == u"inline") {
        LedgerWorkbook::writeXlsxPackage(
            in, {{"Texts", framed(worksheetHead("<sheetData>"), rows([=](qint64 i) {
                                      return R"(<row><c t="inlineStr"><is><t>)" + variedText(i, varied) +
                                             "</t></is></c></row>";
                                  }),
                                  "</sheetData></worksheet>")}});
    } else {
        LedgerWorkbook::writeXlsxPackageWith(
            in,
            {{"Texts", framed(worksheetHead("<sheetData>"), rows([](qint64 i) {
                                  return R"(<row><c t="s"><v>)" + QByteArray::number(i) + "</v></c></row>";
                              }),
                              "</sheetData></worksheet>")}},
            framed(R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)",
                   rows([=](qint64 i) { return "<si><t>" + variedText(i, varied) + "</t></si>"; }),
                   "</sst>"));
    }
}

// Distinct long texts of some 8 MB: 4,400 of them (141 million characters)
// open within the bound; 13,000 (416 million, 830 MB held) would pass it
// and are refused, saying how much text the file may hold.
QList<HostileCase> textBoundCases() {
    QList<HostileCase> cases;
    for (const QString& form : {QStringLiteral("ods"), QStringLiteral("shared"), QStringLiteral("inline")}) {
        cases << honestTickets(form);
        const QString input = form == u"ods" ? QStringLiteral("texts.ods") : QStringLiteral("texts.xlsx");
        cases.append({QStringLiteral("DistinctLongTextsWithinTheBound/") + form, input,
                      [form](const QString& in) { writeVariedTexts(in, form, 4400, 3000); }, "texts.csv",
                      Expect::Opens, false,
                      [](const QString& out) {
                          const QList<QByteArray> lines = linesOf(out);
                          return lines.size() == 4400 && lines.first() == variedText(0, 3000) &&
                                         lines.last() == variedText(4399, 3000)
                                     ? QString()
                                     : QStringLiteral("the CSV holds %1 lines").arg(lines.size());
                      }});
        cases.append({QStringLiteral("DistinctLongTextsPastTheBound/") + form, input,
                      [form](const QString& in) { writeVariedTexts(in, form, 13000, 1000); }, "texts.csv",
                      Expect::Refused});
    }
    return cases;
}

// The other criteria functions over a column filled by an array formula,
// each of its values a criterion: a million passes over the column,
// comparing and then adding, averaging or taking the largest, stopped by the
// time limit as COUNTIF's are.
QList<HostileCase> criteriaPassCases() {
    QList<HostileCase> cases;
    for (const char* call :
         {"SUMIF(A1:A1000000,A1:A1000000,A1:A1000000)", "_xlfn.MAXIFS(A1:A1000000,A1:A1000000,A1:A1000000)",
          "AVERAGEIF(A1:A1000000,A1:A1000000,A1:A1000000)"}) {
        const QByteArray formula(call);
        cases.append(
            {QStringLiteral("CriteriaOverAnArrayColumn/") +
                 QString::fromLatin1(formula.mid(formula.startsWith("_xlfn.") ? 6 : 0).split('(').first()),
             "criteria.xlsx",
             [formula](const QString& in) {
                 writeOneRow(in,
                             R"(<c r="A1"><f t="array" ref="A1:A1000000">ROW(A1:A1000000)</f><v>1</v></c>)"
                             R"(<c r="B1"><f>SUMPRODUCT()" +
                                 formula + ")</f></c>");
             },
             "criteria-out.csv", Expect::Stopped, true});
    }
    return cases;
}

// Formulas nested past 1,024 levels, and runs of ^, unary minus and % as
// deep, that the file gives no value (the last of them a million deep):
// each shows its parse message, and the CSV says so.
HostileCase deepFormulasWithoutValues() {
    return {"DeepFormulasWithoutValues",
            "deep.xlsx",
            [](const QString& in) {
                const auto cell = [](const char* col, const QByteArray& formula) {
                    return "<c r=\"" + QByteArray(col) + "1\"><f>" + formula + "</f></c>";
                };
                writeOneRow(in, cell("A", QByteArray(1100, '(') + '1' + QByteArray(1100, ')')) +
                                    cell("B", '1' + QByteArray("^1").repeated(1100)) +
                                    cell("C", QByteArray(1100, '-') + '1') +
                                    cell("D", '1' + QByteArray(1100, '%')) +
                                    cell("E", QByteArray(1000000, '(') + '1' + QByteArray(1000000, ')')));
            },
            "deep.csv",
            Expect::Opens,
            true,
            firstLineIs(QByteArray("#ERROR: Formula is nested too deeply,").repeated(5).chopped(1))};
}

// ---- Long texts shared by many cells

// A text of ten million characters ending in "needle", held once and shared
// by the `cells` cells of column A of a sheet Texts (each with its row's
// number beside it), and a first sheet Results whose rows hold `perRow`
// (row n of it reading row n of Texts: "{n}" stands for the row) or one
// formula `once`: saved as CSV, the results alone are written.
// Rows 1 to `cells` whose A holds the formula `perRow` ("{n}" stands for
// the row); none for an empty formula.
QByteArray formulaRows(int cells, const QByteArray& perRow) {
    QByteArray rows;
    for (int r = 1; r <= cells && !perRow.isEmpty(); ++r) {
        const QByteArray n = QByteArray::number(r);
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><f>" + QByteArray(perRow).replace("{n}", n) +
                "</f></c></row>";
    }
    return rows;
}

void writeSharedLongText(const QString& in, int cells, const QByteArray& perRow, const QByteArray& once) {
    QByteArray results = formulaRows(cells, perRow), texts;
    for (int r = 1; r <= cells; ++r) {
        const QByteArray n = QByteArray::number(r);
        texts += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>0</v></c><c r=\"B" + n + "\"><v>" + n +
                 "</v></c></row>";
    }
    if (!once.isEmpty())
        results = "<row r=\"1\"><c r=\"A1\"><f>" + once + "</f></c></row>";
    LedgerWorkbook::writeXlsxPackage(in, {{"Results", sheetXml(results)}, {"Texts", sheetXml(texts)}},
                                     oneSharedString(QByteArray(9'999'994, 't') + "needle"));
}

// Comparisons of one long text that thousands of cells share: COUNTIF, "=",
// EXACT, MATCH, VLOOKUP and SEARCH in each row, UNIQUE and SORT over the
// column, and duplicate and unique-value rules over it printed. The cells
// that share a text compare equal at once and a text is keyed, sorted and
// searched once however many cells share it.
QList<HostileCase> sharedLongTextCases() {
    struct Shape {
        const char* name;
        int cells;
        const char* perRow;
        const char* once;
        QByteArray first; // the first line of the CSV
        QByteArray last;  // its last line (empty: only one)
    };
    const Shape shapes[] = {
        {"Countif/2000", 2000, "COUNTIF(Texts!$A$1:$A$2000,Texts!A{n})", "", "2000", "2000"},
        {"Countif/20000", 20000, "COUNTIF(Texts!$A$1:$A$20000,Texts!A{n})", "", "20000", "20000"},
        {"Equals", 20000, "Texts!A{n}=Texts!$A$1", "", "TRUE", "TRUE"},
        {"Exact", 20000, "EXACT(Texts!A{n},Texts!$A$1)", "", "TRUE", "TRUE"},
        {"Match", 20000, "MATCH(Texts!A{n},Texts!$A$1:$A$20000,0)", "", "1", "1"},
        {"Vlookup", 20000, "VLOOKUP(Texts!A{n},Texts!$A$1:$B$20000,2,FALSE)", "", "1", "1"},
        {"Search", 20000, "SEARCH(\"NEEDLE\",Texts!A{n})", "", "9999995", "9999995"},
        {"Unique", 20000, "", "ROWS(_xlfn.UNIQUE(Texts!A1:A20000))", "1", ""},
        {"Sort", 20000, "", "ROWS(_xlfn._xlws.SORT(Texts!A1:A20000))", "20000", ""},
    };
    QList<HostileCase> cases;
    for (const Shape& shape : shapes) {
        cases.append(HostileCase{
            QStringLiteral("SharedLongTextCompared/") + QLatin1String(shape.name), "shared.xlsx",
            [shape](const QString& in) { writeSharedLongText(in, shape.cells, shape.perRow, shape.once); },
            "shared.csv", Expect::Opens, true, [shape](const QString& out) {
                const QList<QByteArray> lines = linesOf(out);
                const qsizetype rows = shape.last.isEmpty() ? 1 : shape.cells;
                return lines.size() == rows && lines.first() == shape.first &&
                               (shape.last.isEmpty() || lines.last() == shape.last)
                           ? QString()
                           : QStringLiteral("the CSV holds %1 lines, the first \"%2\"")
                                 .arg(lines.size())
                                 .arg(QString::fromUtf8(lines.value(0).left(80)));
            }});
    }
    // The rules over the column, printed: the texts are counted by place.
    for (const char* rule : {"duplicateValues", "uniqueValues"})
        cases.append(HostileCase{
            QStringLiteral("SharedLongTextRules/") + QLatin1String(rule), "rules.xlsx",
            [rule](const QString& in) {
                QByteArray rows;
                for (int r = 1; r <= 20000; ++r)
                    rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                            "\" t=\"s\"><v>0</v></c></row>";
                LedgerWorkbook::writeXlsxPackage(
                    in,
                    {{"Texts", sheetXml(rows, R"(<conditionalFormatting sqref="A1:A20000"><cfRule type=")" +
                                                  QByteArray(rule) +
                                                  R"(" dxfId="0" priority="1"/></conditionalFormatting>)")}},
                    oneSharedString(QByteArray(10'000'000, 't')),
                    {stylesPart(R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs><dxfs count="1"><dxf>)"
                                R"(<fill><patternFill><bgColor rgb="FF00B050"/></patternFill></fill>)"
                                R"(</dxf></dxfs>)")});
            },
            "printed.pdf", Expect::Opens});
    // Saved as ODS, which has no shared texts: one text of a million
    // characters in 10,000 cells would be written each time (ten billion
    // characters): refused by the save's budget before it is written, no
    // file left. A kept text of ten million characters of another workbook
    // read by 1,000 formulas is written once, on the hidden table of kept
    // values that the formulas read.
    cases.append(HostileCase{"SharedLongTextSavedAsOds", "cells.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackage(
                                     in,
                                     {{"Texts", repeated(worksheetHead("<sheetData>"),
                                                         R"(<row><c t="s"><v>0</v></c></row>)", 10000,
                                                         "</sheetData></worksheet>")}},
                                     oneSharedString(QByteArray(1'000'000, 'm')));
                             },
                             "cells.ods", Expect::Refused});
    cases.append(HostileCase{"KeptLongLinkTextSavedAsOds", "linked.xlsx",
                             [](const QString& in) {
                                 QByteArray rows;
                                 for (int i = 1; i <= 1000; ++i)
                                     rows += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" +
                                             QByteArray::number(i) + "\"><f>LEN([1]Data!A1)</f><v>10000000</v></c></row>";
                                 writeLinkedXlsx(in, StreamedPackage::text(rows),
                                                 {StreamedPackage::text(R"(<row r="1"><cell r="A1" t="str"><v>)" +
                                                                        QByteArray(10'000'000, 'k') +
                                                                        "</v></cell></row>")},
                                                 {1});
                             },
                             "linked.ods", Expect::Opens, false,
                             keptValuesRead(1000, [](qint64) { return QByteArray("10000000"); }, 12'000'000)});
    // A kept range of 1,600 texts of 10,000 characters (16 million) that one
    // formula reads: charged before its array is built.
    cases.append(HostileCase{"KeptLongTextsArraySavedAsOds", "array.xlsx",
                             [](const QString& in) {
                                 QByteArray kept;
                                 for (int r = 1; r <= 1600; ++r)
                                     kept += "<row r=\"" + QByteArray::number(r) + "\"><cell r=\"A" +
                                             QByteArray::number(r) + R"(" t="str"><v>)" + QByteArray(10000, 'a') +
                                             "</v></cell></row>";
                                 writeLinkedXlsx(in,
                                                 StreamedPackage::text(R"(<row r="1"><c r="A1"><f>COUNTA([1]Data!A1:A1600)</f>)"
                                                                       R"(<v>1600</v></c></row>)"),
                                                 {StreamedPackage::text(kept)}, {1});
                             },
                             "array.ods"});
    return cases;
}

// The 300,000-row ticket table saved as XLSX: its shared strings are
// written as the package is assembled, never held a second time as one part.
HostileCase honestTicketsSavedAsXlsx() {
    constexpr qint64 kRows = 300000;
    return {"HonestTicketsSavedAsXlsx", "tickets.ods",
            [](const QString& in) { LedgerWorkbook::writeDescriptionsOds(in, kRows, LedgerWorkbook::Texts::Tickets); },
            "tickets-out.xlsx", Expect::Opens, false, [](const QString& out) {
                Result<LumeraDocument> back = DocumentIO::openFile(out);
                const qsizetype rows = back ? back.value().sheets.value(0).rowCount() : -1;
                return rows >= kRows ? QString() : QStringLiteral("%1 rows came back").arg(rows);
            }};
}

// ---- The budget when reading and calculating: long texts compared, comments,
// link parts' sheet names, tiny shared strings, names read through names,
// a worksheet in another encoding, an ODS row far to the right

constexpr qsizetype kLongPairText = 10'000'000;

// Two long texts `first` and `second` in turn down the `cells` rows of
// column A of a sheet Texts (shared strings 0 and 1, `second` empty: the
// first in every row), a sheet Copy whose A1 holds `copy` as an inline
// string (a text stored apart), and a first sheet Results whose rows hold
// `perRow` ("{n}" stands for the row). `rules` follow the sheet data of
// Texts (and a styles part is added for them).
void writeLongTextColumn(const QString& in, int cells, const QByteArray& perRow, const QByteArray& first,
                         const QByteArray& second, const QByteArray& copy = {}, const QByteArray& rules = {}) {
    const QByteArray results = formulaRows(cells, perRow);
    QByteArray texts;
    for (int r = 1; r <= cells; ++r) {
        const QByteArray n = QByteArray::number(r);
        texts += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" +
                 (second.isEmpty() || r % 2 == 1 ? "0" : "1") + "</v></c></row>";
    }
    QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
    if (!perRow.isEmpty())
        sheets.append({"Results", sheetXml(results)});
    sheets.append({"Texts", sheetXml(texts, rules)});
    if (!copy.isEmpty())
        sheets.append({"Copy", sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + copy +
                                        "</t></is></c></row>")});
    QByteArray strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" +
                         first + "</t></si>";
    if (!second.isEmpty())
        strings += "<si><t>" + second + "</t></si>";
    QList<StreamedPackage::Part> extra;
    if (!rules.isEmpty())
        extra.append(stylesPart(R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs><dxfs count="1"><dxf>)"
                                R"(<fill><patternFill><bgColor rgb="FF00B050"/></patternFill></fill></dxf></dxfs>)"));
    LedgerWorkbook::writeXlsxPackage(in, sheets, strings + "</sst>", extra);
}

// A CSV whose lines are `expected(n)` for the rows n from 1 to `rows`.
std::function<QString(const QString&)> linesAre(qint64 rows, std::function<QByteArray(qint64)> expected) {
    return [=](const QString& out) {
        const QList<QByteArray> lines = linesOf(out);
        if (lines.size() != rows)
            return QStringLiteral("the CSV holds %1 lines").arg(lines.size());
        for (qint64 n = 1; n <= rows; ++n) {
            const QByteArray& line = lines[n - 1];
            if (line != expected(n))
                return QStringLiteral("line %1 is \"%2\"").arg(n).arg(QString::fromUtf8(line.left(80)));
        }
        return QString();
    };
}

// ---- What a save writes

// A check that the workbook saved opens again with `rows` rows on its first
// sheet, the cell at `cell` (zero-based row, column) showing `shown` when
// given, and its formula `formula` when given.
std::function<QString(const QString&)> readsBack(int rows, std::pair<int, int> cell, const QString& shown,
                                                 const QString& formula = {}) {
    return [=](const QString& out) {
        Result<LumeraDocument> back = DocumentIO::openFile(out);
        if (!back)
            return QStringLiteral("the output did not open: ") + back.error().userMessage();
        const Sheet& sheet = back.value().sheets.value(0);
        const Cell& at = sheet.cellAt(cell.first, cell.second);
        if (sheet.storedRowEnd() < rows)
            return QStringLiteral("%1 rows came back").arg(sheet.storedRowEnd());
        if (!shown.isEmpty() && at.displayValue() != shown)
            return QStringLiteral("the cell came back as \"%1\"").arg(at.displayValue().left(80));
        if (!formula.isEmpty() && at.formula() != formula)
            return QStringLiteral("the formula came back as \"%1\"").arg(at.formula().left(80));
        return QString();
    };
}

// A worksheet's comments part of `comments` comments, each of `runs` runs of
// `run` characters, on A1, A2 and on, and the sheet's link to it.
QList<StreamedPackage::Part> commentParts(qint64 comments, qint64 runs, qint64 run) {
    const QByteArray text = QByteArray(run, 'c');
    return {{"xl/worksheets/_rels/sheet1.xml.rels",
             StreamedPackage::text(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                   R"(<Relationship Id="rIdC" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments")"
                                   R"( Target="../comments1.xml"/></Relationships>)")},
            {"xl/comments1.xml",
             [=, i = qint64(-1), r = qint64(0)](QByteArray& out) mutable {
                 if (i < 0) {
                     out += R"(<comments xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
                            R"(<authors><author>A</author></authors><commentList>)";
                     i = 0;
                     return true;
                 }
                 for (int k = 0; k < 64 && i < comments; ++k) {
                     if (r == 0)
                         out += "<comment ref=\"A" + QByteArray::number(i + 1) + "\" authorId=\"0\"><text>";
                     out += "<r><t>" + text + "</t></r>";
                     if (++r == runs) {
                         out += "</text></comment>";
                         r = 0;
                         ++i;
                     }
                 }
                 if (i < comments)
                     return true;
                 out += "</commentList></comments>";
                 return false;
             }}};
}

// An XLSX of one sheet Results holding `cells`, whose workbook defines `names`.
void writeXlsxWithNames(const QString& path, const QByteArray& cells, const QByteArray& names,
                        const QByteArray& after = {}) {
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    const QByteArray packageRel = "http://schemas.openxmlformats.org/package/2006/relationships";
    StreamedPackage::write(
        path,
        {{"[Content_Types].xml",
          StreamedPackage::text(R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
                                R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
                                R"(<Default Extension="xml" ContentType="application/xml"/></Types>)")},
         {"_rels/.rels", StreamedPackage::text("<Relationships xmlns=\"" + packageRel + "\"><Relationship Id=\"rId1\" Type=\"" +
                                               rel + "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>")},
         {"xl/workbook.xml",
          StreamedPackage::text(R"(<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r=")" +
                                rel + R"("><sheets><sheet name="Results" sheetId="1" r:id="rId1"/></sheets><definedNames>)" +
                                names + "</definedNames></workbook>")},
         {"xl/_rels/workbook.xml.rels",
          StreamedPackage::text("<Relationships xmlns=\"" + packageRel + "\"><Relationship Id=\"rId1\" Type=\"" + rel +
                                "/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>")},
         {"xl/worksheets/sheet1.xml", sheetXml("<row r=\"1\">" + cells + "</row>", after)}});
}

QList<HostileCase> readBudgetCases() {
    QList<HostileCase> cases;
    // Two texts of ten million characters told apart by their last one, in
    // turn down a column: each is read once for its form, and the two are
    // compared once, by COUNTIF, "=", EXACT and "<" alike.
    const QByteArray textA = QByteArray(kLongPairText - 1, 't') + "a";
    const QByteArray textB = QByteArray(kLongPairText - 1, 't') + "b";
    const auto half = [](int cells) { return QByteArray::number(cells / 2); };
    struct Shape {
        const char* name;
        int cells;
        const char* perRow;
        std::function<QByteArray(qint64)> line;
    };
    const auto alternating = [](const char* odd, const char* even) {
        return [=](qint64 n) { return QByteArray(n % 2 ? odd : even); };
    };
    const Shape pairs[] = {
        {"Countif/2000", 2000, "COUNTIF(Texts!$A$1:$A$2000,Texts!A{n})", [=](qint64) { return half(2000); }},
        {"Countif/20000", 20000, "COUNTIF(Texts!$A$1:$A$20000,Texts!A{n})", [=](qint64) { return half(20000); }},
        {"Equals/20000", 20000, "Texts!A{n}=Texts!$A$1", alternating("TRUE", "FALSE")},
        {"Exact/20000", 20000, "EXACT(Texts!A{n},Texts!$A$1)", alternating("TRUE", "FALSE")},
        {"Less/20000", 20000, "Texts!A{n}&lt;Texts!$A$2", alternating("TRUE", "FALSE")},
    };
    for (const Shape& shape : pairs)
        cases.append(HostileCase{QStringLiteral("LongTextPair/") + QLatin1String(shape.name), "pair.xlsx",
                                 [=](const QString& in) { writeLongTextColumn(in, shape.cells, shape.perRow, textA, textB); },
                                 "pair.csv", Expect::Opens, true, linesAre(shape.cells, shape.line)});
    for (const char* rule : {"duplicateValues", "uniqueValues"})
        cases.append(HostileCase{QStringLiteral("LongTextPairRules/") + QLatin1String(rule), "rules.xlsx",
                                 [=](const QString& in) {
                                     writeLongTextColumn(in, 20000, {}, textA, textB, {},
                                                         R"(<conditionalFormatting sqref="A1:A20000"><cfRule type=")" +
                                                             QByteArray(rule) +
                                                             R"(" dxfId="0" priority="1"/></conditionalFormatting>)");
                                 },
                                 "printed.pdf", Expect::Opens});
    // One long text shared by a column, and a copy of it stored apart (an
    // inline string): equal after one reading of each, however often asked.
    // A decomposed "e" and acute accent is the same text as the composed one.
    const QByteArray tail = QByteArray(kLongPairText, 't');
    const struct {
        const char* name;
        QByteArray text;
        QByteArray copy;
        const char* belowF; // whether the text orders before "f"
    } copies[] = {{"Copy", "e" + tail, "e" + tail, "TRUE"},
                  {"Decomposed", "e\xCC\x81" + tail, "\xC3\xA9" + tail, "FALSE"}};
    for (const auto& copy : copies) {
        const QByteArray belowF = copy.belowF;
        const Shape shapes[] = {
            {"Equals", 20000, "Texts!A{n}=Copy!$A$1", [](qint64) { return QByteArray("TRUE"); }},
            {"Countif", 20000, "COUNTIF(Texts!$A$1:$A$20000,Copy!$A$1)", [](qint64) { return QByteArray("20000"); }},
            {"Less", 20000, "Texts!A{n}&lt;\"f\"", [belowF](qint64) { return belowF; }},
        };
        for (const Shape& shape : shapes)
            cases.append(HostileCase{QStringLiteral("LongTextStoredApart/%1/%2").arg(copy.name, shape.name),
                                     "apart.xlsx",
                                     [=](const QString& in) {
                                         writeLongTextColumn(in, shape.cells, shape.perRow, copy.text, {}, copy.copy);
                                     },
                                     "apart.csv", Expect::Opens, true, linesAre(shape.cells, shape.line)});
    }
    // 2,000 distinct texts of 10,000 characters alike but for their last
    // six, each ordered against all: four million comparisons of 10,000
    // characters, seconds of work that gives every count or, on a busy
    // machine, is stopped by the time limit.
    cases.append(HostileCase{"DistinctLongTextsOrdered", "distinct.xlsx",
                             [](const QString& in) {
                                 QByteArray results, texts, strings;
                                 for (int r = 1; r <= 2000; ++r) {
                                     const QByteArray n = QByteArray::number(r);
                                     results += "<row r=\"" + n + "\"><c r=\"A" + n +
                                                "\"><f>COUNTIF(Texts!$A$1:$A$2000,\"&lt;\"&amp;Texts!A" + n +
                                                ")</f></c></row>";
                                     texts += "<row r=\"" + n + "\"><c r=\"A" + n + "\" t=\"s\"><v>" +
                                              QByteArray::number(r - 1) + "</v></c></row>";
                                     strings += "<si><t>" + QByteArray(9994, 'p') +
                                                QByteArray::number(r).rightJustified(6, '0') + "</t></si>";
                                 }
                                 LedgerWorkbook::writeXlsxPackage(
                                     in, {{"Results", sheetXml(results)}, {"Texts", sheetXml(texts)}},
                                     R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)" +
                                         strings + "</sst>");
                             },
                             "distinct.csv", Expect::ComputesOrStops, true,
                             linesAre(2000, [](qint64 n) { return QByteArray::number(n - 1); })});
    // One text of ten million characters in 20,000 cells saved as XLSX: the
    // shared-strings table finds it by its storage, not by hashing it per cell.
    cases.append(HostileCase{"LongSharedTextSavedAsXlsx", "shared.xlsx",
                             [tail](const QString& in) { writeLongTextColumn(in, 20000, {}, tail, {}); },
                             "shared-out.xlsx", Expect::Opens, false, [](const QString& out) {
                                 Result<LumeraDocument> back = DocumentIO::openFile(out);
                                 if (!back)
                                     return QStringLiteral("the saved file did not open: ") + back.error().userMessage();
                                 const Sheet& sheet = back.value().sheets.value(0);
                                 return sheet.cellAt(19999, 0).text().size() == kLongPairText
                                            ? QString()
                                            : QStringLiteral("the last text came back otherwise");
                             }});

    // Comments charged to the file's text as they are read: 1,000 of 150,000
    // characters, and three of ten runs of 15 million, are refused; 2,000 of
    // 1,000 characters open and come back from a save.
    cases.append(HostileCase{"LongComments", "comments.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackage(
                                     in, {{"Notes", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}, {},
                                     commentParts(1000, 1, 150000));
                             },
                             "comments.csv", Expect::Refused});
    cases.append(HostileCase{"CommentsOfLongRuns", "runs.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackage(
                                     in, {{"Notes", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}, {},
                                     commentParts(3, 10, 15'000'000));
                             },
                             "runs.csv", Expect::Refused});
    cases.append(HostileCase{"ManyCommentsSavedAsXlsx", "notes.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackage(
                                     in, {{"Notes", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}, {},
                                     commentParts(2000, 1, 1000));
                             },
                             "notes-out.xlsx", Expect::Opens, false, [](const QString& out) {
                                 Result<LumeraDocument> back = DocumentIO::openFile(out);
                                 const qsizetype kept = back ? back.value().sheets.value(0).cellComments.size() : -1;
                                 return kept == 2000 ? QString() : QStringLiteral("%1 comments came back").arg(kept);
                             }});
    // 9,999 sheet names of 30,000 characters listed by a link part: charged
    // as the text they are, and refused.
    cases.append(HostileCase{"LongLinkSheetNames", "names.xlsx",
                             [](const QString& in) {
                                 writeLinkedXlsx(in, StreamedPackage::text(R"(<row r="1"><c r="A1"><v>1</v></c></row>)"),
                                                 {StreamedPackage::text({})}, {1}, 9999, 30000);
                             },
                             "names.ods", Expect::Refused});
    // 16.7 million shared strings of one character: each item is charged
    // what it holds beside its text before it is made, so the table is
    // refused long before the item limit.
    cases.append(HostileCase{"TinySharedStrings", "tiny.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackageWith(
                                     in, {{"Sheet", sheetXml(R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)")}},
                                     repeated(R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)",
                                              "<si><t>a</t></si>", 16'700'000, "</sst>"));
                             },
                             "tiny.csv", Expect::Refused});
    // 26 names each reading the one before twice: each is computed once per
    // formula, 2^25 in the end.
    cases.append(HostileCase{"NamesReadingNamesTwice", "chain.xlsx",
                             [](const QString& in) {
                                 QByteArray names = R"(<definedName name="Chain_A">1</definedName>)";
                                 for (char c = 'B'; c <= 'Z'; ++c)
                                     names += "<definedName name=\"Chain_" + QByteArray(1, c) + "\">Chain_" +
                                              QByteArray(1, char(c - 1)) + "+Chain_" + QByteArray(1, char(c - 1)) +
                                              "</definedName>";
                                 writeXlsxWithNames(in, R"(<c r="A1"><f>Chain_Z</f></c><c r="B1"><f>Chain_Z*2</f></c>)",
                                                    names);
                             },
                             "chain.csv", Expect::Opens, true, firstLineIs("33554432,67108864")});
    // A worksheet of 8 MB in ISO-8859-1, read in pieces: its bytes C3 A9 are
    // the two characters they are in that encoding, not one.
    cases.append(HostileCase{"Latin1WorksheetInPieces", "latin1.xlsx",
                             [](const QString& in) {
                                 LedgerWorkbook::writeXlsxPackage(
                                     in, {{"Latin", [row = qint64(0)](QByteArray& out) mutable {
                                               if (row == 0)
                                                   out += R"(<?xml version="1.0" encoding="ISO-8859-1"?>)" +
                                                          worksheetHead("<sheetData>");
                                               for (int k = 0; k < 4096 && row < 100000; ++k) {
                                                   const QByteArray n = QByteArray::number(++row);
                                                   out += "<row r=\"" + n + "\"><c r=\"A" + n +
                                                          "\" t=\"inlineStr\"><is><t>caf\xC3\xA9</t></is></c><c r=\"B" + n +
                                                          "\"><v>" + n + "</v></c></row>";
                                               }
                                               if (row < 100000)
                                                   return true;
                                               out += "</sheetData></worksheet>";
                                               return false;
                                           }}});
                             },
                             "latin1.csv", Expect::Opens, false,
                             linesAre(100000, [](qint64 n) { return "caf\xC3\x83\xC2\xA9," + QByteArray::number(n); })});
    // 10,000 rows and a note far to the right in ZZ1, each row padded to the
    // note's column with one repeated empty cell, as LibreOffice and Lumera
    // write it: the cells the rows hold are counted, not rows times width.
    cases.append(HostileCase{"RowsPaddedToAFarNote", "far.ods",
                             [](const QString& in) {
                                 writeOds(in, ledgerRows(1, 10000, [](qint64 i) {
                                              QByteArray row = "<table:table-row>" + QByteArray(R"(<table:table-cell office:value-type="float" office:value=")") +
                                                               QByteArray::number(i) + "\"><text:p>" + QByteArray::number(i) +
                                                               "</text:p></table:table-cell>";
                                              if (i == 1)
                                                  row += R"(<table:table-cell table:number-columns-repeated="700"/>)"
                                                         R"(<table:table-cell office:value-type="string"><text:p>note</text:p></table:table-cell>)";
                                              else
                                                  row += R"(<table:table-cell table:number-columns-repeated="701"/>)";
                                              return row + "</table:table-row>";
                                          }));
                             },
                             "far-out.ods", Expect::Opens, false, [](const QString& out) {
                                 Result<LumeraDocument> back = DocumentIO::openFile(out);
                                 if (!back)
                                     return QStringLiteral("Lumera's save did not open: ") + back.error().userMessage();
                                 const Sheet& sheet = back.value().sheets.value(0);
                                 return sheet.cellAt(0, 701).value() == u"note" && sheet.cellAt(9999, 0).value() == u"10000"
                                            ? QString()
                                            : QStringLiteral("the note or the last row came back otherwise");
                             }});
    return cases;
}

// An XLSX of one sheet whose `rows` rows hold `columns` numbers and then, in
// `formulas` columns after them, one shared formula each (`text` of the
// column's letter in the first row, the others naming it), without cached
// values, as scripts write them.
void writeSharedFormulas(const QString& in, int rows, int columns, const QList<QByteArray>& texts) {
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Model", [=, r = 0](QByteArray& out) mutable {
                  if (r == 0)
                      out += worksheetHead("<sheetData>");
                  for (int k = 0; k < 256 && r < rows; ++k, ++r) {
                      const QByteArray n = QByteArray::number(r + 1);
                      out += "<row r=\"" + n + "\">";
                      for (int c = 0; c < columns; ++c)
                          out += "<c r=\"" + LumeraDocument::columnLetter(c).toLatin1() + n + "\"><v>" +
                                 QByteArray::number((r * 7 + c * 3) % 100 + 1) + "</v></c>";
                      for (qsizetype f = 0; f < texts.size(); ++f) {
                          const QByteArray letter = LumeraDocument::columnLetter(columns + int(f)).toLatin1();
                          out += "<c r=\"" + letter + n + "\"><f t=\"shared\"";
                          if (r == 0)
                              out += " ref=\"" + letter + "1:" + letter + QByteArray::number(rows) + "\" si=\"" +
                                     QByteArray::number(f) + "\">" + texts[f] + "</f></c>";
                          else
                              out += " si=\"" + QByteArray::number(f) + "\"/></c>";
                      }
                      out += "</row>";
                  }
                  if (r < rows)
                      return true;
                  out += "</sheetData></worksheet>";
                  return false;
              }}});
}

// A formula of about `length` characters over the row's numbers in columns
// A to E, its terms numbered from `seed`.
QByteArray modelFormula(int length, int seed) {
    QByteArray text = "ROUND(";
    for (int term = seed; text.size() < length - 40; ++term) {
        const char a = char('A' + term % 5), b = char('A' + (term + 2) % 5);
        text += "IF(" + QByteArray(1, a) + "1>" + QByteArray::number(term % 50) + "," + QByteArray(1, a) + "1*" +
                QByteArray(1, b) + "1/" + QByteArray::number(term % 9 + 1) + ",0)+";
    }
    return text + "0,2)";
}

// Honest saves are written whatever the file they came from: a table of
// 300,000 rows of eight texts of 60 characters (144 million written, eight
// held), and a model of 100,000 rows of ten shared formulas of some 313
// characters without cached values, each saved as ODS and read back whole.
// Crafted repeats are still bounded: one shared formula of 8,000 characters
// over 100,000 cells is refused by the ODS save before it is converted and
// written by the XLSX save as one shared formula, and nine kept texts of 16
// million characters that one formula reads as a range are refused before
// their array is built.
QList<HostileCase> saveBudgetCases() {
    QList<HostileCase> cases;
    constexpr int kTableRows = 300000;
    cases.append(HostileCase{
        "HonestSaves/ShortTextsInEveryCellToOds", "table.xlsx",
        [](const QString& in) {
            QByteArray strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
            for (int i = 0; i < 8; ++i)
                strings += "<si><t>" + QByteArray::number(i).leftJustified(60, char('a' + i)) + "</t></si>";
            strings += "</sst>";
            QByteArray row = "<row>";
            for (int i = 0; i < 8; ++i)
                row += "<c t=\"s\"><v>" + QByteArray::number(i) + "</v></c>";
            row += "</row>";
            LedgerWorkbook::writeXlsxPackage(
                in, {{"Table", repeated(worksheetHead("<sheetData>"), row, kTableRows, "</sheetData></worksheet>")}},
                strings);
        },
        "table.ods", Expect::Opens, false,
        readsBack(kTableRows, {kTableRows - 1, 7}, QString::number(7).leftJustified(60, u'h'))});
    constexpr int kModelRows = 100000;
    QList<QByteArray> model;
    for (int f = 0; f < 10; ++f)
        model.append(modelFormula(313, f * 7));
    for (const char* output : {"model-out.ods", "model-out.xlsx"})
        cases.append(HostileCase{
            QStringLiteral("HonestSaves/SharedFormulasWithoutValues/%1").arg(QLatin1String(output)), "model.xlsx",
            [model](const QString& in) { writeSharedFormulas(in, kModelRows, 5, model); }, output, Expect::Opens,
            false,
            readsBack(kModelRows, {kModelRows - 1, 14}, {},
                      FormulaAdjuster::adjustReferences(QString::fromLatin1(model[9]), kModelRows - 1, 0))});
    // 8,000 characters of one shape in each of 100,000 cells (800 million
    // written): the ODS save refuses it at the first cells past its
    // allowance, each charged before it is converted.
    const QByteArray longFormula = modelFormula(8000, 0);
    cases.append(HostileCase{"SaveBudget/LongSharedFormula/long.ods", "long.xlsx",
                             [longFormula](const QString& in) { writeSharedFormulas(in, 100000, 5, {longFormula}); },
                             "long.ods", Expect::Refused});
    cases.append(HostileCase{
        "SaveBudget/LongSharedFormula/long-out.xlsx", "long.xlsx",
        [longFormula](const QString& in) { writeSharedFormulas(in, 100000, 5, {longFormula}); }, "long-out.xlsx",
        Expect::Opens, false, [](const QString& out) {
            if (QFileInfo(out).size() > 20'000'000)
                return QStringLiteral("the formula was written in every cell (%1 bytes)").arg(QFileInfo(out).size());
            return readsBack(100000, {99999, 5}, {})(out);
        }});
    // Nine kept texts of 16 million characters (144 million, packed some 20
    // to 1), which one formula reads as a range: written once each, on the
    // hidden table of kept values, within the save's bounds.
    cases.append(HostileCase{
        "SaveBudget/KeptLongTextsRange", "kept.xlsx",
        [](const QString& in) {
            const auto kept = [row = 0](QByteArray& out) mutable {
                if (row >= 9)
                    return false;
                ++row;
                QByteArray text(16'000'000, 'k');
                quint64 state = quint64(row) * 6364136223846793005ULL + 1;
                for (qsizetype i = 0; i < text.size(); i += 24) {
                    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
                    text[i] = char('a' + (state >> 33) % 26);
                }
                out += "<row r=\"" + QByteArray::number(row) + "\"><cell r=\"A" + QByteArray::number(row) +
                       "\" t=\"str\"><v>" + text + "</v></cell></row>";
                return row < 9;
            };
            writeLinkedXlsx(in,
                            StreamedPackage::text(R"(<row r="1"><c r="A1"><f>COUNTA([1]Data!A1:A9)</f>)"
                                                  R"(<v>9</v></c></row>)"),
                            {kept}, {1});
        },
        "kept.ods", Expect::Opens, false, keptValuesRead(1, [](qint64) { return QByteArray("9"); }, 150'000'000)});
    return cases;
}

// ---- What validation rules and the arrays of one calculation hold

// An XLSX of one sheet of `rows` numbers in column A whose validation rules
// `rule(i)` makes, `rules` of them, each over its own cell of column B: the
// producer writes them a rule at a time.
void writeXlsxRules(const QString& in, int rows, qint64 rules, std::function<QByteArray(qint64)> rule) {
    QByteArray data;
    for (int r = 1; r <= rows; ++r)
        data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Rules", [=, i = qint64(-1)](QByteArray& out) mutable {
                  if (i < 0) {
                      out += worksheetHead("<sheetData>") + data + "</sheetData><dataValidations count=\"" +
                             QByteArray::number(rules) + "\">";
                      i = 0;
                      return true;
                  }
                  for (int k = 0; k < 16 && i < rules; ++k, ++i)
                      out += rule(i);
                  if (i < rules)
                      return true;
                  out += "</dataValidations></worksheet>";
                  return false;
              }}});
}

// A rule of `type` over cell B(i+1) with `inside` (its formulas) and `attributes`.
QByteArray ruleOver(qint64 i, const QByteArray& type, const QByteArray& inside, const QByteArray& attributes = {}) {
    return "<dataValidation type=\"" + type + "\" sqref=\"B" + QByteArray::number(i + 1) + "\"" + attributes + ">" +
           inside + "</dataValidation>";
}

// `items` items "x" in the list of an XLSX rule (within quotes) or of an
// ODS condition.
QByteArray xlsxListOf(qint64 items) {
    return "<formula1>\"x" + QByteArray(",x").repeated(items - 1) + "\"</formula1>";
}
QByteArray odsListOf(qint64 items) {
    return "of:cell-content-is-in-list(&quot;x&quot;" + QByteArray(";&quot;x&quot;").repeated(items - 1) + ")";
}

// An ODS of `rules` list rules of `items` items each, every one named by a
// cell of its own row below a number.
void writeOdsLists(const QString& in, qint64 rules, qint64 items) {
    const QByteArray list = odsListOf(items);
    QByteArray rows;
    for (qint64 i = 0; i < rules; ++i)
        rows += R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p>)"
                R"(</table:table-cell><table:table-cell table:content-validation-name="v)" +
                QByteArray::number(i) + R"("/></table:table-row>)";
    writeOdsTables(in, inTurn(std::vector<std::function<bool(QByteArray&)>>{
                           [=, i = qint64(-1)](QByteArray& out) mutable {
                               if (i < 0) {
                                   out += "<table:content-validations>";
                                   i = 0;
                                   return true;
                               }
                               out += "<table:content-validation table:name=\"v" + QByteArray::number(i) +
                                      "\" table:condition=\"" + list + "\"/>";
                               if (++i < rules)
                                   return true;
                               out += "</table:content-validations>";
                               return false;
                           },
                           StreamedPackage::text("<table:table table:name=\"Lists\">" + rows + "</table:table>")}));
}

// A sheet Texts of `cells` rows of the shared texts `first` and `second` in
// turn down column A (and, in `columns` columns, each the other of the one
// before it), and a first sheet Results whose A1 holds `formula`.
void writeOneFormulaOverTexts(const QString& in, int cells, const QByteArray& formula, const QByteArray& first,
                              const QByteArray& second, int columns = 1) {
    QByteArray texts;
    for (int r = 1; r <= cells; ++r) {
        texts += "<row r=\"" + QByteArray::number(r) + "\">";
        for (int c = 0; c < columns; ++c)
            texts += "<c r=\"" + LumeraDocument::columnLetter(c).toLatin1() + QByteArray::number(r) +
                     "\" t=\"s\"><v>" + ((r + c) % 2 == 1 ? "0" : "1") + "</v></c>";
        texts += "</row>";
    }
    LedgerWorkbook::writeXlsxPackage(
        in, {{"Results", sheetXml("<row r=\"1\"><c r=\"A1\"><f>" + formula + "</f></c></row>")}, {"Texts", sheetXml(texts)}},
        R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>)" + first +
            "</t></si><si><t>" + second + "</t></si></sst>");
}

// A CSV whose first line is `expected`, or the error of a formula past its
// limit.
std::function<QString(const QString&)> firstLineIsOrLimit(const QByteArray& expected) {
    return [expected](const QString& out) {
        const QByteArray first = linesOf(out).value(0);
        return first == expected || first == "#NUM!"
                   ? QString()
                   : QStringLiteral("the CSV begins \"%1\"").arg(QString::fromUtf8(first.left(80)));
    };
}

// Validation rules whose texts are long (bounds, list items, messages) are
// charged as a sheet's other texts: the crafted ones are refused at open,
// honest ones just under the bounds open and save in both formats. A formula
// over whole columns of a sheet whose one far cell makes them a million rows
// long compute; LET values and names' values of a million elements held at
// once give #NUM!; a long text handed to two million lifted calls is long
// work that the time limit stops. Decomposed long texts counted and long texts sorted are read once
// each. A long formula that cannot be written as one shared formula is
// refused by the XLSX save as by the ODS save.
QList<HostileCase> ruleAndArrayBudgetCases() {
    QList<HostileCase> cases;
    // 5,000 rules whose two bounds are one formula of 60,000 characters.
    const QByteArray longBound = "1" + QByteArray("+1").repeated(29999);
    for (const char* output : {"bounds.ods", "bounds-out.xlsx"})
        cases.append(HostileCase{QStringLiteral("RuleTexts/LongBounds/%1").arg(QLatin1String(output)), "bounds.xlsx",
                                 [longBound](const QString& in) {
                                     writeXlsxRules(in, 10, 5000, [longBound](qint64 i) {
                                         return ruleOver(i, "whole",
                                                         "<formula1>" + longBound + "</formula1><formula2>" +
                                                             longBound + "</formula2>");
                                     });
                                 },
                                 output, Expect::Refused});
    // 200 list rules of 200,000 items each, in both formats.
    const QByteArray hugeList = xlsxListOf(200000);
    cases.append(HostileCase{"RuleTexts/LongLists/xlsx", "lists.xlsx",
                             [hugeList](const QString& in) {
                                 writeXlsxRules(in, 10, 200,
                                                [hugeList](qint64 i) { return ruleOver(i, "list", hugeList); });
                             },
                             "lists.ods", Expect::Refused});
    cases.append(HostileCase{"RuleTexts/LongLists/ods", "lists.ods",
                             [](const QString& in) { writeOdsLists(in, 200, 200000); }, "lists-out.ods",
                             Expect::Refused});
    // 40 rules whose error message is 5 million characters.
    cases.append(HostileCase{"RuleTexts/LongMessages", "messages.xlsx",
                             [](const QString& in) {
                                 const QByteArray message = QByteArray(5'000'000, 'm');
                                 writeXlsxRules(in, 10, 40, [message](qint64 i) {
                                     return ruleOver(i, "whole", "<formula1>0</formula1>",
                                                     " operator=\"greaterThan\" error=\"" + message + "\"");
                                 });
                             },
                             "messages.ods", Expect::Refused});
    // Honest rules just under the bounds: 10,000 rules with formula bounds,
    // 300 dropdown lists of 500 items, saved in both formats and read back whole.
    const auto rulesBack = [](qsizetype rules) {
        return [rules](const QString& out) {
            Result<LumeraDocument> back = DocumentIO::openFile(out);
            const qsizetype kept = back ? back.value().sheets.value(0).dataValidations.size() : -1;
            return kept == rules ? QString() : QStringLiteral("%1 rules came back").arg(kept);
        };
    };
    for (const char* output : {"honest.ods", "honest-out.xlsx"}) {
        cases.append(HostileCase{QStringLiteral("HonestRules/FormulaBounds/%1").arg(QLatin1String(output)),
                                 "honest.xlsx",
                                 [](const QString& in) {
                                     writeXlsxRules(in, 100, 10000, [](qint64 i) {
                                         return ruleOver(i, "decimal",
                                                         "<formula1>$A$1*" + QByteArray::number(i % 97) +
                                                             "</formula1><formula2>MAX($A$1:$A$100)+" +
                                                             QByteArray::number(i) + "</formula2>",
                                                         " errorTitle=\"Out of range\" error=\"Enter a number "
                                                         "between the bounds of the row.\"");
                                     });
                                 },
                                 output, Expect::Opens, true, rulesBack(10000)});
        const QByteArray list = xlsxListOf(500);
        cases.append(HostileCase{QStringLiteral("HonestRules/Dropdowns/%1").arg(QLatin1String(output)), "drop.xlsx",
                                 [list](const QString& in) {
                                     writeXlsxRules(in, 10, 300, [list](qint64 i) { return ruleOver(i, "list", list); });
                                 },
                                 output, Expect::Opens, false, rulesBack(300)});
    }
    // 10 rows of numbers, one number at the sheet's last row, and 200
    // formulas over the two whole columns on a sheet of their own: each
    // reads two million cells, nearly all blank, and gives its total (3 CPU s
    // in all, near the time limit on a busy machine; LibreOffice 52 s).
    cases.append(HostileCase{"ArrayBudget/WholeColumnsToAFarCell", "far.xlsx",
                             [](const QString& in) {
                                 QByteArray data, results;
                                 for (int r = 1; r <= 10; ++r)
                                     data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                                             "\"><v>" + QByteArray::number(r) + "</v></c><c r=\"B" +
                                             QByteArray::number(r) + "\"><v>1</v></c></row>";
                                 data += R"(<row r="1048576"><c r="A1048576"><v>0</v></c></row>)";
                                 for (int i = 1; i <= 200; ++i)
                                     results += "<row r=\"" + QByteArray::number(i) + "\"><c r=\"A" +
                                                QByteArray::number(i) + "\"><f>SUMPRODUCT((Data!A:A&gt;" +
                                                QByteArray::number(i % 10) + ")*(Data!B:B))</f></c></row>";
                                 LedgerWorkbook::writeXlsxPackage(in, {{"Results", sheetXml(results)},
                                                                       {"Data", sheetXml(data)}});
                             },
                             "far.csv", Expect::ComputesOrStops, true,
                             linesAre(200, [](qint64 n) { return QByteArray::number(10 - n % 10); })});
    // LET of 60 bindings of a million elements each; 40 names each the last
    // plus 1 over a million; a text of 32,000 characters handed to 1,920,000
    // calls of MID (a minute of work here, two in LibreOffice).
    QByteArray let = "LET(";
    QByteArray sum = "SUM(";
    for (int i = 1; i <= 60; ++i) {
        let += "v_" + QByteArray::number(i) + ",SEQUENCE(1000000)+" + QByteArray::number(i) + ",";
        sum += (i > 1 ? ",v_" : "v_") + QByteArray::number(i);
    }
    let += sum + "))";
    cases.append(HostileCase{"ArrayBudget/LetOfMillions", "let.xlsx",
                             [let](const QString& in) { writeOneRow(in, "<c r=\"A1\"><f>" + let + "</f></c>"); },
                             "let.csv", Expect::Opens, true, firstLineIs("#NUM!")});
    QByteArray names = R"(<definedName name="ar_1">SEQUENCE(1000000)</definedName>)";
    for (int i = 2; i <= 40; ++i)
        names += "<definedName name=\"ar_" + QByteArray::number(i) + "\">ar_" + QByteArray::number(i - 1) +
                 "+1</definedName>";
    cases.append(HostileCase{"ArrayBudget/NamesOfMillions", "names.xlsx",
                             [names](const QString& in) {
                                 writeXlsxWithNames(in, R"(<c r="A1"><f>SUM(ar_40)</f></c>)", names);
                             },
                             "names.csv", Expect::Opens, true, firstLineIs("#NUM!")});
    cases.append(HostileCase{
        "ArrayBudget/LongTextLifted", "mid.xlsx",
        [](const QString& in) {
            writeOneRow(in, R"(<c r="A1"><f>SUM(LEN(MID(REPT("ab",16000),SEQUENCE(32000),SEQUENCE(1,60))))</f></c>)");
        },
        "mid.csv", Expect::Stopped, true});
    // Honest arrays just under the bounds: LET and names over 100,000 rows.
    cases.append(HostileCase{
        "HonestArrays/LetOver100000Rows", "honest-let.xlsx",
        [](const QString& in) {
            QByteArray data;
            for (int r = 1; r <= 100000; ++r)
                data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                        QByteArray::number(r % 100) + "</v></c></row>";
            LedgerWorkbook::writeXlsxPackage(
                in, {{"Results", sheetXml(R"(<row r="1"><c r="A1"><f>LET(x,Data!A1:A100000*2,y,x+1,)"
                                          R"(z,IF(y&gt;100,y,0),SUM(z)-COUNT(x))</f></c></row>)")},
                     {"Data", sheetXml(data)}});
        },
        "honest-let.csv", Expect::Opens, true, [](const QString& out) {
            qint64 sum = 0;
            for (int r = 1; r <= 100000; ++r)
                sum += 2 * (r % 100) + 1 > 100 ? 2 * (r % 100) + 1 : 0;
            return firstLineIs(QByteArray::number(sum - 100000))(out);
        }});
    cases.append(HostileCase{"HonestArrays/NamesOver100000Rows", "honest-names.xlsx",
                             [](const QString& in) {
                                 writeXlsxWithNames(
                                     in, R"(<c r="A1"><f>SUM(twice)+SUM(more)</f></c>)",
                                     R"(<definedName name="twice">MOD(SEQUENCE(100000),100)*2</definedName>)"
                                     R"(<definedName name="more">twice+1</definedName>)");
                             },
                             "honest-names.csv", Expect::Opens, true, [](const QString& out) {
                                 qint64 sum = 0;
                                 for (int r = 1; r <= 100000; ++r)
                                     sum += 4 * (r % 100) + 1;
                                 return firstLineIs(QByteArray::number(sum))(out);
                             }});
    // The SORT of 100,000 ordinary texts, and of 20,000 long ones in turn.
    cases.append(HostileCase{"HonestArrays/SortOf100000Texts", "sort.xlsx",
                             [](const QString& in) {
                                 QByteArray strings = R"(<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)";
                                 QByteArray data;
                                 for (int r = 1; r <= 100000; ++r) {
                                     strings += "<si><t>Item " + QByteArray::number((r * 7919) % 100000) + " of " +
                                                QByteArray::number(r % 37) + "</t></si>";
                                     data += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                                             "\" t=\"s\"><v>" + QByteArray::number(r - 1) + "</v></c></row>";
                                 }
                                 LedgerWorkbook::writeXlsxPackage(
                                     in,
                                     {{"Results", sheetXml(R"(<row r="1"><c r="A1"><f>ROWS(SORT(Texts!A1:A100000))</f></c>)"
                                                           R"(<c r="B1"><f>INDEX(SORT(Texts!A1:A100000),1)</f></c></row>)")},
                                      {"Texts", sheetXml(data)}},
                                     strings + "</sst>");
                             },
                             "sort.csv", Expect::Opens, true, firstLineIs("100000,Item 0 of 26")});
    const QByteArray textA = QByteArray(10'000'000 - 1, 't') + "a";
    const QByteArray textB = QByteArray(10'000'000 - 1, 't') + "b";
    cases.append(HostileCase{"LongTexts/SortedInTurn", "sorted.xlsx",
                             [=](const QString& in) {
                                 writeOneFormulaOverTexts(in, 20000, "ROWS(SORT(Texts!A1:A20000))", textA, textB);
                             },
                             "sorted.csv", Expect::Opens, true, firstLineIs("20000")});
    // 2,000 cells of two decomposed texts of five million characters, counted.
    const QByteArray decomposedA = QByteArray("e\xCC\x81").repeated(2'500'000) + "a";
    const QByteArray decomposedB = QByteArray("e\xCC\x81").repeated(2'500'000) + "b";
    cases.append(HostileCase{"LongTexts/DecomposedCounted", "decomposed.xlsx",
                             [=](const QString& in) {
                                 writeOneFormulaOverTexts(in, 2000, "COUNTIF(Texts!A1:A2000,\"x\")", decomposedA,
                                                          decomposedB);
                             },
                             "decomposed.csv", Expect::Opens, true, firstLineIs("0")});
    // Functions taken element by element whose every call reads a long list
    // again: statistics over a million lifted over 20,000 x, lookups halving
    // or walking from the end lifted over 20,000-100,000 keys. PERCENTRANK
    // sorts its list once, and the lookups index it once, so they compute;
    // FORECAST and TRIMMEAN read their million again in each call (LibreOffice
    // had not ended either after 180 s), long work the time limit stops.
    const struct {
        const char* name;
        const char* formula;
        std::function<QByteArray()> total; // what it computes
        Expect expect = Expect::Opens;
    } lifted[] = {
        {"Forecast", "SUM(FORECAST(_xlfn.SEQUENCE(20000),_xlfn.SEQUENCE(1000000),_xlfn.SEQUENCE(1000000)))",
         [] { return QByteArray("200010000"); }, Expect::Stopped},
        {"PercentRank", "SUM(PERCENTRANK(_xlfn.SEQUENCE(1000000),_xlfn.SEQUENCE(20000)))",
         [] {
             // Each rank cut to three decimals: floor((x - 1) / 999.999) thousandths.
             qint64 thousandths = 0;
             for (qint64 x = 1; x <= 20000; ++x)
                 thousandths += (x - 1) * 1000 / 999999;
             return QByteArray::number(double(thousandths) / 1000, 'g', 15);
         }},
        {"TrimMean", "SUM(TRIMMEAN(_xlfn.SEQUENCE(1000000),_xlfn.SEQUENCE(20000)/40000))",
         [] { return QByteArray("10000010000"); }, Expect::Stopped},
        {"XLookupHalving",
         "SUM(_xlfn.XLOOKUP(_xlfn.SEQUENCE(100000),_xlfn.SEQUENCE(100000),_xlfn.SEQUENCE(100000),0,0,2))",
         [] { return QByteArray("5000050000"); }},
        {"XLookupFromTheEnd",
         "SUM(_xlfn.XLOOKUP(_xlfn.SEQUENCE(20000),_xlfn.SEQUENCE(100000),_xlfn.SEQUENCE(100000),0,0,-1))",
         [] { return QByteArray("200010000"); }},
        {"XMatchFromTheEnd", "SUM(_xlfn.XMATCH(_xlfn.SEQUENCE(20000),_xlfn.SEQUENCE(100000),0,-1))",
         [] { return QByteArray("200010000"); }},
    };
    for (const auto& l : lifted)
        cases.append(HostileCase{QStringLiteral("LiftedWork/") + QLatin1String(l.name), "lifted.xlsx",
                                 [formula = QByteArray(l.formula)](const QString& in) {
                                     writeOneRow(in, "<c r=\"A1\"><f>" + formula + "</f></c>");
                                 },
                                 "lifted.csv", l.expect, true, firstLineIs(l.total())});
    // A million shared formulas of a 5 MB file, each within what one formula
    // may hold: a fifth of a column from nothing, repeated texts, a 60 x 60
    // MAKEARRAY of LAMBDA calls. Together they ask hours (2 x 10^11
    // elements, 3.6 x 10^9 calls), stopped by the time limit within the
    // memory bound.
    const struct {
        const char* name;
        const char* formula;
    } atTheFloor[] = {
        {"Sequence", "SUM(_xlfn.SEQUENCE(200000))"},
        {"RepeatedText", "SUM(LEN(REPT(\"abcdefgh\",4000)&amp;_xlfn.SEQUENCE(1500)))"},
        {"LambdaCalls", "SUM(_xlfn.MAKEARRAY(60,60,_xlfn.LAMBDA(_xlpm.r,_xlpm.c,_xlpm.r*_xlpm.c)))"},
    };
    for (const auto& f : atTheFloor)
        cases.append(HostileCase{QStringLiteral("ManyFormulasAtTheFloor/") + QLatin1String(f.name),
                                 "floor.xlsx",
                                 [formula = QByteArray(f.formula)](const QString& in) {
                                     writeSharedFormulas(in, 1000000, 0, {formula});
                                 },
                                 "floor.csv", Expect::Stopped, true});
    // 200 formulas searching a whole column, from its first row, for 100
    // keys each, on a sheet whose one far cell makes the column a million
    // rows: none is found (3 CPU s in all, near the time limit on a busy machine).
    cases.append(HostileCase{
        "LiftedWork/XMatchOverAFarCell", "xmatch.xlsx",
        [](const QString& in) {
            const auto letters = [](int c) { // 1-based
                QByteArray name;
                for (; c > 0; c = (c - 1) / 26)
                    name.prepend(char('A' + (c - 1) % 26));
                return name;
            };
            QByteArray first = R"(<row r="1"><c r="A1"><v>1</v></c>)";
            for (int c = 2; c <= 201; ++c)
                first += "<c r=\"" + letters(c) +
                         "1\"><f>SUM(IFERROR(_xlfn.XMATCH(-_xlfn.SEQUENCE(100),A:A,0,1),0))</f></c>";
            QByteArray rows = first + "</row>";
            for (int r = 2; r <= 10; ++r)
                rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                        QByteArray::number(r) + "</v></c></row>";
            rows += R"(<row r="1048576"><c r="A1048576"><v>0</v></c></row>)";
            LedgerWorkbook::writeXlsxPackage(in, {{"Search", sheetXml(rows)}});
        },
        "xmatch.csv", Expect::ComputesOrStops, true, [](const QString& out) {
            const QList<QByteArray> fields = linesOf(out).value(0).split(',');
            bool right = fields.size() == 201 && fields.front() == "1";
            for (qsizetype i = 1; right && i < fields.size(); ++i)
                right = fields[i] == "0";
            return right ? QString()
                         : QStringLiteral("the CSV begins \"%1\"").arg(QString::fromUtf8(linesOf(out).value(0).left(80)));
        }});
    // 100,000 cells sharing a formula of 8,000 characters whose references
    // leave the sheet below its first row: written whole in each, it would
    // be 800 million characters; the XLSX save refuses it as the ODS save does.
    const QByteArray offSheet = modelFormula(8000, 0) + "+SUM(A1:A1048576)";
    cases.append(HostileCase{"SaveBudget/LongFormulaLeavingTheSheet/out.xlsx", "leaving.xlsx",
                             [offSheet](const QString& in) { writeSharedFormulas(in, 100000, 5, {offSheet}); },
                             "leaving-out.xlsx", Expect::Refused});
    return cases;
}

// ---- Overlapping array areas, rows of long texts, lists through names,
// shared formulas that grow, rules of many ranges

// An ODS of one row of `formulas` one-cell matrix formulas, each spanning
// `rows` x `columns` from its own cell: each area overlaps the next.
void writeOverlappingMatrices(const QString& in, int formulas, int rows, int columns) {
    writeOds(in, repeated("<table:table-row>",
                          R"(<table:table-cell table:formula="of:=1" office:value-type="float")"
                          R"( office:value="1" table:number-matrix-rows-spanned=")" +
                              QByteArray::number(rows) + R"(" table:number-matrix-columns-spanned=")" +
                              QByteArray::number(columns) + R"("><text:p>1</text:p></table:table-cell>)",
                          formulas, "</table:table-row>"));
}

// An XLSX of `formulas` array formulas of 1 down column A from row 1, each
// over `columns` columns from its own row to the sheet's last: each area
// overlaps the next.
void writeOverlappingArrays(const QString& in, int formulas, int columns) {
    QByteArray rows;
    const QByteArray last = LumeraDocument::columnLetter(columns - 1).toLatin1();
    for (int r = 1; r <= formulas; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                "\"><f t=\"array\" ref=\"A" + QByteArray::number(r) + ":" + last + "1048576\">1</f><v>1</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(in, {{"Arrays", sheetXml(rows)}});
}

// `count` names list_1, list_2, ... each an array constant of `items` texts "x", and
// as many list rules, each over its own cell of column B reading its name:
// as an XLSX (names in the workbook, rules in the sheet) or an ODS.
void writeListsThroughNames(const QString& in, int count, qint64 items) {
    if (in.endsWith(u".ods")) {
        const QByteArray constant = "{&quot;x&quot;" + QByteArray(";&quot;x&quot;").repeated(items - 1) + "}";
        QByteArray rows;
        for (int i = 0; i < count; ++i)
            rows += R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"><text:p>1</text:p>)"
                    R"(</table:table-cell><table:table-cell table:content-validation-name="v)" +
                    QByteArray::number(i) + R"("/></table:table-row>)";
        writeOdsTables(
            in, inTurn(std::vector<std::function<bool(QByteArray&)>>{
                    [=, i = -1](QByteArray& out) mutable {
                        if (i++ < 0) {
                            out += "<table:content-validations>";
                            return true;
                        }
                        out += "<table:content-validation table:name=\"v" + QByteArray::number(i - 1) +
                               "\" table:condition=\"of:cell-content-is-in-list(list_" + QByteArray::number(i) + ")\"/>";
                        if (i < count)
                            return true;
                        out += "</table:content-validations>";
                        return false;
                    },
                    StreamedPackage::text("<table:table table:name=\"Lists\">" + rows + "</table:table>"),
                    [=, i = -1](QByteArray& out) mutable {
                        if (i++ < 0) {
                            out += "<table:named-expressions>";
                            return true;
                        }
                        out += "<table:named-expression table:name=\"list_" + QByteArray::number(i) +
                               "\" table:base-cell-address=\"$Lists.$A$1\" table:expression=\"of:=" + constant + "\"/>";
                        if (i < count)
                            return true;
                        out += "</table:named-expressions>";
                        return false;
                    }}));
        return;
    }
    const QByteArray constant = "{&quot;x&quot;" + QByteArray(",&quot;x&quot;").repeated(items - 1) + "}";
    QByteArray names, rules = "<dataValidations count=\"" + QByteArray::number(count) + "\">", cells;
    for (int i = 1; i <= count; ++i) {
        names += "<definedName name=\"list_" + QByteArray::number(i) + "\">" + constant + "</definedName>";
        rules += "<dataValidation type=\"list\" sqref=\"B" + QByteArray::number(i) + "\"><formula1>list_" +
                 QByteArray::number(i) + "</formula1></dataValidation>";
    }
    writeXlsxWithNames(in, R"(<c r="A1"><v>1</v></c>)", names, rules + "</dataValidations>");
}

// `rules` validation rules over the same `ranges` whole columns each, above
// a few rows of numbers.
void writeRulesOfManyRanges(const QString& in, int rules, int ranges) {
    QByteArray sqref;
    for (int i = 0; i < ranges; ++i) {
        const QByteArray column = LumeraDocument::columnLetter(2 * i).toLatin1();
        sqref += (i > 0 ? " " : "") + column + "1:" + column + "1048576";
    }
    QByteArray validations = "<dataValidations count=\"" + QByteArray::number(rules) + "\">";
    for (int i = 0; i < rules; ++i)
        validations += R"(<dataValidation type="whole" operator="greaterThan" sqref=")" + sqref + R"("><formula1>)" +
                       QByteArray::number(i) + "</formula1></dataValidation>";
    QByteArray rows;
    for (int r = 1; r <= 20; ++r)
        rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                QByteArray::number(r) + "</v></c></row>";
    LedgerWorkbook::writeXlsxPackage(in, {{"Rules", sheetXml(rows, validations + "</dataValidations>")}});
}

// Array formulas whose areas overlap (the file asks for each area to be
// walked again), UNIQUE over rows of two long texts, list rules whose items
// a name gives, a shared formula whose text grows from cell to cell as its
// references leave the sheet, and rules of a thousand ranges each: each is
// refused with a message naming its bound, or gives its result or #NUM!.
// Honest array formulas side by side open and compute whole.
// What memory cannot hold, from a kilobyte or two: a row of two formulas
// whose matrix spans a whole row (or a row "-1" high, or one of twenty
// digits) repeated 100,000 times, refused at the open since every repeat
// holds the area; a row of 32,761-character texts repeated 50,000 times,
// stopped by what the results may hold with a message naming the figure;
// a sliding sum down 100,000 rows, calculated within the bounds.
QList<HostileCase> memoryCases() {
    QList<HostileCase> cases;
    for (const char* rows : {"1", "-1", "99999999999999999999"}) {
        const QByteArray span = rows;
        const QString name = QStringLiteral("MemoryBound/RepeatedMatrixRows/%1").arg(QString::fromLatin1(rows));
        for (const char* output : {"matrix.csv", "matrix.ods"})
            cases.append(HostileCase{
                name + u'/' + QString::fromLatin1(output), "matrix.ods",
                [span](const QString& in) {
                    const QByteArray cell = R"x(<table:table-cell table:formula="of:=ROW()")x"
                                            R"( table:number-matrix-rows-spanned=")" + span +
                                            R"(" table:number-matrix-columns-spanned="16384"/>)";
                    writeOds(in, StreamedPackage::text(R"(<table:table-row table:number-rows-repeated="100000">)" +
                                                       cell + cell + "</table:table-row>"));
                },
                QString::fromLatin1(output), Expect::Refused, true});
    }
    cases.append(HostileCase{
        "MemoryBound/RepeatedLongTexts", "texts.ods",
        [](const QString& in) {
            writeOds(in, StreamedPackage::text(
                             R"(<table:table-row table:number-rows-repeated="50000">)"
                             R"x(<table:table-cell table:formula="of:=REPT(&quot;a&quot;;32760)&amp;ROW()"/>)x"
                             R"(</table:table-row>)"));
        },
        "texts.csv", Expect::Refused, true});
    cases.append(HostileCase{
        "MemoryBound/SlidingSums", "sliding.ods",
        [](const QString& in) {
            writeOds(in, [r = 0](QByteArray& out) mutable {
                for (int k = 0; k < 4096 && r < 100000; ++k) {
                    ++r;
                    out += R"(<table:table-row><table:table-cell office:value-type="float" office:value="1"/>)"
                           R"(<table:table-cell table:formula="of:=SUM([.A)" +
                           QByteArray::number((r + 1) / 2) + ":.A" + QByteArray::number(r) +
                           R"x(])"/></table:table-row>)x";
                }
                return r < 100000;
            });
        },
        "sliding.csv", Expect::Opens, true, [](const QString& out) {
            const QList<QByteArray> lines = linesOf(out);
            // Row r sums rows (r+1)/2 to r of ones.
            if (lines.size() != 100000 || lines[99999] != "1,50001" || lines[2] != "1,2")
                return QStringLiteral("the CSV holds %1 lines, the last \"%2\"")
                    .arg(lines.size())
                    .arg(QString::fromUtf8(lines.value(lines.size() - 1)));
            return QString();
        }});
    return cases;
}

QList<HostileCase> overlapAndGrowthCases() {
    QList<HostileCase> cases;
    cases.append(HostileCase{"OverlappingAreas/Ods", "matrices.ods",
                             [](const QString& in) { writeOverlappingMatrices(in, 3000, 1000, 2000); },
                             "matrices.csv", Expect::Refused});
    cases.append(HostileCase{"OverlappingAreas/Xlsx", "arrays.xlsx",
                             [](const QString& in) { writeOverlappingArrays(in, 100, 2); }, "arrays.csv",
                             Expect::Refused});
    // 1,000 array formulas of 1,000 rows by two columns, one below the
    // other: two million cells of areas that meet but never overlap.
    for (const char* input : {"tiled.xlsx", "tiled.ods"})
        cases.append(HostileCase{
            QStringLiteral("HonestArrays/AreasSideBySide/%1").arg(QFileInfo(input).suffix()), input,
            [](const QString& in) {
                if (in.endsWith(u".ods")) {
                    writeOds(in, repeated({},
                                          R"(<table:table-row><table:table-cell table:formula="of:=1")"
                                          R"( office:value-type="float" office:value="1")"
                                          R"( table:number-matrix-rows-spanned="1000")"
                                          R"( table:number-matrix-columns-spanned="2"><text:p>1</text:p>)"
                                          R"(</table:table-cell></table:table-row>)"
                                          R"(<table:table-row table:number-rows-repeated="999"/>)",
                                          1000, {}));
                    return;
                }
                LedgerWorkbook::writeXlsxPackage(
                    in, {{"Arrays", [r = -1](QByteArray& out) mutable {
                              if (r++ < 0) {
                                  out += worksheetHead("<sheetData>");
                                  return true;
                              }
                              for (int k = 0; k < 4096 && r <= 1000; ++k, ++r) {
                                  const QByteArray top = QByteArray::number((r - 1) * 1000 + 1);
                                  out += "<row r=\"" + top + "\"><c r=\"A" + top + "\"><f t=\"array\" ref=\"A" + top +
                                         ":B" + QByteArray::number(r * 1000) + "\">1</f><v>1</v></c></row>";
                              }
                              if (r <= 1000)
                                  return true;
                              out += "</sheetData></worksheet>";
                              return false;
                          }}});
            },
            "tiled.csv", Expect::Opens, true, linesAre(1000000, [](qint64) { return QByteArray("1,1"); })});
    // Two columns of two texts of ten million characters in turn, each row
    // the other way round from the one above: two distinct rows.
    const QByteArray textA = QByteArray(10'000'000 - 1, 't') + "a";
    const QByteArray textB = QByteArray(10'000'000 - 1, 't') + "b";
    for (const int rows : {2000, 20000})
        cases.append(HostileCase{QStringLiteral("LongTexts/UniqueRows/%1").arg(rows), "unique.xlsx",
                                 [=](const QString& in) {
                                     writeOneFormulaOverTexts(in, rows,
                                                              "ROWS(UNIQUE(Texts!A1:B" + QByteArray::number(rows) + "))",
                                                              textA, textB, 2);
                                 },
                                 "unique.csv", Expect::Opens, true, firstLineIsOrLimit("2")});
    // 200 list rules reading 200 names, each an array constant of 200,000 items.
    for (const char* input : {"names.xlsx", "names.ods"})
        cases.append(HostileCase{QStringLiteral("RuleTexts/ListsThroughNames/%1").arg(QFileInfo(input).suffix()),
                                 input, [](const QString& in) { writeListsThroughNames(in, 200, 200000); },
                                 "names-out.ods", Expect::Refused});
    // Honest dropdowns through names: 300 rules reading 30 names of 500 items.
    for (const char* output : {"dropdowns.ods", "dropdowns-out.xlsx"})
        cases.append(HostileCase{QStringLiteral("HonestRules/DropdownsThroughNames/%1").arg(QLatin1String(output)),
                                 "dropdowns.xlsx", [](const QString& in) { writeListsThroughNames(in, 300, 500); },
                                 output, Expect::Opens, false, [](const QString& out) {
                                     Result<LumeraDocument> back = DocumentIO::openFile(out);
                                     const qsizetype kept =
                                         back ? back.value().sheets.value(0).dataValidations.size() : -1;
                                     return kept == 300 ? QString() : QStringLiteral("%1 rules came back").arg(kept);
                                 }});
    // One shared formula down 100,000 rows of 450 references whose rows
    // grow from cell to cell, and one reference leaving the sheet below its
    // first row: it cannot be written as one shared formula, and its cells'
    // texts grow to more than twice its first's.
    QByteArray growing = "SUM(B1:B1048576)";
    for (int i = 0; i < 450; ++i)
        growing += "+" + LumeraDocument::columnLetter(1 + i % 26).toLatin1() + "1";
    cases.append(HostileCase{"SaveBudget/GrowingSharedFormula/out.xlsx", "growing.xlsx",
                             [growing](const QString& in) { writeSharedFormulas(in, 100000, 0, {growing}); },
                             "growing-out.xlsx", Expect::Refused});
    // 1,000 rules over the same 1,000 whole columns each, saved as ODS: a
    // million ranges, each named by its cells, and the first rule of a cell
    // is its own, so the first rule comes back whole; 5,000 such rules pass
    // what a save writes.
    cases.append(HostileCase{"RulesOfManyRanges/1000", "ranges.xlsx",
                             [](const QString& in) { writeRulesOfManyRanges(in, 1000, 1000); }, "ranges.ods",
                             Expect::Opens, false, [](const QString& out) {
                                 Result<LumeraDocument> back = DocumentIO::openFile(out);
                                 if (!back)
                                     return QStringLiteral("the output did not open: ") + back.error().userMessage();
                                 const QList<DataValidationRule>& rules = back.value().sheets.value(0).dataValidations;
                                 const bool whole = rules.size() == 1 && rules[0].moreRanges.size() == 999 &&
                                                    rules[0].endRow == 1048575 &&
                                                    rules[0].validationType.min == std::optional<double>(0);
                                 return whole ? QString() : QStringLiteral("%1 rules came back").arg(rules.size());
                             }});
    cases.append(HostileCase{"RulesOfManyRanges/5000", "ranges.xlsx",
                             [](const QString& in) { writeRulesOfManyRanges(in, 5000, 1000); }, "ranges.ods",
                             Expect::Refused});
    return cases;
}

QList<HostileCase> hostileCases() {
    const QByteArray bold = R"(<w:r><w:rPr><w:b/></w:rPr><w:t>x</w:t></w:r>)";
    QList<HostileCase> cases = {
        // A 2 KB XLSX whose one merge covers the whole sheet, saved as ODS.
        {"WholeSheetMergeXlsxToOds", "merge.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Merged", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)",
                                          R"(<mergeCells count="1"><mergeCell ref="A1:XFD1048576"/></mergeCells>)")}});
         },
         "merge.ods"},
        // An ODS whose first cell spans the whole sheet, with every covered
        // cell written out in repeat counts, read and written back.
        {"WholeSheetSpanOdsRoundTrip", "span.ods",
         [](const QString& in) {
             writeOds(in, StreamedPackage::text(
                              R"(<table:table-row><table:table-cell table:number-columns-spanned="16384")"
                              R"( table:number-rows-spanned="1048576" office:value-type="float" office:value="1">)"
                              R"(<text:p>1</text:p></table:table-cell><table:covered-table-cell)"
                              R"( table:number-columns-repeated="16383"/></table:table-row><table:table-row)"
                              R"( table:number-rows-repeated="1048575"><table:covered-table-cell)"
                              R"( table:number-columns-repeated="16384"/></table:table-row>)"));
         },
         "back.ods"},
        // Repeat counts of 2^31 rows of filled cells.
        {"RepeatCountPastTheCellCap", "repeats.ods",
         [](const QString& in) { writeRepeatedNumbers(in, 2147483647, 2147483647); }, "repeats-out.ods",
         Expect::Refused},
        // 1,000 copies of a row of 16,384 numbers (1.2 KB): 16 million cells
        // that its size does not pay for; 100 copies, 1.6 million, open.
        {"RepeatedValuesOfAWholeRow", "values.ods", [](const QString& in) { writeRepeatedNumbers(in, 1000, 16384); },
         "values-out.ods"},
        {"RepeatedValuesOfAWholeRowFewer", "values.ods",
         [](const QString& in) { writeRepeatedNumbers(in, 100, 16384); }, "values-out.ods", Expect::Opens},
        // A comment of 1,000 characters on a row repeated a million times.
        {"CommentOnARepeatedRow", "comment.ods",
         [](const QString& in) {
             writeOds(in, StreamedPackage::text(
                              R"(<table:table-row table:number-rows-repeated="1000000"><table:table-cell)"
                              R"( office:value-type="float" office:value="1"><office:annotation><text:p>)" +
                              QByteArray(1000, 'n') +
                              R"(</text:p></office:annotation><text:p>1</text:p></table:table-cell>)"
                              R"(</table:table-row>)"));
         },
         "comment-out.xlsx"},
        // One row of 12 formulas repeated: 999,999 copies of formulas that
        // read M1, a cell at another distance from each copy, ask for 12
        // million forms of their own (a 1 KB file); 83,333 copies of formulas
        // that read $M$1 share 12 forms; 20,000 and 83,333 copies of the
        // first kind take 240,000 and a million small forms.
        repeatedFormulas("RepeatedFormulasPastTheirBudget", 999999, "[.M1]", Expect::Refused),
        repeatedFormulas("RepeatedFormulasOfOneForm", 83333, "[.$M$1]", Expect::Opens),
        repeatedFormulas("RepeatedFormulasOfSmallForms", 20000, "[.M1]", Expect::Opens),
        repeatedFormulas("RepeatedFormulasOfAMillionForms", 83333, "[.M1]", Expect::Opens),
        // A worksheet that inflates to 500 MB of blanks around one cell: read
        // as it inflates, so the blanks are never held.
        {"InflatingWorksheet", "bomb.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Bomb", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"),
                                        QByteArray(4096, ' '), 500 * 1000 * 1000 / 4096, "</sheetData></worksheet>")}});
         },
         "bomb-out.xlsx"},
        // A validation rule on the first cell whose prompt is 10 MB and its
        // error message 1 MB (a few kilobytes): the window shows the prompt
        // at once, as far as its note can show it.
        {"LongValidationPrompt", "prompt.xlsx",
         [](const QString& in) {
             const QByteArray x = QByteArray(1000, 'x');
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Prompt", inTurn({{worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                                                       R"(</sheetData><dataValidations count="1">)"
                                                       R"(<dataValidation type="whole" operator="greaterThan" )"
                                                       R"(showInputMessage="1" showErrorMessage="1" promptTitle=")"),
                                          1},
                                         {x, 1000},
                                         {R"(" prompt=")", 1},
                                         {x, 10000},
                                         {R"(" errorTitle=")", 1},
                                         {x, 1},
                                         {R"(" error=")", 1},
                                         {x, 1000},
                                         {R"(" sqref="A1"><formula1>0</formula1></dataValidation>)"
                                          R"(</dataValidations></worksheet>)",
                                          1}})}});
         },
         "prompt.csv"},
        // A sheet whose name is a million characters: its tab shows what a tab can.
        {"LongSheetName", "name.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(in,
                                              {{QByteArray(1000000, 'n'), sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}});
         },
         "name.csv"},
        // One cell whose text inflates to 300 MB: refused once the text
        // passes what one text may hold, before it is held.
        {"OneLongText", "long.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Long", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1" t="inlineStr"><is><t>)"),
                                        QByteArray(4096, 'x'), 300 * 1000 * 1000 / 4096,
                                        "</t></is></c></row></sheetData></worksheet>")}});
         },
         "long-out.xlsx", Expect::Refused},
        // Entities that expand each other a billion times: declarations are refused.
        {"EntityExpansion", "laughs.xlsx",
         [](const QString& in) {
             QByteArray doctype = R"(<!DOCTYPE worksheet [<!ENTITY a0 "laugh">)";
             for (int i = 1; i < 10; ++i) {
                 doctype += "<!ENTITY a" + QByteArray::number(i) + " \"";
                 for (int k = 0; k < 10; ++k)
                     doctype += "&a" + QByteArray::number(i - 1) + ';';
                 doctype += "\">";
             }
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Laughs", sheetXml(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>&a9;</t></is></c></row>)",
                                          {}, doctype + "]>")}});
         },
         "laughs-out.xlsx", Expect::Refused},
        // Elements nested a million deep in a worksheet.
        {"DeepNesting", "deep.xlsx",
         [](const QString& in) {
             constexpr qint64 kDepth = 1000000;
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Deep", repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                                                      R"(</sheetData><extLst>)"),
                                        "<x>", kDepth,
                                        QByteArray("</x>").repeated(kDepth) + "</extLst></worksheet>")}});
         },
         "deep-out.xlsx"},
        // A drawing of 1,000 anchors all showing one chart that opens as none
        // (its series read another sheet), named by 3,000 relationships of
        // its sheet: each part is read once.
        {"ManyAnchorsOnOneChart", "anchors.xlsx",
         [](const QString& in) {
             const QByteArray series = "<c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef>"
                                       "<c:f>Other!$B$2:$B$4</c:f></c:numRef></c:val></c:ser>";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Charts", sheetXml(R"(<row r="1"><c r="A1"><v>1</v></c></row>)")}}, {},
                 chartParts(chartAnchor(0, 0, 5, 10).repeated(1000),
                            "<c:barChart>" + series.repeated(20) + "</c:barChart>", 3000));
         },
         "anchors-out.xlsx"},
        // 4,096 scenarios of 8 cells whose values are 32,000 characters each:
        // a 1 MB file of 1 GB of values.
        {"AmplifiedScenarioValues", "values.xlsx",
         [](const QString& in) {
             QByteArray cells;
             for (int i = 1; i <= 8; ++i)
                 cells += "<inputCells r=\"A" + QByteArray::number(i) + "\" val=\"" + QByteArray(32000, 'v') +
                          "\"/>";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Values", repeated(worksheetHead(R"(<sheetData/><scenarios>)"),
                                          "<scenario name=\"s\">" + cells + "</scenario>", 4096,
                                          "</scenarios></worksheet>")}});
         },
         "values-out.xlsx"},
        // 27,000 inline strings of 32,000 characters, each its own: a 1 MB
        // file of 875 MB of text, refused once its texts pass what the file's
        // size allows (a text repeated is held, and charged, once).
        {"InlineTextsPastTheFileSize", "inline.xlsx",
         [](const QString& in) {
             const QByteArray text = QByteArray(32000, 'i');
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Inline", [=, row = -1](QByteArray& out) mutable {
                           if (row++ < 0) {
                               out += worksheetHead(R"(<sheetData>)");
                               return true;
                           }
                           for (int k = 0; k < 256 && row <= 27000; ++k, ++row)
                               out += R"(<row><c t="inlineStr"><is><t>)" + QByteArray::number(row) + text +
                                      "</t></is></c></row>";
                           if (row <= 27000)
                               return true;
                           out += "</sheetData></worksheet>";
                           return false;
                       }}});
         },
         "inline-out.csv", Expect::Refused},
        // 200,000 empty tables from a file of a few kilobytes: refused at the
        // sheet limit before the sheets are built.
        {"ManyEmptyOdsTables", "tables.ods",
         [](const QString& in) { writeOdsTables(in, repeated({}, "<table:table/>", 200000, {})); }, "tables-out.xlsx",
         Expect::Refused},
        // 10,000 tables of one name, each of one number, saved as XLSX: each
        // sheet gets a name of its own in linear time.
        {"ManySheetsOfOneName", "alike.ods",
         [](const QString& in) {
             writeOdsTables(in, repeated({},
                                         R"(<table:table table:name="Same"><table:table-row><table:table-cell)"
                                         R"( office:value-type="float" office:value="1"/></table:table-row>)"
                                         R"(</table:table>)",
                                         10000, {}));
         },
         "alike-out.xlsx", Expect::Opens},
        // One cell of 100 million empty paragraphs, each a line of its text:
        // refused as the text passes what one may hold.
        {"OdsParagraphBomb", "paragraphs.ods",
         [](const QString& in) {
             writeOds(in, repeated(R"(<table:table-row><table:table-cell office:value-type="string">)",
                                   QByteArray("<text:p/>").repeated(1000), 100000,
                                   "</table:table-cell></table:table-row>"));
         },
         "paragraphs-out.xlsx", Expect::Refused},
        // A million empty rows of two outline levels: a file of some 2.5 MB.
        {"OutlineLevelsOnAMillionRows", "levels.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Levels", repeated(worksheetHead(R"(<sheetData>)"),
                                          R"(<row outlineLevel="1"/><row outlineLevel="1"/><row outlineLevel="2"/>)"
                                          R"(<row outlineLevel="2"/>)",
                                          250000, "</sheetData></worksheet>")}});
         },
         "levels-out.xlsx", Expect::Opens},
        // 3,000 cells of one shared text of 300,000 characters, saved as CSV:
        // the text would pass what a CSV may hold, which is known from the
        // sizes before any of it is built.
        {"CsvOfLongTexts", "texts.xlsx",
         [](const QString& in) {
             LedgerWorkbook::writeXlsxPackage(
                 in,
                 {{"Texts", repeated(worksheetHead(R"(<sheetData>)"), R"(<row><c t="s"><v>0</v></c></row>)", 3000,
                                     "</sheetData></worksheet>")}},
                 oneSharedString(QByteArray(300000, 'c')));
         },
         "texts.csv"},
        {"CsvOfLongTextsWhole", "long-texts.xlsx", [](const QString& in) { writeLongTexts(in, 13000); },
         "long-texts.csv", Expect::Opens, false,
         [](const QString& out) {
             return QFileInfo(out).size() == 13000 * 32001 ? QString()
                                                           : QStringLiteral("the CSV holds %1 bytes")
                                                                 .arg(QFileInfo(out).size());
         }},
        {"CsvOfLongTextsPastTheLimit", "long-texts.xlsx", [](const QString& in) { writeLongTexts(in, 17000); },
         "long-texts.csv", Expect::Refused},
        // A DOCX whose 100,000 styles each build on the one before (0.55 MB):
        // the properties of the first styles only are held.
        {"DocxStyleChain", "styles.docx",
         [](const QString& in) {
             writeDocx(in,
                       StreamedPackage::text(R"(<w:p><w:pPr><w:pStyle w:val="s99999"/></w:pPr>)"
                                             R"(<w:r><w:t>styled</w:t></w:r></w:p>)"),
                       {styleChain()});
         },
         "styles-out.docx", Expect::Opens},
        // Shared strings with an entity XML does not define, or with bytes
        // that are not UTF-8: refused at once, each with a message.
        {"UndefinedEntityInSharedStrings", "faulty.xlsx",
         [](const QString& in) {
             writeOneRow(in, R"(<c r="A1" t="s"><v>0</v></c>)", oneSharedString("&undefined;"));
         },
         "faulty-out.xlsx", Expect::Refused},
        {"BytesNotUtf8InSharedStrings", "faulty.xlsx",
         [](const QString& in) { writeOneRow(in, R"(<c r="A1" t="s"><v>0</v></c>)", oneSharedString("\xff\xfe")); },
         "faulty-out.xlsx", Expect::Refused},
        // One formula asking for an array of a million texts of 30,000
        // characters (a product no memory holds), alone and inside IFERROR:
        // the array-limit error, never an abort.
        {"ArrayOfLongTexts", "texts.xlsx",
         [](const QString& in) {
             writeOneRow(in, R"(<c r="A1"><f>SUMPRODUCT(LEN(REPT("x",30000)&amp;ROW(A:B)))</f></c>)");
         },
         "texts-out.csv", Expect::Opens, true, firstLineIs("#NUM!")},
        {"ArrayOfLongTextsInIferror", "texts.xlsx",
         [](const QString& in) {
             writeOneRow(in, R"(<c r="A1"><f>IFERROR(SUMPRODUCT(LEN(REPT("x",30000)&amp;ROW(A:B))),1)</f></c>)");
         },
         "texts-out.csv", Expect::Opens, true, firstLineIs("#NUM!")},
        // 64 formulas each holding 4,000 texts of 30,000 characters at once
        // (240 MB), just under what one formula's arrays may hold: each gives
        // its total, and the run stays within the memory bound. Making 7.7
        // billion characters takes seconds (12 CPU s; LibreOffice 40 s), so
        // on a busy machine the time limit may stop it first.
        {"FormulasJustUnderTheirTextBudget", "texts.xlsx",
         [](const QString& in) {
             QByteArray rows;
             for (int r = 1; r <= 64; ++r)
                 rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                         R"("><f>SUMPRODUCT(LEN(REPT("x",30000)&amp;ROW(A1:A4000)))</f></c></row>)";
             LedgerWorkbook::writeXlsxPackage(in, {{"Texts", sheetXml(rows)}});
         },
         "texts-out.csv", Expect::ComputesOrStops, true,
         linesAre(64, [](qint64) { return QByteArray::number(4000 * 30000 + 9 + 90 * 2 + 900 * 3 + 3001 * 4); })},
        // TEXTSPLIT of a cell text of 15 MB into 5 million pieces: past the
        // array cap, refused before a piece is made.
        {"TextSplitIntoMillionsOfPieces", "split.xlsx",
         [](const QString& in) {
             writeOneRow(in,
                         R"(<c r="A1"><f>COLUMNS(_xlfn.TEXTSPLIT(B1,","))</f></c><c r="B1" t="s"><v>0</v></c>)",
                         oneSharedString(QByteArray("ab,").repeated(5000000)));
         },
         "split-out.csv", Expect::Opens, true,
         [](const QString& out) {
             QFile csv(out);
             return csv.open(QIODevice::ReadOnly) && csv.read(6) == "#NUM!," ? QString()
                                                                            : QStringLiteral("no array-limit error");
         }},
        // MAKEARRAY of 100 x 100 whose function makes such an array, whose
        // function makes another: 10^12 calls, each level within its own cap,
        // hours of work that the time limit stops.
        {"NestedMakeArray", "nested.xlsx",
         [](const QString& in) {
             writeOneRow(in, R"(<c r="A1"><f>SUM(_xlfn.MAKEARRAY(100,100,_xlfn.LAMBDA(_xlpm.r,_xlpm.c,)"
                             R"(SUM(_xlfn.MAKEARRAY(100,100,_xlfn.LAMBDA(_xlpm.i,_xlpm.j,)"
                             R"(SUM(_xlfn.MAKEARRAY(100,100,_xlfn.LAMBDA(_xlpm.x,_xlpm.y,_xlpm.x+_xlpm.y))))))))))"
                             R"(</f></c>)");
         },
         "nested-out.csv", Expect::Stopped, true},
        // A hundred formulas each spilling a million numbers, and four on
        // each of ten sheets (40 million cells, some 1.8 GB): what the
        // spills of a workbook fill together is bounded as the cells a file
        // may hold are, and past it the calculation stops, naming the figure.
        {"ManySpills", "spills.xlsx",
         [](const QString& in) {
             QByteArray cells;
             for (int c = 0; c < 100; ++c)
                 cells += "<c r=\"" + LumeraDocument::columnLetter(c).toLatin1() +
                          "1\"><f>SEQUENCE(1000000)</f></c>";
             writeOneRow(in, cells);
         },
         "spills-out.xlsx", Expect::Refused, true, {}, "cells, the most this workbook's cells may hold"},
        {"SpillsOnTenSheets", "spills.xlsx",
         [](const QString& in) {
             QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
             for (int s = 1; s <= 10; ++s)
                 sheets.append({"S" + QByteArray::number(s),
                                sheetXml(R"(<row r="1"><c r="A1"><f>_xlfn.SEQUENCE(1000000)</f></c>)"
                                         R"(<c r="B1"><f>_xlfn.SEQUENCE(1000000)</f></c>)"
                                         R"(<c r="C1"><f>_xlfn.SEQUENCE(1000000)</f></c>)"
                                         R"(<c r="D1"><f>_xlfn.SEQUENCE(1000000)</f></c></row>)")});
             LedgerWorkbook::writeXlsxPackage(in, sheets);
         },
         "spills-out.xlsx", Expect::Refused, true, {}, "cells, the most this workbook's cells may hold"},
        // An array formula listed by its first cell whose area is sixteen
        // whole columns, and twelve sheets of one of four whole columns each:
        // the areas are filled only as far as the file's size allows.
        {"ArrayAreaOfSixteenWholeColumns", "area.xlsx",
         [](const QString& in) { writeOneRow(in, R"(<c r="A1"><f t="array" ref="A1:P1048576">1</f><v>1</v></c>)"); },
         "area-out.xlsx"},
        {"ArrayAreasOnTwelveSheets", "areas.xlsx",
         [](const QString& in) {
             QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
             for (int s = 1; s <= 12; ++s)
                 sheets.append({"S" + QByteArray::number(s),
                                sheetXml(R"(<row r="1"><c r="A1"><f t="array" ref="A1:D1048576">1</f>)"
                                         R"(<v>1</v></c></row>)")});
             LedgerWorkbook::writeXlsxPackage(in, sheets);
         },
         "areas-out.xlsx"},
        // A real file's whole column of array values opens as fast as before.
        {"ArrayAreaOfOneWholeColumn", "column.xlsx",
         [](const QString& in) {
             writeOneRow(in, R"(<c r="A1"><f t="array" ref="A1:A1048576">ROW(A1:A1048576)</f><v>1</v></c>)");
         },
         "column-out.xlsx", Expect::Opens},
        // 500 sheets whose entries share the bytes of one part of 200,000
        // rows: refused as a damaged package.
        {"EntriesSharingTheirBytes", "shared.xlsx",
         [](const QString& in) {
             QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
             sheets.append({"S1", repeated(worksheetHead("<sheetData>"), R"(<row><c><v>1</v></c></row>)", 200000,
                                           "</sheetData></worksheet>")});
             for (int s = 2; s <= 500; ++s)
                 sheets.append({"S" + QByteArray::number(s), sheetXml({})});
             LedgerWorkbook::writeXlsxPackage(in, sheets);
             shareFirstEntry(in, "xl/worksheets/sheet", ".xml");
         },
         "shared-out.xlsx", Expect::Refused},
        // A ledger of 100,000 rows of formulas opens, recalculates and saves
        // as before, every figure right.
        {"Ledger", "ledger.xlsx", [](const QString& in) { LedgerWorkbook::writeXlsx(in, 100000); }, "ledger.csv",
         Expect::Opens, true, [](const QString& out) { return LedgerWorkbook::csvMismatch(out, 100000); }},
        // Documents of a few kilobytes: three million empty paragraphs, a
        // million bold runs, a table of 1,000 x 1,000 cells, a million tabs
        // and line breaks.
        {"DocxEmptyParagraphs", "paragraphs.docx",
         [](const QString& in) { writeDocx(in, repeated({}, "<w:p/>", 3000000, {})); }, "paragraphs-out.docx"},
        {"DocxBoldRuns", "runs.docx", [=](const QString& in) { writeDocx(in, repeated("<w:p>", bold, 1000000, "</w:p>")); },
         "runs-out.docx"},
        {"DocxTableOfAMillionCells", "table.docx",
         [](const QString& in) {
             writeDocx(in, repeated("<w:tbl>", "<w:tr>" + QByteArray("<w:tc><w:p/></w:tc>").repeated(1000) + "</w:tr>",
                                    1000, "</w:tbl>"));
         },
         "table-out.docx"},
        {"OdtTabsAndBreaks", "tabs.odt",
         [](const QString& in) {
             writeOdt(in, repeated("<text:p>", "<text:tab/><text:line-break/>", 1000000, "</text:p>"));
         },
         "tabs-out.odt"},
        {"OdtTableOfAMillionCells", "table.odt",
         [](const QString& in) {
             writeOdt(in, repeated("<table:table>",
                                   "<table:table-row>" +
                                       QByteArray("<table:table-cell><text:p/></table:table-cell>").repeated(1000) +
                                       "</table:table-row>",
                                   1000, "</table:table>"));
         },
         "table-out.odt"},
        // The other parts of a document are charged as its body is: three
        // million empty paragraphs in a footnote, a comment or a header, two
        // million empty fields, each of them a few kilobytes.
        {"DocxFootnoteOfEmptyParagraphs", "footnotes.docx",
         [](const QString& in) {
             writeDocx(in, StreamedPackage::text("<w:p><w:r><w:t>body</w:t></w:r></w:p>"),
                       {{"word/footnotes.xml", repeated("<w:footnotes " + kWordNamespace + "><w:footnote w:id=\"1\">",
                                                        "<w:p/>", 3000000, "</w:footnote></w:footnotes>")}});
         },
         "footnotes-out.docx"},
        {"DocxCommentOfEmptyParagraphs", "comments.docx",
         [](const QString& in) {
             writeDocx(in, StreamedPackage::text("<w:p><w:r><w:t>body</w:t></w:r></w:p>"),
                       {{"word/comments.xml", repeated("<w:comments " + kWordNamespace + "><w:comment w:id=\"1\">",
                                                       "<w:p/>", 3000000, "</w:comment></w:comments>")}});
         },
         "comments-out.docx"},
        {"DocxHeaderOfEmptyParagraphs", "header.docx",
         [](const QString& in) {
             const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
             writeDocx(in, StreamedPackage::text("<w:p><w:r><w:t>body</w:t></w:r></w:p>"),
                       {{"word/_rels/document.xml.rels",
                         StreamedPackage::text(R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
                                               R"(<Relationship Id="rId1" Type=")" + rel +
                                               R"(/header" Target="header1.xml"/></Relationships>)")},
                        {"word/header1.xml", repeated("<w:hdr " + kWordNamespace + ">", "<w:p/>", 3000000, "</w:hdr>")}});
         },
         "header-out.docx"},
        {"DocxEmptyFields", "fields.docx",
         [](const QString& in) {
             writeDocx(in, repeated("<w:p>", R"(<w:fldSimple w:instr="PAGE"/>)", 2000000, "</w:p>"));
         },
         "fields-out.docx"},
        // One paragraph of 20,000 notes, all of one citation: each note is
        // named in time that does not grow with the notes before it.
        {"OdtNotesInOneParagraph", "notes.odt",
         [](const QString& in) {
             writeOdt(in, repeated("<text:p>",
                                   "<text:note><text:note-citation>1</text:note-citation>"
                                   "<text:note-body><text:p/></text:note-body></text:note>",
                                   20000, "</text:p>"));
         },
         "notes-out.odt", Expect::Opens},
        // A number code of 10,000-character literal on 20,000 cells, printed:
        // a cell's text is measured only as far as its column is wide.
        {"LongLiteralCodePrinted", "literal.xlsx",
         [](const QString& in) { writeXlsxWithCode(in, "&quot;", "x", 10000, "&quot;0", 20000); }, "printed.pdf",
         Expect::Opens},
        // A pane frozen 200,000 rows down over rows of heights of their own:
        // each page finds at once the repeated rows that fit (here the pages
        // pass the cap, and the export says so).
        {"FrozenPaneFarDown", "frozen.xlsx",
         [](const QString& in) {
             QByteArray rows;
             for (int r = 1; r <= 200000; r += 100)
                 rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"30\" customHeight=\"1\"><c r=\"A" +
                         QByteArray::number(r) + "\"><v>" + QByteArray::number(r) + "</v></c></row>";
             rows += R"(<row r="200001"><c r="A200001"><v>1</v></c></row>)";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Frozen", sheetWith(R"(<sheetViews><sheetView workbookViewId="0"><pane ySplit="200000" )"
                                           R"(topLeftCell="A200001" activePane="bottomLeft" state="frozen"/>)"
                                           R"(</sheetView></sheetViews>)",
                                           rows)}});
         },
         "printed.pdf"},
        // 10,000 conditional rules over the whole sheet and 50,000 numbers,
        // printed: each cell's text is read once, however many rules test it.
        {"ManyConditionalRulesPrinted", "rules.xlsx",
         [](const QString& in) {
             QByteArray rows;
             for (int r = 1; r <= 10000; ++r) {
                 rows += "<row r=\"" + QByteArray::number(r) + "\">";
                 for (const char* col : {"A", "B", "C", "D", "E"})
                     rows += "<c r=\"" + QByteArray(col) + QByteArray::number(r) + "\"><v>" +
                             QByteArray::number(r % 97) + "</v></c>";
                 rows += "</row>";
             }
             QByteArray rules;
             for (int i = 1; i <= 10000; ++i)
                 rules += R"(<conditionalFormatting sqref="A1:XFD1048576"><cfRule type="cellIs" dxfId="0" )"
                          R"(priority=")" + QByteArray::number(i) + R"(" operator="greaterThan"><formula>)" +
                          QByteArray::number(i % 100) + "</formula></cfRule></conditionalFormatting>";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Rules", sheetXml(rows, rules)}}, {},
                 {stylesPart(R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs>)"
                             R"(<dxfs count="1"><dxf><font><b/></font></dxf></dxfs>)")});
         },
         "printed.pdf", Expect::Opens},
        // 20,000 wrapped cells of a 32,000-character text in a narrow column:
        // each text is laid out only as far as the tallest row shows.
        {"WrappedLongTextsPrinted", "wrapped.xlsx",
         [](const QString& in) {
             QByteArray rows;
             for (int r = 1; r <= 20000; ++r)
                 rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                         "\" s=\"1\" t=\"s\"><v>0</v></c></row>";
             QByteArray words;
             while (words.size() < 32000)
                 words += "word" + QByteArray::number(words.size() % 97) + " ";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Wrapped", sheetWith(R"(<cols><col min="1" max="1" width="6" customWidth="1"/></cols>)", rows)}},
                 oneSharedString(words.left(32000)),
                 {stylesPart(R"(<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="0" applyAlignment="1">)"
                             R"(<alignment wrapText="1"/></xf></cellXfs>)")});
         },
         "printed.pdf"},
        // 20 line charts each 100,000 rows tall over rows of heights of their
        // own: a chart's place on a page costs a search, not a walk over its rows.
        {"TallChartsOverRowHeights", "charts.xlsx",
         [](const QString& in) {
             QByteArray anchors;
             for (int i = 0; i < 20; ++i)
                 anchors += chartAnchor(i % 4, i * 10, i % 4 + 3, i * 10 + 100000);
             QByteArray rows;
             for (int r = 1; r <= 100000; r += 50)
                 rows += "<row r=\"" + QByteArray::number(r) + "\" ht=\"" + QByteArray::number(10 + r % 20) +
                         "\" customHeight=\"1\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                         QByteArray::number(r % 13) + "</v></c></row>";
             LedgerWorkbook::writeXlsxPackage(
                 in, {{"Charts", sheetWith({}, rows, R"(<drawing r:id="rId1"/>)")}}, {},
                 chartParts(anchors, "<c:lineChart><c:ser><c:idx val=\"0\"/><c:order val=\"0\"/><c:val><c:numRef>"
                                     "<c:f>Charts!$A$1:$A$10</c:f></c:numRef></c:val></c:ser></c:lineChart>"));
         },
         "printed.pdf"},
    };

    // A workbook of many sheets of one number each, recalculated and saved:
    // the calculator's memory follows the sheets, not their pairs.
    for (const int count : {1000, 3000, 10000})
        cases.append(HostileCase{QStringLiteral("ManySheetsRecalculated/%1").arg(count), "many.xlsx",
                      [count](const QString& in) {
                          QList<std::pair<QByteArray, std::function<bool(QByteArray&)>>> sheets;
                          for (int i = 0; i < count; ++i) {
                              // Each sheet after the first adds one to the one before it.
                              const QByteArray cell = i == 0 ? QByteArray(R"(<c r="A1"><v>1</v></c>)")
                                                             : R"(<c r="A1"><f>S)" + QByteArray::number(i) +
                                                                   R"(!A1+1</f></c>)";
                              sheets.append({"S" + QByteArray::number(i + 1), sheetXml("<row r=\"1\">" + cell + "</row>")});
                          }
                          LedgerWorkbook::writeXlsxPackage(in, sheets);
                      },
                      "many-out.xlsx", Expect::Opens, true});
    // Scenarios of 32,768 cells each, as many as given: held only as far as
    // the file's size allows, then refused.
    for (const int count : {100, 1000})
        cases.append(HostileCase{QStringLiteral("ScenarioCells/%1").arg(count), "scenarios.xlsx",
                      [count](const QString& in) {
                          QByteArray cells;
                          for (int i = 0; i < 32768; ++i)
                              cells += "<inputCells r=\"" + LumeraDocument::cellLabel(i % 100, i / 100).toLatin1() +
                                       "\" val=\"1\"/>";
                          LedgerWorkbook::writeXlsxPackage(
                              in, {{"Scenarios",
                                    repeated(worksheetHead(R"(<sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                                                           R"(</sheetData><scenarios>)"),
                                             "<scenario name=\"s\">" + cells + "</scenario>", count,
                                             "</scenarios></worksheet>")}});
                      },
                      "scenarios-out.xlsx"});
    // Rows whose outline levels climb and fall in a staircase, each with a
    // number: read in pieces, the rows' levels are gathered in order.
    for (const int rows : {300000, 1000000})
        cases.append(HostileCase{QStringLiteral("OutlineStaircase/%1").arg(rows), "staircase.xlsx",
                      [rows](const QString& in) {
                          QByteArray block;
                          for (const int level : {1, 2, 3, 4, 5, 6, 7, 6, 5, 4, 3, 2})
                              block += R"(<row outlineLevel=")" + QByteArray::number(level) +
                                       R"("><c><v>1</v></c></row>)";
                          LedgerWorkbook::writeXlsxPackage(
                              in, {{"Stairs", repeated(worksheetHead(R"(<sheetData>)"), block, rows / 12,
                                                       "</sheetData></worksheet>")}});
                      },
                      "staircase-out.xlsx", Expect::Opens});
    // A hidden, sized column run over the whole width, repeated: read in
    // time of its elements and of the columns, not of their product.
    for (const int runs : {300, 30000, 1000000})
        cases.append(HostileCase{QStringLiteral("RepeatedHiddenColumns/%1").arg(runs), "columns.xlsx",
                      [runs](const QString& in) {
                          LedgerWorkbook::writeXlsxPackage(
                              in, {{"Columns",
                                    repeated(worksheetHead(R"(<cols>)"),
                                             R"(<col min="1" max="16384" width="3" hidden="1"/>)", runs,
                                             R"(</cols><sheetData><row r="1"><c r="A1"><v>1</v></c></row>)"
                                             R"(</sheetData></worksheet>)")}});
                      },
                      "columns-out.xlsx", Expect::Opens});
    // Each hostile code saved as CSV (each number whole), ODS and XLSX.
    for (const HostileCode& code : kHostileCodes)
        for (const char* output : {"out.csv", "out.ods", "out.xlsx"})
            cases.append(HostileCase{QStringLiteral("HostileCode/%1/%2").arg(code.name, output), "code.xlsx",
                          [code](const QString& in) {
                              writeXlsxWithCode(in, code.head, code.piece, code.count, code.tail, 1000);
                          },
                          output, Expect::Opens, false,
                          QByteArray(output).endsWith(".csv") ? firstLineIs("1234.5")
                                                              : std::function<QString(const QString&)>()});
    cases << validationRules("ManyValidationRulesToOds/Rows", 20000, true)
          << validationRules("ManyValidationRulesToOds/Columns", 2000, false)
          << validationRules("ManyValidationRulesToOds/AllColumns", 16384, false);
    // A number code of 254 "@" on cells of long texts, printed: five texts
    // of 10 MB, twenty of 1 MB.
    for (const auto& [cells, length] : {std::pair{5, 10000000}, std::pair{20, 1000000}})
        cases.append(HostileCase{QStringLiteral("TextRepeatedByItsCode/%1").arg(cells), "at.xlsx",
                      [cells, length](const QString& in) {
                          QByteArray rows;
                          for (int r = 1; r <= cells; ++r)
                              rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                                      "\" s=\"1\" t=\"s\"><v>0</v></c></row>";
                          LedgerWorkbook::writeXlsxPackage(
                              in, {{"Texts", sheetXml(rows)}}, oneSharedString(QByteArray(length, 'y')),
                              {stylesPart(R"(<numFmts count="1"><numFmt numFmtId="164" formatCode=")" +
                                          QByteArray(254, '@') +
                                          R"("/></numFmts><cellXfs count="2"><xf numFmtId="0"/>)"
                                          R"(<xf numFmtId="164" applyNumberFormat="1"/></cellXfs>)")});
                      },
                      "printed.pdf", Expect::Opens});
    // Rows just above the height that prints nothing (in tenths of a point),
    // a value on the last row: a million rows on some thousand pages are
    // refused before any is drawn.
    for (const int tenths : {5, 6, 10})
        cases.append(HostileCase{QStringLiteral("LowRowsToTheEnd/%1").arg(tenths), "low.xlsx",
                      [tenths](const QString& in) {
                          LedgerWorkbook::writeXlsxPackage(
                              in, {{"Low", sheetWith("<sheetFormatPr defaultRowHeight=\"" +
                                                         QByteArray::number(double(tenths) / 10) +
                                                         "\" customHeight=\"1\"/>",
                                                     R"(<row r="1"><c r="A1"><v>1</v></c></row>)"
                                                     R"(<row r="1048576"><c r="A1048576"><v>2</v></c></row>)")}});
                      },
                      "printed.pdf"});
    cases << budgetCases() << linkCases() << odsEdgeCases();
    cases << textBoundCases();
    cases << criteriaPassCases();
    cases << deepFormulasWithoutValues();
    cases << sharedLongTextCases() << honestTicketsSavedAsXlsx();
    cases << readBudgetCases();
    // A "contains text" rule over 10,000 cells of one text of a million
    // characters that holds the word at its end, printed: each text is
    // searched once, however many cells share it, and every page fills them.
    cases.append(HostileCase{"ContainsTextOverALongText", "contains.xlsx",
                             [](const QString& in) {
                                 QByteArray rows;
                                 for (int r = 1; r <= 10000; ++r)
                                     rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) +
                                             "\" t=\"s\"><v>0</v></c></row>";
                                 LedgerWorkbook::writeXlsxPackage(
                                     in,
                                     {{"Texts", sheetXml(rows, R"(<conditionalFormatting sqref="A1:A10000">)"
                                                               R"(<cfRule type="containsText" dxfId="0" priority="1")"
                                                               R"( operator="containsText" text="needle">)"
                                                               R"(<formula>NOT(ISERROR(SEARCH("needle",A1)))</formula>)"
                                                               R"(</cfRule></conditionalFormatting>)")}},
                                     oneSharedString(QByteArray(999'994, 'x') + "Needle"),
                                     {stylesPart(R"(<cellXfs count="1"><xf numFmtId="0"/></cellXfs><dxfs count="1"><dxf>)"
                                                 R"(<fill><patternFill><bgColor rgb="FF00B050"/></patternFill></fill>)"
                                                 R"(</dxf></dxfs>)")});
                             },
                             "printed.pdf", Expect::Opens});
    cases << saveBudgetCases();
    cases << ruleAndArrayBudgetCases();
    cases << overlapAndGrowthCases();
    cases << memoryCases();
    return cases;
}

// ---- The one run and check

// The converter for the input: documents by orvex-convert, workbooks by lumera-convert.
QString converterFor(const QString& input) {
    const QString suffix = QFileInfo(input).suffix();
    return suffix == u"docx" || suffix == u"odt" ? WholeProcess::benchProgram(QStringLiteral("orvex-convert"))
                                                 : WholeProcess::convertDriver();
}

// The failure a converter wrote: its line "open failed: ..." or "save
// failed: ...", or the calculation's "recalc stopped: ..." (past the time
// limit, or past what the workbook may hold).
QString refusalMessage(const QString& errors) {
    QFile file(errors);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray& line : file.readAll().split('\n')) {
        for (const QByteArray& mark : {QByteArray("failed: "), QByteArray("recalc stopped: ")}) {
            const qsizetype at = line.indexOf(mark);
            if (at >= 0 && line.size() > at + mark.size())
                return QString::fromUtf8(line.mid(at + mark.size()));
        }
    }
    return {};
}

void runCase(benchmark::State& state, const HostileCase& c) {
    QTemporaryDir dir;
    const QString in = dir.filePath(c.input);
    const QString out = dir.filePath(c.output);
    const QString errors = dir.filePath(QStringLiteral("errors.txt"));
    c.write(in);
    const double inputMB = double(QFileInfo(in).size()) / 1e6;
    QStringList args{converterFor(in), in, out};
    // A calculation asking hours is stopped by the converter's limit, well
    // within the run's bound, and writes nothing.
    if (c.recalc)
        args << QStringLiteral("--recalc") << QStringLiteral("--time-limit") << QString::number(kTimeLimitSeconds);
    for (auto _ : state) {
        QFile::remove(out);
        const WholeProcess::Run run = WholeProcess::runProgram(args, 4 * kBoundSeconds, errors);
        const QString message = refusalMessage(errors);
        const bool opened = run.ok && QFileInfo(out).size() > 0;
        const bool refused = !run.ok && !run.timedOut && !message.isEmpty() && !QFile::exists(out);
        const bool stopped =
            refused && run.exitCode == 3 &&
            message.contains(QStringLiteral("time limit of %1 s").arg(kTimeLimitSeconds));
        const double boundMB = std::max(kBoundMB, 20 * inputMB + 100);
        state.counters["input_KB"] = inputMB * 1e3;
        state.counters["cpu_s"] = run.cpuSeconds;
        state.counters["peak_MB"] = run.peakMB;
        state.counters["bound_MB"] = boundMB;
        state.counters["opened"] = opened ? 1 : 0;
        state.counters["refused"] = refused ? 1 : 0;
        state.counters["stopped"] = stopped ? 1 : 0;
        QString fault;
        if (run.timedOut)
            fault = QStringLiteral("the run did not end");
        else if (!opened && !refused)
            fault = QStringLiteral("neither written nor refused with a message (%1)").arg(message);
        else if (c.expect == Expect::Opens && !opened)
            fault = QStringLiteral("refused: ") + message;
        else if (c.expect == Expect::Refused && !refused)
            fault = QStringLiteral("not refused");
        else if (c.expect == Expect::Stopped && !stopped)
            fault = opened ? QStringLiteral("computed within the time limit, not stopped")
                           : QStringLiteral("not stopped by the time limit: ") + message;
        else if (c.expect == Expect::ComputesOrStops && !opened && !stopped)
            fault = QStringLiteral("refused: ") + message;
        // A bound the calculation reaches after seconds of work may come
        // after the time limit on a busy machine: stopped there, it ended
        // within the run's bounds all the same.
        else if (!opened && !c.says.isEmpty() && !message.contains(c.says) && !(c.recalc && stopped))
            fault = QStringLiteral("ended with another message: ") + message;
        else if (stopped && run.seconds > kBoundSeconds)
            fault = QStringLiteral("stopped only after %1 s").arg(run.seconds, 0, 'f', 1);
        else if (opened && c.check)
            fault = c.check(out);
        else if (opened && out.endsWith(u".pdf"))
            fault = printedPages(out);
        if (fault.isEmpty() && (run.cpuSeconds > kBoundSeconds || run.peakMB > boundMB))
            fault = QStringLiteral("the run passed its bound: %1 CPU s, %2 MB")
                        .arg(run.cpuSeconds, 0, 'f', 1)
                        .arg(run.peakMB, 0, 'f', 0);
        if (!fault.isEmpty())
            fail(state, fault + (fault.startsWith(u"the run passed")
                                     ? QString()
                                     : QStringLiteral(" (%1 CPU s, %2 MB)").arg(run.cpuSeconds, 0, 'f', 1).arg(run.peakMB, 0, 'f', 0)));
    }
}

// The window's first paint of a workbook case: the application's own start
// (lumera-first-paint, offscreen) on the file, held to the same bounds. A
// file it opens is painted in its window; a file it refuses, in the window
// with its message.
void runWindowCase(benchmark::State& state, const HostileCase& c) {
    QTemporaryDir dir;
    const QString in = dir.filePath(c.input);
    c.write(in);
    const double inputMB = double(QFileInfo(in).size()) / 1e6;
    // A profile of its own: no settings or recovery copies of other runs.
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
        qputenv(name, dir.filePath(QString::fromLatin1(name)).toLocal8Bit());
    const QStringList args{WholeProcess::benchProgram(QStringLiteral("lumera-first-paint")), in};
    for (auto _ : state) {
        const WholeProcess::Run run = WholeProcess::runProgram(args, 4 * kBoundSeconds);
        const double boundMB = std::max(kBoundMB, 20 * inputMB + 100);
        state.counters["input_KB"] = inputMB * 1e3;
        state.counters["cpu_s"] = run.cpuSeconds;
        state.counters["peak_MB"] = run.peakMB;
        state.counters["bound_MB"] = boundMB;
        if (run.timedOut)
            fail(state, QStringLiteral("the window was not painted"));
        else if (!run.ok)
            fail(state, QStringLiteral("the application ended with a failure"));
        else if (run.cpuSeconds > kBoundSeconds || run.peakMB > boundMB)
            fail(state, QStringLiteral("the first paint passed its bound: %1 CPU s, %2 MB")
                            .arg(run.cpuSeconds, 0, 'f', 1)
                            .arg(run.peakMB, 0, 'f', 0));
    }
}

// ---- Beside the files

// The CSV of 13,000 long texts handed to an output that fails after 3 MB, as
// a full disk does: the writing stops at the first failed write and says so.
void BM_CsvToAFullDisk(benchmark::State& state) {
    QTemporaryDir dir;
    const QString in = dir.filePath("long-texts.xlsx");
    writeLongTexts(in, 13000);
    Result<LumeraDocument> doc = DocumentIO::openFile(in);
    if (!doc)
        return fail(state, QStringLiteral("the workbook did not open"));
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        QElapsedTimer timer;
        timer.start();
        qint64 handed = 0;
        const auto fullAfter3MB = [&](const char*, size_t size) {
            handed += qint64(size);
            return handed <= qint64(3) << 20;
        };
        const std::optional<FileError> failure = CsvFormat::writeTo(doc.value(), fullAfter3MB);
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double peak = std::max(0.0, BenchMemory::peakResidentMB() - before);
        state.counters["seconds"] = seconds;
        state.counters["peak_added_MB"] = peak;
        if (!failure || failure->userMessage() != QStringLiteral("The CSV text could not be written."))
            return fail(state, QStringLiteral("a failed write was not reported as one"));
        if (seconds > kBoundSeconds || peak > kBoundMB)
            return fail(state, QStringLiteral("a bound was passed"));
    }
}
BENCHMARK(BM_CsvToAFullDisk)->Iterations(1)->Unit(benchmark::kMillisecond);

// A macro that keeps allocating: stopped by the memory budget (1 GB above
// what the process held at its start), long before the time limit.
void BM_MacroAllocatingInALoop(benchmark::State& state) {
    static int argc = 1;
    static char name[] = "lumera-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    for (auto _ : state) {
        BenchMemory::resetPeakResident();
        const double before = BenchMemory::residentMB();
        bool stopped = false;
        {
            ScriptEngine engine;
            engine.run(QStringLiteral("var kept = []; for (var i = 0; ; i++) kept.push('x'.repeat(4096) + i);"));
            stopped = engine.stoppedBy() == ScriptEngine::Stop::MemoryBudget;
        }
        state.counters["peak_added_MB"] = std::max(0.0, BenchMemory::peakResidentMB() - before);
        state.counters["stopped_by_memory"] = stopped ? 1 : 0;
    }
    state.counters["bound_MB"] = double(ScriptEngine::kDefaultMemoryBudget >> 20);
}
BENCHMARK(BM_MacroAllocatingInALoop)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    static const QList<HostileCase> cases = hostileCases();
    for (const HostileCase& c : cases)
        benchmark::RegisterBenchmark(("BM_HostileFile/" + c.name).toStdString().c_str(),
                                     [&c](benchmark::State& state) { runCase(state, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    // Each workbook once in the window, as the application opens it (cases
    // that differ only in their output open one input).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QSet<QString> inWindow;
    for (const HostileCase& c : cases) {
        const QString suffix = QFileInfo(c.input).suffix();
        const QString name = c.name.endsWith(u'/' + c.output) ? c.name.chopped(c.output.size() + 1) : c.name;
        if (suffix == u"docx" || suffix == u"odt" || inWindow.contains(name))
            continue;
        inWindow.insert(name);
        benchmark::RegisterBenchmark(("BM_HostileFileInTheWindow/" + name).toStdString().c_str(),
                                     [&c](benchmark::State& state) { runWindowCase(state, c); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
    const int status = tunedBenchmarkMain(argc, argv);
    return status != 0 ? status : failedRuns > 0 ? 1 : 0;
}
