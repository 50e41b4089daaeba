/*
 * Turns a workbook model into the bytes of an OpenDocument spreadsheet, a ZIP package of XML
 * parts. The document overload of write() drives it: it settles the table names and view settings,
 * adds the parts, then has the package written and checks the result. Table names are made once
 * and shared, so that the content and the settings name a table alike. The content part is
 * streamed through writeContent(), which also gives back the number styles that the styles part
 * must hold, so the content has to be produced before the styles. A failure met while streaming
 * travels in a variable that write() reads at the end.
 */
#include "io/ods/OdsWriter.h"

#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlText.h"
#include "io/ImportLimits.h"
#include "io/SpillAreas.h"
#include "io/UniqueNameSet.h"
#include "io/ods/OdsAutoFilters.h"
#include "io/ods/OdsCalculationSettings.h"
#include "io/ods/OdsLinkValues.h"
#include "io/ods/OdsSaveBudget.h"
#include "io/ods/OdsNameWriter.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsSheetPlan.h"
#include "io/ods/OdsStyleWriter.h"
#include "io/ods/OdsTableWriter.h"
#include "io/ods/OdsValidationWriter.h"
#include "io/ods/OdsXml.h"
#include "model/LumeraDocument.h"
#include "model/RowAutoHeight.h"
#include "model/SheetGeometry.h"

#include <QDateTime>
#include <cmath>

namespace OdsWriter {

namespace {

using OdsXml::appendAttribute;

// Lists the parts that every package has. settings.xml is not among them: write() inserts its
// entry before the closing tag when there are settings to store.
const char kManifest[] =
    R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")"
    R"( manifest:version="1.2"><manifest:file-entry)"
    R"( manifest:media-type="application/vnd.oasis.opendocument.spreadsheet" manifest:version="1.2")"
    R"( manifest:full-path="/"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="content.xml"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="styles.xml"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="meta.xml"/></manifest:manifest>)";

// The styles part: the default cell style and the `Default` style carry
// the workbook's default font; the number styles (`numberStyles`, whole elements) stand among the
// common styles, where every reader looks for them, and the cell styles of
// the content name them.
QByteArray stylesXml(const LumeraDocument& document, const QList<QByteArray>& numberStyles) {
    // An unset name and an empty one both fall back to Calibri, so the dereference is reached only
    // when a name is there.
    const QString name = document.defaultFontName.value_or(QString()).isEmpty() ? QStringLiteral("Calibri")
                                                                                : *document.defaultFontName;
    // An unset, infinite, NaN, zero or negative size takes the standard size; a larger one is
    // capped, so 500 is written as 409pt.
    const double size =
        document.defaultFontSize && std::isfinite(*document.defaultFontSize) && *document.defaultFontSize > 0
            ? std::min(*document.defaultFontSize, 409.0)
            : CellFormat::standardFontSize;
    QByteArray font;
    // The argument appends the opening of the element first and then passes the same array on, so
    // the escaped name lands right after the opening quote.
    XmlText::appendEscapedAttribute(font += R"(<style:text-properties fo:font-family=")", name);
    font += R"(" fo:font-size=")" + NumberText::format(size).toLatin1() + "pt\"/>";
    QByteArray out =
        R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
        R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2">)"
        R"(<office:styles><style:default-style style:family="table-cell">)" +
        font + "</style:default-style>";
    // The `Default` cell style names the font too: Gnumeric reads it there
    // (the columns name it as their cells' style), not in the default style.
    out += R"(<style:style style:name="Default" style:family="table-cell">)" + font + "</style:style>";
    for (const QByteArray& style : numberStyles)
        out += style;
    out += "</office:styles></office:document-styles>";
    return out;
}

// Ends inside an open office:automatic-styles element: writeContent() writes the styles into it
// and closes it. Every prefix used by the writers called from there has to be declared here, as
// the root element is already out when they run.
const char kContentStart[] =
    R"(<office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
    R"( xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0")"
    R"( xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0")"
    R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
    R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
    R"( xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2")"
    R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0")"
    R"( xmlns:loext="urn:org:documentfoundation:names:experimental:office:xmlns:loext:1.0")"
    R"( xmlns:lumera="urn:lumera:xmlns:protection:1.0" office:version="1.2">)"
    R"(<office:automatic-styles>)";

