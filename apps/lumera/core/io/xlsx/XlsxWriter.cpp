/*
 * Builds an XLSX package in memory from a document, as a ZIP of XML parts. writePackage first
 * settles what the parts must agree on: sheet names in the file, shared strings, styles, chart
 * numbers, external link parts, the active sheet and which sheets are hidden. The small helpers
 * turn those into the content types, relationships and workbook parts, while the worksheets,
 * charts and comments come from their own modules. Parts refer to each other by path and by rId
 * number, so the numbering in one helper must match its counterpart in another. Large worksheets
 * and string tables are produced only when the archive is assembled, so what they read has to live
 * until then.
 */
#include "io/xlsx/XlsxWriter.h"

#include "io/xlsx/XlsxFormulaText.h"

#include "formatkit/OOXMLArchiveWriter.h"
#include "formula/FormulaAdjuster.h"
#include "io/ImportLimits.h"
#include "io/xlsx/XlsxCellMetadata.h"
#include "io/xlsx/XlsxCharts.h"
#include "io/xlsx/XlsxComments.h"
#include "io/xlsx/XlsxExternalLinks.h"
#include "io/xlsx/XlsxProtection.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxSharedStrings.h"
#include "io/xlsx/XlsxSheetNames.h"
#include "io/xlsx/XlsxStyleTable.h"
#include "io/xlsx/XlsxWorksheet.h"
#include "io/xlsx/XlsxXmlText.h"
#include "model/RowAutoHeight.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace XlsxWriter {