// Writes the content part in pieces of about OdsTableWriter::kPieceSize
// bytes, each handed to `flush` as it fills: the content of a large
// workbook never sits whole in memory. `spreadsheetAttributes` carry the
// workbook's structure protection. Gives the number styles the cell styles
// name, for the styles part.
QList<QByteArray> writeContent(const LumeraDocument& document, const QStringList& tableNames,
                               const QByteArray& spreadsheetAttributes, const OOXMLArchiveWriter::Flush& flush,
                               std::optional<QString>& failure) {
    const QList<Sheet>& sheets = document.sheets;
    const QList<NamedRange>& names = document.namedRanges;
    OdsSaveBudget budget(document);
    // Each range of a rule is a record of its own, named by its cells: charged before any is made.
    qint64 ranges = 0;
    // A rule counts once for its first range and once for each further one: a rule with two more
    // ranges adds 3.
    for (const Sheet& sheet : sheets)
        for (const DataValidationRule& rule : sheet.dataValidations)
            ranges += 1 + rule.moreRanges.size();
    if (!budget.chargeRuleRanges(ranges)) {
        // Nothing has been flushed yet at this point. The empty list only ends the work; it is the
        // failure text that makes write() refuse the package.
        failure = budget.failure();
        return {};
    }
    // The values kept of other workbooks go after the workbook's sheets, as hidden tables.
    const OdsLinkValues links(document, tableNames);
    // The workbook's own sheets keep their indexes at the front of this list and the link tables
    // follow, so index i means the same sheet in `sheets`, `written`, `plans` and, below
    // sheets.size(), `tableNames`.
    QList<Sheet> written = sheets;
    for (const OdsLinkValues::Table& table : links.tables())
        written.append(table.values);
    QList<OdsSheetPlan> plans;
    // One plan per written table, in the same order; the style, validation and table writers below
    // all work from these plans.
    for (const Sheet& sheet : written) {
        plans.append(OdsSheetPlan::of(sheet));
        plans.back().grownRows = RowAutoHeight::textRows(document, sheet);
    }
    OdsStyleWriter styles(SheetGeometry::pixelsPerCharacter(document));
    // The styles stand before the tables in the stream, so every table has to be looked through
    // for its formats before the first one is written.
    styles.collect(written, plans);
    // The names as the model has them, index for index with `tableNames`, the names as written.
    // They differ where a sheet's name was empty or repeated.
    QStringList sheetNames;
    for (const Sheet& sheet : sheets)
        sheetNames.append(sheet.name);
    OdsNameWriter nameWriter(sheetNames, tableNames, names);
    nameWriter.setLinkValues(&links);

    QByteArray out;
    // A quarter more than a piece gives room for what is appended past the piece size before a
    // flush, without moving the buffer.
    out.reserve(OdsTableWriter::kPieceSize + (OdsTableWriter::kPieceSize >> 2));
    out += kContentStart;
    styles.write(out);
    out += "</office:automatic-styles><office:body><office:spreadsheet";
    out += spreadsheetAttributes;
    out += '>';
    // The order from here to the end of the spreadsheet element is the one OpenDocument's schema
    // sets: calculation settings and validations before the tables, named expressions and then
    // database ranges after them.
    OdsCalculationSettings::write(out, document.date1904);
    OdsValidationWriter::write(out, plans, tableNames);
    OdsTableWriter tables(styles, nameWriter, flush, document.date1904);
    tables.setFormulaResults(!document.calculationIncomplete);
    tables.setLinkValues(&links);
    tables.setBudget(&budget);
    // The number of validations in the tables before the current one. With 2, 3 and 1 validations
    // in three sheets, the tables are given 0, 2 and 5.
    int validationBase = 0;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        tables.write(out, sheets[i], plans[i], tableNames[i], SpillAreas(sheets, i, names), validationBase);
        validationBase += int(plans[i].validations.size());
    }
    // The link tables are written under their own names, as `tableNames` covers the workbook's
    // sheets alone. Their spill areas are looked up in `written`, where their indexes are valid,
    // and without the defined names.
    for (qsizetype i = sheets.size(); i < written.size(); ++i)
        tables.write(out, written[i], plans[i], written[i].name, SpillAreas(written, i), validationBase);
    nameWriter.write(out);
    OdsAutoFilters::write(out, sheets, tableNames);
    out += "</office:spreadsheet></office:body></office:document-content>";
    // Hands over what is left after the last full piece, the closing tags included.
    flush(out);
    // Asked again after the tables, since they draw on the same budget while they are written and
    // may have exhausted it. This also clears `failure` when all went well.
    failure = budget.failure();
    return styles.numberStyles();
}

// One time in UTC serves as both the creation and the change date, so each save is dated anew and
// the same workbook gives different bytes from one save to the next.
QByteArray metaXml() {
    const QByteArray now = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toLatin1();
    return R"(<office:document-meta xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:meta="urn:oasis:names:tc:opendocument:xmlns:meta:1.0")"
           R"( xmlns:dc="http://purl.org/dc/elements/1.1/" office:version="1.2"><office:meta>)"
           R"(<meta:generator>Lumera/1.0</meta:generator><meta:creation-date>)" +
           now + "</meta:creation-date><dc:date>" + now + "</dc:date></office:meta></office:document-meta>";
}

// Table names as written: a name repeated (in any case) or empty gets a
// number, so every table keeps its own.
QStringList tableNames(const QList<Sheet>& sheets) {
    // The result has one name per sheet, in sheet order; callers index it by the sheet's position.
    QStringList names;
    UniqueNameSet taken;
    for (const Sheet& sheet : sheets) {
        const QString name = sheet.name.isEmpty() ? QStringLiteral("Sheet") : sheet.name;
        // The set remembers the names claimed so far, so the sheet that comes first has first call
        // on a name. For a second "Data", the candidates offered are "Data" followed by a blank
        // and a number.
        names.append(taken.claim(name, [&](int n) { return name + u' ' + QString::number(n); }));
    }
    return names;
}

// View settings for frozen panes and the sheet shown first; none when no
// sheet has panes and the first sheet is the one shown.
std::optional<QByteArray> settingsXml(const QList<Sheet>& sheets, const QStringList& names, int activeSheet) {
    // Collects the entries of sheets with frozen panes; whether it stays empty decides below if
    // the Tables map is written at all.
    QByteArray tables;
    // Appends one integer setting to `tables`. Name and type go in unescaped, so they must be
    // plain literals as in the calls below.
    const auto item = [&](const char* name, const char* type, int value) {
        tables += R"(<config:config-item config:name=")";
        tables += name;
        tables += R"(" config:type=")";
        tables += type;
        tables += R"(">)" + QByteArray::number(value) + "</config:config-item>";
    };
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        // Negative counts are read as no frozen rows or columns.
        const int rows = std::max(sheets[i].frozenRows, 0);
        const int cols = std::max(sheets[i].frozenColumns, 0);
        if (rows == 0 && cols == 0)
            continue;
        tables += "<config:config-item-map-entry";
        appendAttribute(tables, "config:name", names[i]);
        tables += '>';
        // Each direction is set on its own. With one frozen row and no frozen columns, the
        // horizontal mode and position are 0, the vertical mode is 2, and VerticalSplitPosition
        // and PositionBottom are both 1.
        item("HorizontalSplitMode", "short", cols > 0 ? 2 : 0);
        item("VerticalSplitMode", "short", rows > 0 ? 2 : 0);
        item("HorizontalSplitPosition", "int", cols);
        item("VerticalSplitPosition", "int", rows);
        item("ActiveSplitRange", "short", 2);
        item("PositionLeft", "int", 0);
        item("PositionRight", "int", cols);
        item("PositionTop", "int", 0);
        item("PositionBottom", "int", rows);
        tables += "</config:config-item-map-entry>";
    }
    // The first sheet needs no entry, being the one shown by default. An index outside the list or
    // one of a hidden sheet is passed over, which also guards the look-up in `names` below.
    const bool active = activeSheet > 0 && activeSheet < sheets.size() && !sheets[activeSheet].isHidden;
    // Without a value write() leaves out both the part and its manifest entry.
    if (tables.isEmpty() && !active)
        return std::nullopt;
    QByteArray view = R"(<config:config-item config:name="ViewId" config:type="string">view1</config:config-item>)";
    if (!tables.isEmpty())
        view += R"(<config:config-item-map-named config:name="Tables">)" + tables + "</config:config-item-map-named>";
    if (active) {
        view += R"(<config:config-item config:name="ActiveTable" config:type="string">)";
        OdsXml::appendText(view, names[activeSheet]);
        view += "</config:config-item>";
    }
    return R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0")"
           // The set's name is read as a qualified name: without its prefix
           // declared, LibreOffice passes the whole view over.
           R"( xmlns:ooo="http://openoffice.org/2004/office" office:version="1.2">)"
           R"(<office:settings><config:config-item-set config:name="ooo:view-settings">)"
           R"(<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>)" +
           view +
           "</config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

} // namespace