namespace {

const char* const kRelationshipsNs = "http://schemas.openxmlformats.org/package/2006/relationships";
// Prefix for relationship types; the rel lambdas append the last word, so "worksheet" gives
// ".../relationships/worksheet". packageRels spells its types out instead, because the core
// properties type has a different prefix.
const char* const kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// What one sheet adds to the package beyond its worksheet.
struct SheetParts {
    // Numbers from one count that runs through the whole workbook, because all charts share the
    // xl/charts folder. Drawings and comments are named by the sheet's number instead.
    QList<int> chartNumbers;
    QList<XlsxComments::Entry> comments;
    bool hasCharts() const { return !chartNumbers.isEmpty(); }
    bool hasComments() const { return !comments.isEmpty(); }
};

// Declares the type of the parts writePackage adds, so each condition here has to match the one
// under which the part is added there. `parts` holds one entry per sheet in sheet order, and entry
// n - 1 belongs to sheet n.
QByteArray contentTypes(const QList<SheetParts>& parts, const QList<int>& linkParts, bool metadata) {
    bool anyComments = false;
    for (const SheetParts& p : parts)
        anyComments = anyComments || p.hasComments();
    XlsxXmlText x = XlsxXmlText::part(2048);
    x.raw("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
          "<Default Extension=\"rels\" "
          "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
          "<Default Extension=\"xml\" ContentType=\"application/xml\"/>");
    // The vmlDrawing parts get no Override below, so this entry by extension is what gives them
    // their type.
    if (anyComments)
        x.raw("<Default Extension=\"vml\" "
              "ContentType=\"application/vnd.openxmlformats-officedocument.vmlDrawing\"/>");
    // A PartName is an absolute path within the package and starts with a slash, unlike the paths
    // handed to the archive.
    auto over = [&](const QString& part, const char* type) {
        x.raw("<Override").attr("PartName", part).attr("ContentType", type).raw("/>");
    };
    over("/xl/workbook.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml");
    over("/xl/sharedStrings.xml",
         "application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml");
    over("/xl/styles.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml");
    over("/docProps/app.xml", "application/vnd.openxmlformats-officedocument.extended-properties+xml");
    over("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    if (metadata)
        over("/xl/metadata.xml", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheetMetadata+xml");
    for (int n = 1; n <= parts.size(); ++n)
        over(QStringLiteral("/xl/worksheets/sheet%1.xml").arg(n),
             "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");
    for (int n = 1; n <= linkParts.size(); ++n)
        if (linkParts[n - 1] == n)
            over(u'/' + XlsxExternalLinks::partPath(n),
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.externalLink+xml");
    for (int n = 1; n <= parts.size(); ++n) {
        const SheetParts& p = parts[n - 1];
        if (p.hasCharts()) {
            over(QStringLiteral("/xl/drawings/drawing%1.xml").arg(n),
                 "application/vnd.openxmlformats-officedocument.drawing+xml");
            for (int m : p.chartNumbers)
                over(QStringLiteral("/xl/charts/chart%1.xml").arg(m),
                     "application/vnd.openxmlformats-officedocument.drawingml.chart+xml");
        }
        if (p.hasComments())
            over(QStringLiteral("/xl/comments%1.xml").arg(n),
                 "application/vnd.openxmlformats-officedocument.spreadsheetml.comments+xml");
    }
    x.raw("</Types>");
    return x.take();
}

// The entry point of the package: it leads a reader to the workbook and the two property parts.
// The targets are relative to the package root, so they carry the xl/ and docProps/ folders.
QByteArray packageRels() {
    XlsxXmlText x = XlsxXmlText::part(512);
    x.raw("<Relationships").attr("xmlns", kRelationshipsNs).raw(">");
    x.raw("<Relationship Id=\"rId1\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"xl/workbook.xml\"/>"
          "<Relationship Id=\"rId2\" "
          "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/extended-properties\" "
          "Target=\"docProps/app.xml\"/>"
          "<Relationship Id=\"rId3\" "
          "Type=\"http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties\" "
          "Target=\"docProps/core.xml\"/></Relationships>");
    return x.take();
}

QByteArray appProps() {
    XlsxXmlText x = XlsxXmlText::part(256);
    x.raw("<Properties xmlns=\"http://schemas.openxmlformats.org/officeDocument/2006/extended-properties\">"
          "<Application>Lumera</Application></Properties>");
    return x.take();
}

QByteArray coreProps() {
    // Taken once so that both stamps are equal; a save therefore sets the creation time as well as
    // the modification time. A UTC time in ISO form ends in "Z", as W3CDTF allows, and has no
    // characters that need escaping.
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();
    XlsxXmlText x = XlsxXmlText::part(512);
    x.raw("<cp:coreProperties "
          "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/core-properties\" "
          "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmlns:dcterms=\"http://purl.org/dc/terms/\" "
          "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><dc:creator>Lumera</dc:creator>"
          "<dcterms:created xsi:type=\"dcterms:W3CDTF\">")
        .raw(now)
        .raw("</dcterms:created><dcterms:modified xsi:type=\"dcterms:W3CDTF\">")
        .raw(now)
        .raw("</dcterms:modified></cp:coreProperties>");
    return x.take();
}

// A name's formula as the format holds it: relative references written
// from A1 (wrapping around the sheet's edges), references without a sheet
// naming `sheet` (the program reading them needs one).
QString definedNameFormula(const NamedRange& name, const std::optional<QString>& sheet) {
    // The caller must have checked that name.formula is set. With a base of C5 (row 4, column 2)
    // the formula is shifted by -4 rows and -2 columns, so a relative D6 becomes B2.
    const FormulaAdjuster adjuster(*name.formula);
    QString formula = name.base ? adjuster.wrapped(-name.base->row, -name.base->col) : *name.formula;
    // Without a sheet, as for a name of the whole workbook, the references stay as they are. The
    // test can use the formula from before the shift, since moving cells does not change which
    // references name a sheet.
    if (!sheet || !adjuster.hasReferenceWithoutSheet())
        return formula;
    return FormulaAdjuster(formula).rewritten([&](const FormulaAdjuster::Reference& r) {
        FormulaAdjuster::Reference out = r;
        if (out.sheet.isEmpty())
            out.sheet = *sheet;
        return std::optional(out);
    });
}

// Gives the text inside a definedName element. A formula takes precedence over the range fields,
// and `scopeSheet` matters only to formulas.
QString definedNameReference(const NamedRange& name, const XlsxSheetNames& names,
                             const std::optional<QString>& scopeSheet) {
    if (name.formula)
        return XlsxFormulaText::toFile(definedNameFormula(name, scopeSheet), names);
    const QString range = XlsxRange::of(name.startCol, name.startRow, name.endCol, name.endRow).absolute();
    if (!name.sheetName)
        return range;
    // A sheet that was given another name for the file is referred to by that one; otherwise the
    // stored name is used as it is.
    const QString sheet = names.renamed(*name.sheetName).value_or(*name.sheetName);
    return XlsxSheetNames::quoted(sheet) + u'!' + range;
}

// `hidden` needs one entry per sheet, and `activeSheet` counts from 0. The schema fixes the order
// of the elements (properties, protection, views, sheets, external references, names,
// calculation), so a new one must go in its proper place.
QByteArray workbook(const LumeraDocument& document, const XlsxSheetNames& names, int activeSheet,
                    const QList<bool>& hidden) {
    XlsxXmlText x = XlsxXmlText::part(1024);
    x.raw("<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">");
    if (document.date1904)
        x.raw("<workbookPr date1904=\"1\"/>");
    XlsxProtection::appendWorkbook(x, document);
    // activeTab is 0 by default, so a workbook that opens on its first sheet needs no view.
    if (activeSheet != 0)
        x.raw("<bookViews><workbookView").attr("activeTab", activeSheet).raw("/></bookViews>");
    x.raw("<sheets>");
    for (int n = 1; n <= document.sheets.size(); ++n) {
        // sheetId and the rId count from 1, and rId n must be the relationship workbookRels gives
        // to sheet n. localSheetId further down is a position in this list and counts from 0.
        x.raw("<sheet").attr("name", names.fileName(n - 1)).attr("sheetId", n);
        if (hidden[n - 1])
            x.attr("state", "hidden");
        x.attr("r:id", QStringLiteral("rId%1").arg(n)).raw("/>");
    }
    x.raw("</sheets>");
    // The workbooks formulas read, [1] first; their relationships follow the sheets' own.
    if (!document.externalBooks.isEmpty()) {
        x.raw("<externalReferences>");
        for (qsizetype n = 1; n <= document.externalBooks.size(); ++n)
            x.raw("<externalReference")
                .attr("r:id", QStringLiteral("rId%1").arg(document.sheets.size() + 2 + n))
                .raw("/>");
        x.raw("</externalReferences>");
    }
    const bool filters = std::any_of(document.sheets.cbegin(), document.sheets.cend(),
                                     [](const Sheet& sheet) { return sheet.autoFilter.has_value(); });
    if (!document.namedRanges.isEmpty() || filters) {
        x.raw("<definedNames>");
        // Each auto filter's block, under the hidden name other programs keep it by.
        for (int i = 0; i < document.sheets.size(); ++i) {
            if (const std::optional<AutoFilter>& f = document.sheets[i].autoFilter) {
                const QString range =
                    XlsxRange::of(f->range.left, f->range.headerRow, f->range.right, f->range.lastRow).absolute();
                x.raw("<definedName name=\"_xlnm._FilterDatabase\"")
                    .attr("localSheetId", i)
                    .raw(" hidden=\"1\">")
                    .text(XlsxSheetNames::quoted(names.fileName(i)) + u'!' + range)
                    .raw("</definedName>");
            }
        }
        // The format holds one name per scope (in any case): the first is kept.
        QSet<QString> written;
        // Finds the position of the sheet a name belongs to, or -1 for a name of the whole
        // workbook. A name whose sheet is not in the document also gets -1 and so is written for
        // the whole workbook.
        const auto scopeOf = [&](const NamedRange& name) {
            if (const std::optional<QString> sheet = name.scope()) {
                for (int i = 0; i < document.sheets.size(); ++i) {
                    if (document.sheets[i].name.compare(*sheet, Qt::CaseInsensitive) == 0)
                        return i;
                }
            }
            return -1;
        };
        // The scope is part of the key, so "Tax" on the first sheet ("0\ntax") and "TAX" of the
        // workbook ("-1\ntax") can both be written, while "Tax" and "TAX" in one scope collide.
        const auto keyOf = [](int scope, const NamedRange& name) {
            return QString::number(scope) + u'\n' + name.name.toCaseFolded();
        };
        // Gathered before anything is written, because a sheet's own name may come later in the
        // list than the workbook name whose copies must leave it room.
        QSet<QString> sheetNames;
        for (const NamedRange& name : document.namedRanges) {
            if (const int scope = scopeOf(name); scope >= 0)
                sheetNames.insert(keyOf(scope, name));
        }
        const auto write = [&](const NamedRange& name, int scope) {
            x.raw("<definedName").attr("name", name.name);
            if (scope >= 0)
                x.attr("localSheetId", scope);
            // This is the sheet's name in the document, not the one in the file;
            // definedNameReference passes `names` on when it turns the formula into file text.
            const std::optional<QString> sheet =
                scope >= 0 ? std::optional(document.sheets[scope].name) : std::nullopt;
            x.raw(">").text(definedNameReference(name, names, sheet)).raw("</definedName>");
        };
        for (const NamedRange& name : document.namedRanges) {
            // A name of one sheet is written with that sheet's scope; a range
            // name's sheet is written in its reference too.
            const int scope = scopeOf(name);
            const QString key = keyOf(scope, name);
            if (written.contains(key))
                continue;
            // A reference still in the OpenDocument form ("[$Sheet1.A1]") is
            // another program's syntax, which the format cannot hold.
            static const QRegularExpression odsReference(
                QStringLiteral(R"(\[\$?('[^']*'|[^\[\]'".]*)\.\$?[A-Za-z])"));
            // The pattern wants a dot and then a letter after the sheet part, which may be empty,
            // so "[.A1]" matches too. "[1]Sheet1!A1" does not, because its bracket closes before
            // any dot.
            if (name.formula && name.formula->contains(odsReference))
                continue;
            // Recorded only after the check above, so a name that is left out does not claim its
            // key, and a later one with the same name and scope can still be written.
            written.insert(key);
            if (scope < 0 && name.formula && FormulaAdjuster(*name.formula).hasReferenceWithoutSheet()) {
                // References without a sheet read the sheet using the name: a
                // copy for each sheet names it, where the sheet has no name
                // of its own by that name.
                for (int i = 0; i < document.sheets.size(); ++i) {
                    // For a workbook name Rate that reads A1, with three sheets of which the
                    // second has its own Rate, copies go to the first and third sheets, each
                    // naming its own sheet before A1.
                    if (!sheetNames.contains(keyOf(i, name)) && !written.contains(keyOf(i, name))) {
                        written.insert(keyOf(i, name));
                        write(name, i);
                    }
                }
                // The copies stand in for the workbook name, which is not written itself.
                continue;
            }
            write(name, scope);
        }
        x.raw("</definedNames>");
    }
    // Formulas a stopped recalculation left hold values not calculated:
    // other programs are asked to calculate the whole workbook on open.
    if (document.calculationIncomplete)
        x.raw("<calcPr fullCalcOnLoad=\"1\"/>");
    x.raw("</workbook>");
    return x.take();
}

// Ids run through the sheets, the shared strings, the styles, the links and last the metadata.
// With 3 sheets and 2 links that is rId1 to rId3, rId4, rId5, rId6 and rId7, then rId8. workbook()
// computes the sheet and link ids by itself, so a change in this order must be made there too.
QByteArray workbookRels(int sheetCount, const QList<int>& linkParts, bool metadata) {
    XlsxXmlText x = XlsxXmlText::part(256 + sheetCount * 160);
    x.raw("<Relationships").attr("xmlns", kRelationshipsNs).raw(">");
    auto rel = [&](int id, const char* type, const QString& target) {
        x.raw("<Relationship")
            .attr("Id", QStringLiteral("rId%1").arg(id))
            .attr("Type", QByteArray(kRelTypes).append(type).toStdString())
            .attr("Target", target)
            .raw("/>");
    };
    for (int n = 1; n <= sheetCount; ++n)
        rel(n, "worksheet", QStringLiteral("worksheets/sheet%1.xml").arg(n));
    rel(sheetCount + 1, "sharedStrings", QStringLiteral("sharedStrings.xml"));
    rel(sheetCount + 2, "styles", QStringLiteral("styles.xml"));
    // One relationship for each book, even where two books lead to the same part. Targets are
    // relative to the xl folder, so mid(3) drops the leading "xl/" from the path.
    for (int n = 1; n <= linkParts.size(); ++n)
        rel(sheetCount + 2 + n, "externalLink", XlsxExternalLinks::partPath(linkParts[n - 1]).mid(3));
    if (metadata)
        rel(sheetCount + 3 + int(linkParts.size()), "sheetMetadata", QStringLiteral("metadata.xml"));
    x.raw("</Relationships>");
    return x.take();
}

// The worksheet's relationships: its drawing first, then comments and their shapes.
QByteArray sheetRels(int n, const SheetParts& parts) {
    XlsxXmlText x = XlsxXmlText::part(512);
    x.raw("<Relationships").attr("xmlns", kRelationshipsNs).raw(">");
    // Ids are given out in the order of the calls below. writePackage works out the same ids for
    // the worksheet's own references, so the two must change together: with charts the comment
    // shapes are rId3, without them rId2.
    int id = 0;
    auto rel = [&](const char* type, const QString& target) {
        x.raw("<Relationship")
            .attr("Id", QStringLiteral("rId%1").arg(++id))
            .attr("Type", QByteArray(kRelTypes).append(type).toStdString())
            .attr("Target", target)
            .raw("/>");
    };
    if (parts.hasCharts())
        rel("drawing", QStringLiteral("../drawings/drawing%1.xml").arg(n));
    if (parts.hasComments()) {
        rel("comments", QStringLiteral("../comments%1.xml").arg(n));
        rel("vmlDrawing", QStringLiteral("../drawings/vmlDrawing%1.vml").arg(n));
    }
    x.raw("</Relationships>");
    return x.take();
}

// True when a sheet holds a spilled result, which the worksheets may mark
// as a dynamic array's (an array formula's range holds such cells too).
bool holdsSpills(const QList<Sheet>& sheets) {
    for (const Sheet& sheet : sheets) {
        bool found = false;
        // The walk over the stored runs is not broken off at a match; once `found` is set the
        // remaining runs are merely skipped over. Later sheets are not walked at all.
        sheet.forEachStoredRunIn(0, 0, sheet.rowCount() - 1, sheet.columnCount() - 1,
                                 [&](int, int, std::span<const Cell> run) {
                                     found = found || std::any_of(run.begin(), run.end(), [](const Cell& cell) {
                                                 return cell.isSpillResult() && !cell.hasFormula();
                                             });
                                 });
        if (found)
            return true;
    }
    return false;
}

// A worksheet part from this size on is written in pieces as the package is
// assembled; a smaller one is built whole, which costs less per part.
constexpr qsizetype kStreamedFrom = qsizetype(8) << 20;

// About what a worksheet part takes: some 40 bytes a cell, a scenario's
// cell, or a row of its own height or outline level.
qsizetype partEstimate(const Sheet& sheet, const QList<Scenario>& scenarios) {
    // At 40 bytes an item the 8 MiB limit falls between 209,715 items (8,388,600 bytes, built
    // whole) and 209,716 (streamed). This is only an estimate to choose the way of writing; the
    // content is the same either way.
    qsizetype items = sheet.rowHeights.size();
    sheet.forEachStoredRunIn(0, 0, sheet.rowCount() - 1, sheet.columnCount() - 1,
                             [&](int, int, std::span<const Cell> run) { items += qsizetype(run.size()); });
    for (const Scenario& scenario : scenarios)
        items += scenario.changingCells.size();
    for (const OutlineGroup& group : sheet.outlineGroups)
        items += std::clamp<qsizetype>(qsizetype(group.endRow) - group.startRow + 1, 0, kMaxRows);
    return items * 40;
}

} // namespace

namespace {

// Returns the finished file's bytes or an error, never a partial file. `stored` goes to the
// archive writer and changes nothing else here.
Result<QByteArray> writePackage(const LumeraDocument& document, bool stored) {
    const QList<Sheet>& sheets = document.sheets;
    // The code below relies on at least one sheet: hidden[0] is set when no sheet is visible, and
    // the first sheet takes the scenarios without a sheet.
    if (sheets.isEmpty())
        return FileError::writeFailed(QStringLiteral("XLSX export failed: the workbook has no sheets."));
    if (sheets.size() > ImportLimits::kMaxSheets)
        return FileError::writeFailed(QStringLiteral("XLSX export failed: ") +
                                      ImportLimits::tooManySheetsToSave());

    // These three cover the whole workbook and are shared by the parts, so that a cell's string
    // and style indexes mean the same as in sharedStrings.xml and styles.xml. The streamed writers
    // hold references to them, so they must stay alive until writeToData returns.
    const XlsxSheetNames names(sheets);
    const XlsxSharedStrings strings(sheets);
    const XlsxStyleTable styles(sheets, document.defaultFontName.value_or(QString()),
                                document.defaultFontSize.value_or(CellFormat::standardFontSize));
    // Widths are kept in characters of the workbook's default font, as read.
    const double digit = SheetGeometry::pixelsPerCharacter(document);
    // What its formulas written one by one may come to, as an ODS save's.
    OdsSaveBudget budget(document, QStringLiteral("XLSX"));

    // The workbook opens on its active sheet, else on its first visible one;
    // a file whose sheets are all hidden cannot be opened elsewhere, so then
    // the first one is shown.
    QList<bool> hidden;
    int activeSheet = -1;
    for (int i = 0; i < sheets.size(); ++i) {
        hidden.append(sheets[i].isHidden);
        if (!sheets[i].isHidden && activeSheet < 0)
            activeSheet = i;
    }
    // Position 0 needs no case here: if that sheet is visible the loop has already chosen it, and
    // if it is hidden the first visible one stands. A position out of range or a hidden sheet is
    // ignored in the same way.
    if (document.activeSheet > 0 && document.activeSheet < sheets.size() && !sheets[document.activeSheet].isHidden)
        activeSheet = document.activeSheet;
    if (activeSheet < 0) {
        activeSheet = 0;
        // Changes only the local list that workbook() reads; the document keeps its sheet hidden.
        hidden[0] = false;
    }

    QList<SheetParts> parts;
    // Goes on from sheet to sheet. Sheets with 2, 0 and 1 charts get the numbers 1 and 2, none,
    // and 3, while their drawings are drawing1.xml and drawing3.xml.
    int chartNumber = 0;
    for (const Sheet& sheet : sheets) {
        SheetParts p;
        for (qsizetype k = 0; k < sheet.charts.size(); ++k)
            p.chartNumbers.append(++chartNumber);
        p.comments = XlsxComments::entries(sheet);
        parts.append(p);
    }

    const QList<int> linkParts = XlsxExternalLinks::partNumbers(document.externalBooks);
    OOXMLArchiveWriter archive;
    archive.setStored(stored);
    // Decided once, because the content type, the workbook relationship and the part itself must
    // all be present or all be absent.
    const bool metadata = holdsSpills(sheets);
    archive.addPart(QStringLiteral("[Content_Types].xml"), contentTypes(parts, linkParts, metadata));
    archive.addPart(QStringLiteral("_rels/.rels"), packageRels());
    archive.addPart(QStringLiteral("docProps/app.xml"), appProps());
    archive.addPart(QStringLiteral("docProps/core.xml"), coreProps());
    archive.addPart(QStringLiteral("xl/workbook.xml"), workbook(document, names, activeSheet, hidden));
    archive.addPart(QStringLiteral("xl/_rels/workbook.xml.rels"),
                    workbookRels(int(sheets.size()), linkParts, metadata));
    if (metadata)
        archive.addPart(QStringLiteral("xl/metadata.xml"), XlsxCellMetadata::dynamicArrayPart());
    for (int n = 1; n <= document.externalBooks.size(); ++n) {
        if (linkParts[n - 1] != n)
            continue;
        const ExternalBook& book = document.externalBooks[n - 1];
        const QString path = XlsxExternalLinks::partPath(n);
        archive.addPart(path, XlsxExternalLinks::part(book));
        archive.addPart(QStringLiteral("xl/externalLinks/_rels/externalLink%1.xml.rels").arg(n),
                        XlsxExternalLinks::partRels(book));
    }
    // The limit is compared with a count of characters here, not with an estimate of bytes as for
    // the worksheets.
    if (strings.characters() < kStreamedFrom)
        archive.addPart(QStringLiteral("xl/sharedStrings.xml"), strings.xml());
    else
        archive.addStreamedXMLPart(QStringLiteral("xl/sharedStrings.xml"),
                                   [&strings](const OOXMLArchiveWriter::Flush& flush) { strings.write(flush); });
    archive.addPart(QStringLiteral("xl/styles.xml"), styles.xml());
    for (int n = 1; n <= sheets.size(); ++n) {
        const SheetParts& p = parts[n - 1];
        XlsxWorksheet::Options options;
        options.digit = digit;
        // One budget serves all the sheets, so the limit applies to the workbook's formulas
        // together and not to each sheet.
        options.budget = &budget;
        // Goes together with fullCalcOnLoad in workbook(): when results are left out, the reading
        // program is told to calculate them.
        options.formulaResults = !document.calculationIncomplete;
        options.selected = n - 1 == activeSheet;
        options.grownRows = RowAutoHeight::textRows(document, sheets[n - 1]);
        // Each scenario stays with the sheet it was captured from; one whose
        // sheet is gone goes with the first.
        for (const Scenario& scenario : document.scenarios) {
            const bool own = scenario.sheetId == sheets[n - 1].id;
            // Only the first sheet takes up scenarios whose sheet id matches no sheet, so each
            // scenario is written exactly once as long as sheet ids are unique.
            const bool orphan = n == 1 && std::none_of(sheets.begin(), sheets.end(), [&](const Sheet& s) {
                                    return s.id == scenario.sheetId;
                                });
            if (own || orphan)
                options.scenarios.append(scenario);
        }
        int nextRel = 1;
        if (p.hasCharts())
            options.drawingRelationId = QStringLiteral("rId%1").arg(nextRel++);
        // sheetRels lists the comments part just before their shapes, so the shapes are one past
        // the next free id: rId3 after a drawing, rId2 without one.
        if (p.hasComments())
            options.legacyDrawingRelationId = QStringLiteral("rId%1").arg(nextRel + 1);
        const QString path = QStringLiteral("xl/worksheets/sheet%1.xml").arg(n);
        // `options` and `n` are copied because they belong to this turn of the loop, while a
        // streamed sheet is written after the loop has ended. The other captures outlive
        // writeToData.
        auto writeSheet = [&sheets, &strings, &styles, &names, &document, options,
                           n](const OOXMLArchiveWriter::Flush& flush) mutable {
            // Built inside the call, so a streamed sheet's areas exist only while it is being
            // written. The pointer is set anew on each call and must not be used after it, which
            // is why the lambda is mutable.
            const SpillAreas spills(sheets, n - 1, document.namedRanges);
            options.spills = &spills;
            XlsxWorksheet::write(sheets[n - 1], strings, styles, names, options, flush);
        };
        if (partEstimate(sheets[n - 1], options.scenarios) < kStreamedFrom) {
            // XlsxWorksheet::write leaves out the declaration line, so the buffer starts with the
            // one an empty part gives.
            QByteArray part = XlsxXmlText::part().take();
            writeSheet(OOXMLArchiveWriter::Flush([&part](QByteArray& piece) {
                part += piece;
                // The piece comes by reference and is emptied once copied, so the writer gets back
                // an empty buffer to fill.
                piece.clear();
            }));
            archive.addPart(path, part);
        } else {
            // Written as the package is assembled, in pieces (all it reads outlives the write).
            archive.addStreamedXMLPart(path, writeSheet);
        }
    }
    int vmlBlock = 1;
    for (int n = 1; n <= sheets.size(); ++n) {
        const SheetParts& p = parts[n - 1];
        // A sheet with neither charts nor comments was given no relationship ids above, so it
        // needs no relationships part.
        if (!p.hasCharts() && !p.hasComments())
            continue;
        const Sheet& sheet = sheets[n - 1];
        archive.addPart(QStringLiteral("xl/worksheets/_rels/sheet%1.xml.rels").arg(n), sheetRels(n, p));
        if (p.hasCharts()) {
            archive.addPart(QStringLiteral("xl/drawings/drawing%1.xml").arg(n),
                            XlsxCharts::drawingXml(sheet.charts, sheet, digit));
            archive.addPart(QStringLiteral("xl/drawings/_rels/drawing%1.xml.rels").arg(n),
                            XlsxCharts::drawingRelsXml(p.chartNumbers));
            for (qsizetype j = 0; j < sheet.charts.size(); ++j)
                archive.addPart(QStringLiteral("xl/charts/chart%1.xml").arg(p.chartNumbers[j]),
                                XlsxCharts::chartXml(sheet.charts[j], sheet, names.fileName(n - 1)));
        }
        if (p.hasComments()) {
            archive.addPart(QStringLiteral("xl/comments%1.xml").arg(n),
                            XlsxComments::commentsXml(p.comments));
            int blocks = 0;
            archive.addPart(QStringLiteral("xl/drawings/vmlDrawing%1.vml").arg(n),
                            XlsxComments::vmlXml(p.comments, vmlBlock, &blocks));
            // Each sheet's comment shapes start at the block after those already used. If the
            // first sheet with comments takes 2 blocks, the next one starts at 3.
            vmlBlock += blocks;
        }
    }

    // The streamed parts are produced during this call, which is why the budget can only be judged
    // afterwards. Its failure is reported before an archive error because it tells the user the
    // actual limit that was met.
    FormatKitResult<QByteArray> bytes = archive.writeToData();
    if (budget.failure())
        return FileError::writeFailed(QStringLiteral("XLSX export failed: ") + *budget.failure());
    if (!bytes)
        return FileError::writeFailed(QStringLiteral("XLSX export failed: ") + bytes.error().description());
    const QByteArray& data = bytes.value();
    // Also guards the reads of the first two bytes below. A ZIP file with entries begins with
    // "PK".
    if (data.size() < 4)
        return FileError::writeFailed(QStringLiteral("XLSX export produced empty data."));
    if (data[0] != 'P' || data[1] != 'K')
        return FileError::writeFailed(
            QStringLiteral("XLSX export produced invalid archive (missing ZIP signature)."));
    // `data` refers into `bytes`, so the result is moved out only after the last check.
    return bytes.take();
}

} // namespace

Result<QByteArray> write(const LumeraDocument& document) {
    return writePackage(document, false);
}

Result<QByteArray> writeStored(const LumeraDocument& document) {
    return writePackage(document, true);
}

} // namespace XlsxWriter