// Wraps the sheets in a document that is otherwise at its defaults, so defined names, the default
// font and workbook protection are not carried over.
Result<QByteArray> write(const QList<Sheet>& sheets) {
    LumeraDocument document;
    document.sheets = sheets; // exactly these, none included
    return write(document);
}

Result<QByteArray> write(const LumeraDocument& document) {
    const QList<Sheet>& sheets = document.sheets;
    if (sheets.size() > ImportLimits::kMaxSheets)
        return FileError::writeFailed(QStringLiteral("ODS export failed: ") +
                                      ImportLimits::tooManySheetsToSave());
    // Made before any part, because the settings and the content both refer to tables by these
    // names.
    const QStringList names = tableNames(sheets);
    const std::optional<QByteArray> settings = settingsXml(sheets, names, document.activeSheet);
    OOXMLArchiveWriter package;
    package.addPart(QStringLiteral("mimetype"),
                    QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    // The manifest is added ahead of the parts it lists, so whether there are settings must be
    // known by now.
    QByteArray manifest(kManifest);
    if (settings)
        manifest.insert(
            manifest.lastIndexOf("</manifest:manifest>"),
            R"(<manifest:file-entry manifest:media-type="text/xml" manifest:full-path="settings.xml"/>)");
    package.addXMLPart(QStringLiteral("META-INF/manifest.xml"), manifest);
    package.addXMLPart(QStringLiteral("meta.xml"), metaXml());
    // The content first: the number styles it uses go to the styles part after it.
    QList<QByteArray> numberStyles;
    std::optional<QString> failure; // what the content could not hold
    package.addStreamedXMLPart(QStringLiteral("content.xml"), [&](const OOXMLArchiveWriter::Flush& flush) {
        // The text begins with a blank because it is appended directly to the element's name. An
        // unprotected workbook gives nothing, and the element opens bare.
        const QByteArray spreadsheetAttributes =
            document.isWorkbookProtected ? R"( table:structure-protected="true")" +
                                               OdsProtection::keyAttributes(document.workbookPassword)
                                         : QByteArray();
        numberStyles = writeContent(document, names, spreadsheetAttributes, flush, failure);
    });
    package.addStreamedXMLPart(QStringLiteral("styles.xml"), [&](const OOXMLArchiveWriter::Flush& flush) {
        QByteArray styles = stylesXml(document, numberStyles);
        flush(styles);
    });
    if (settings)
        package.addXMLPart(QStringLiteral("settings.xml"), *settings);
    auto bytes = package.writeToData();
    // Looked at before the archive's own result: a package can be complete as a ZIP file while its
    // content was cut short, and this message tells the user why.
    if (failure)
        return FileError::writeFailed(QStringLiteral("ODS export failed: ") + *failure);
    if (!bytes)
        return FileError::writeFailed(bytes.error().description());
    const QByteArray& data = bytes.value();
    // A last check of the bytes themselves: a ZIP file begins with a signature of four bytes, the
    // first two being "PK".
    if (data.size() < 4)
        return FileError::writeFailed(QStringLiteral("ODS export produced empty data."));
    if (!data.startsWith("PK"))
        return FileError::writeFailed(
            QStringLiteral("ODS export produced invalid archive (missing ZIP signature)."));
    return bytes.take();
}

} // namespace OdsWriter
