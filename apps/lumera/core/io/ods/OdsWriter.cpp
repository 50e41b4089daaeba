#include "io/ods/OdsWriter.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "formatkit/OOXMLArchiveWriter.h"
#include "formatkit/XmlText.h"
#include "formula/functions/SerialDate.h"
#include "io/ImportLimits.h"
#include "io/SavedValue.h"
#include "io/SpillAreas.h"
#include "io/UniqueNameSet.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsValidations.h"
#include "io/ods/OpenFormula.h"
#include "io/xlsx/XlsxStyleTable.h"
#include "model/CellTextFormatter.h"
#include "model/LumeraDocument.h"
#include "model/MergedRegions.h"
#include "model/SheetGeometry.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>

namespace OdsWriter {

namespace {

const char kManifest[] =
    R"(<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")"
    R"( manifest:version="1.2"><manifest:file-entry)"
    R"( manifest:media-type="application/vnd.oasis.opendocument.spreadsheet" manifest:version="1.2")"
    R"( manifest:full-path="/"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="content.xml"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="styles.xml"/><manifest:file-entry manifest:media-type="text/xml")"
    R"( manifest:full-path="meta.xml"/></manifest:manifest>)";

// The styles part: the default cell style carries the workbook's default
// font; the number styles (`numberStyles`, whole elements) stand among the
// common styles, where every reader looks for them, and the cell styles of
// the content name them.
QByteArray stylesXml(const LumeraDocument& document, const QList<QByteArray>& numberStyles) {
    const QString name = document.defaultFontName.value_or(QString()).isEmpty() ? QStringLiteral("Calibri")
                                                                                : *document.defaultFontName;
    const double size =
        document.defaultFontSize && std::isfinite(*document.defaultFontSize) && *document.defaultFontSize > 0
            ? std::min(*document.defaultFontSize, 409.0)
            : CellFormat::standardFontSize;
    QByteArray out =
        R"(<office:document-styles xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
        R"( xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0")"
        R"( xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0")"
        R"( xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0" office:version="1.2">)"
        R"(<office:styles><style:default-style style:family="table-cell"><style:text-properties)";
    XmlText::appendEscapedAttribute(out += R"( fo:font-family=")", name);
    out += R"(" fo:font-size=")" + NumberText::format(size).toLatin1() + "pt\"";
    out += "/></style:default-style>";
    for (const QByteArray& style : numberStyles)
        out += style;
    out += "</office:styles></office:document-styles>";
    return out;
}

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

// The formatting the writer carries, compared as a whole.
struct StyleKey {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    QString fontName;
    double fontSize = 0;
    QString fontColor;
    QString fillColor;
    CellAlignment alignment = CellAlignment::General;
    QString numberFormat; // the code the cell shows with; empty for general
    bool wrap = false;
    quint8 borders = 0; // top, bottom, left, right, thick bottom
    bool unlocked = false;

    bool operator==(const StyleKey&) const = default;

    bool isPlain() const { return *this == StyleKey(); }

    static StyleKey of(const CellFormat& f) {
        StyleKey k;
        k.bold = f.isBold;
        k.italic = f.isItalic;
        k.underline = f.isUnderline;
        k.strike = f.isStrikethrough;
        k.fontName = f.fontName.value_or(QString());
        if (f.fontSize && std::isfinite(*f.fontSize) && *f.fontSize > 0)
            k.fontSize = *f.fontSize;
        if (f.fontColor)
            k.fontColor = HexColor::normalized(*f.fontColor).value_or(QString());
        if (f.fillColor)
            k.fillColor = HexColor::normalized(*f.fillColor).value_or(QString());
        k.alignment = f.alignment;
        k.numberFormat = formatCode(f);
        k.wrap = f.wrapText;
        k.unlocked = !f.isLocked;
        k.borders = quint8(int(f.borderTop) | int(f.borderBottom) << 1 | int(f.borderLeft) << 2 |
                           int(f.borderRight) << 3 | int(f.borderThickBottom) << 4);
        return k;
    }

    // The code a format shows with: its own, else its built-in identifier's.
    static QString formatCode(const CellFormat& f) {
        QString code = f.numberFormat.value_or(QString());
        if (code.isEmpty() && f.numberFormatId > 0)
            code = XlsxStyleTable::builtInFormatCode(f.numberFormatId).value_or(QString());
        return code == u"General" ? QString() : code;
    }
};

size_t qHash(const StyleKey& k, size_t seed = 0) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, int(k.bold) | int(k.italic) << 1 | int(k.underline) << 2 | int(k.strike) << 3);
    seed = combine(seed, k.fontName);
    seed = combine(seed, k.fontSize);
    seed = combine(seed, k.fontColor);
    seed = combine(seed, k.fillColor);
    seed = combine(seed, int(k.alignment));
    seed = combine(seed, k.numberFormat);
    seed = combine(seed, int(k.wrap) | int(k.borders) << 1 | int(k.unlocked) << 6);
    return seed;
}

void appendText(QByteArray& out, QStringView text) {
    XmlText::appendEscaped(out, text);
}

void appendAttribute(QByteArray& out, const char* name, QStringView value) {
    out += ' ';
    out += name;
    out += "=\"";
    XmlText::appendEscapedAttribute(out, value);
    out += '"';
}

void appendAttribute(QByteArray& out, const char* name, const QByteArray& value) {
    out += ' ';
    out += name;
    out += "=\"";
    out += value;
    out += '"';
}

void appendCellStyleProperties(QByteArray& out, const StyleKey& k) {
    const bool text = k.bold || k.italic || k.underline || k.strike || !k.fontName.isEmpty() ||
                      k.fontSize > 0 || !k.fontColor.isEmpty();
    if (text) {
        out += "<style:text-properties";
        if (k.bold)
            out += R"( fo:font-weight="bold")";
        if (k.italic)
            out += R"( fo:font-style="italic")";
        if (k.underline)
            out += R"( style:text-underline-style="solid" style:text-underline-width="auto")";
        if (k.strike)
            out += R"( style:text-line-through-style="solid")";
        if (!k.fontName.isEmpty())
            appendAttribute(out, "fo:font-family", k.fontName);
        if (k.fontSize > 0)
            appendAttribute(out, "fo:font-size", NumberText::format(k.fontSize).toLatin1() + "pt");
        if (!k.fontColor.isEmpty())
            appendAttribute(out, "fo:color", '#' + k.fontColor.toLatin1());
        out += "/>";
    }
    if (!k.fillColor.isEmpty() || k.wrap || k.borders != 0 || k.unlocked) {
        out += "<style:table-cell-properties";
        if (k.unlocked)
            out += R"( style:cell-protect="none")";
        if (!k.fillColor.isEmpty())
            appendAttribute(out, "fo:background-color", '#' + k.fillColor.toLatin1());
        if (k.wrap)
            out += R"( fo:wrap-option="wrap")";
        const char* const sides[] = {"fo:border-top", "fo:border-bottom", "fo:border-left",
                                     "fo:border-right"};
        for (int i = 0; i < 4; ++i) {
            const bool thick = i == 1 && (k.borders & 16);
            if ((k.borders & (1 << i)) || thick)
                appendAttribute(out, sides[i],
                                QByteArray(thick ? "2.5pt solid #000000" : "0.75pt solid #000000"));
        }
        out += "/>";
    }
    if (k.alignment != CellAlignment::General) {
        const char* align = "start";
        if (k.alignment == CellAlignment::Right)
            align = "end";
        else if (k.alignment == CellAlignment::Center)
            align = "center";
        else if (k.alignment == CellAlignment::Justify)
            align = "justify";
        out += R"(<style:paragraph-properties fo:text-align=")";
        out += align;
        out += "\"/>";
    }
}

// One paragraph per line. Spaces that readers would collapse or trim (runs,
// and spaces at either end) and tabs are written as elements.
void appendParagraphs(QByteArray& out, QStringView text) {
    qsizetype lineStart = 0;
    for (;;) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        const QStringView line = text.mid(lineStart, lineEnd - lineStart);
        if (line.isEmpty()) {
            out += "<text:p/>";
        } else {
            out += "<text:p>";
            qsizetype i = 0;
            qsizetype runStart = 0;
            while (i < line.size()) {
                const QChar c = line[i];
                if (c != u' ' && c != u'\t') {
                    ++i;
                    continue;
                }
                appendText(out, line.mid(runStart, i - runStart));
                if (c == u'\t') {
                    out += "<text:tab/>";
                    runStart = ++i;
                    continue;
                }
                qsizetype j = i;
                while (j < line.size() && line[j] == u' ')
                    ++j;
                qsizetype n = j - i;
                if (i > 0 && j < line.size()) {
                    out += ' ';
                    --n;
                }
                if (n == 1)
                    out += "<text:s/>";
                else if (n > 1)
                    out += R"(<text:s text:c=")" + QByteArray::number(n) + "\"/>";
                i = runStart = j;
            }
            appendText(out, line.mid(runStart));
            out += "</text:p>";
        }
        if (lineEnd >= text.size())
            break;
        lineStart = lineEnd + 1;
    }
}

// What one sheet writes: its rectangle and the merges that are kept.
struct SheetPlan {
    int columns = 0;
    int rows = 0;
    QList<MergedRegion> merges;            // corners ordered, inside the rectangle, sorted by start row
    QHash<qint64, QString> comments;       // row * columns + col -> text
    QList<DataValidationRule> validations; // those written, inside the rectangle
};

bool hasValueOrFormula(const Cell& cell) {
    return !cell.content().isEmpty() || cell.hasFormula();
}

SheetPlan planSheet(const Sheet& sheet) {
    SheetPlan plan;
    qint64 columns = std::max(sheet.columnCount(), 0);
    // The last row holding a value, a formula or a cell of a look of its
    // own (borders and fills on empty cells are kept too).
    int lastContent = 0;
    for (int r = sheet.storedRowEnd() - 1; r >= 0 && lastContent == 0; --r) {
        for (const Cell& cell : sheet.storedRow(r)) {
            if (hasValueOrFormula(cell) || cell.formatPointer() != CellFormat::defaultFormat()) {
                lastContent = r;
                break;
            }
        }
    }
    qint64 rows = std::min<qint64>(qint64(lastContent) + 2, sheet.rowCount());
    QList<std::pair<std::pair<int, int>, QString>> comments;
    for (auto it = sheet.cellComments.cbegin(); it != sheet.cellComments.cend(); ++it) {
        const auto key = Sheet::parseCommentKey(it.key());
        if (!key || key->first >= kMaxColumns || key->second >= kMaxRows)
            continue;
        columns = std::max<qint64>(columns, key->first + 1);
        rows = std::max<qint64>(rows, key->second + 1);
        comments.append({*key, it.value()});
    }
    // A merge of one cell merges nothing.
    QList<MergedRegion> merges;
    for (const MergedRegion& m : sheet.mergedRegions)
        if (m.startCol != m.endCol || m.startRow != m.endRow)
            merges.append(m);
    for (const MergedRegion& m : MergedRegions::withoutOverlaps(merges)) {
        columns = std::max<qint64>(columns, m.endCol + 1);
        rows = std::max<qint64>(rows, m.endRow + 1);
        plan.merges.append(m);
    }
    for (const DataValidationRule& v : sheet.dataValidations) {
        if (v.startCol < 0 || v.startRow < 0 || v.endCol < v.startCol || v.endRow < v.startRow ||
            v.endCol >= kMaxColumns || v.endRow >= kMaxRows ||
            (v.validationType.kind != ValidationType::Kind::Any &&
             OdsValidations::conditionOf(v.validationType).isEmpty()))
            continue;
        columns = std::max<qint64>(columns, v.endCol + 1);
        rows = std::max<qint64>(rows, v.endRow + 1);
        plan.validations.append(v);
    }
    // Rows of a height of their own or hidden keep it, within the sheet.
    for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
        if (it.key() >= 0 && it.key() < sheet.rowCount())
            rows = std::max<qint64>(rows, it.key() + 1);
    for (const int r : sheet.hiddenRows)
        if (r >= 0 && r < sheet.rowCount())
            rows = std::max<qint64>(rows, r + 1);
    std::stable_sort(plan.merges.begin(), plan.merges.end(),
                     [](const MergedRegion& a, const MergedRegion& b) { return a.startRow < b.startRow; });
    plan.columns = int(std::max<qint64>(columns, 1));
    plan.rows = int(std::max<qint64>(rows, 1));
    for (const auto& [key, text] : std::as_const(comments))
        plan.comments.insert(qint64(key.second) * plan.columns + key.first, text);
    return plan;
}

class ContentWriter {
public:
    // Writes the document in pieces of about kPieceSize bytes, each handed
    // to `flush` as it fills: the content of a large workbook never sits whole
    // in memory.
    // The workbook's structure protection, on the spreadsheet element.
    QByteArray spreadsheetAttributes;

    // The number styles the cell styles name, for the styles part.
    QList<QByteArray> numberStyles() const {
        QList<QByteArray> out;
        for (const auto& [code, xml] : m_numberStyles)
            out.append(xml);
        return out;
    }

    void write(const QList<Sheet>& sheets, const QStringList& tableNames, const QList<NamedRange>& names,
               const OOXMLArchiveWriter::Flush& flush) {
        m_tableNames = tableNames;
        m_names = &names;
        m_flush = &flush;
        QList<SheetPlan> plans;
        for (const Sheet& sheet : sheets)
            plans.append(planSheet(sheet));
        collectStyles(sheets, plans);

        QByteArray out;
        out.reserve(kPieceSize + (kPieceSize >> 2));
        out += kContentStart;
        writeAutomaticStyles(out);
        out += "</office:automatic-styles><office:body><office:spreadsheet";
        out += spreadsheetAttributes;
        out += '>';
        if (m_date1904)
            out += "<table:calculation-settings><table:null-date table:date-value=\"1904-01-01\"/>"
                   "</table:calculation-settings>";
        writeValidations(out, plans);
        m_validationBase = 0;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            writeTable(out, sheets[i], plans[i], tableNames[i], SpillAreas(sheets, i, names));
            m_validationBase += int(plans[i].validations.size());
        }
        writeNamedExpressions(out, names);
        out += "</office:spreadsheet></office:body></office:document-content>";
        flush(out);
    }

private:
    // Cell styles are numbered by first appearance over every cell of every
    // grid; column styles by first appearance in column order.
    void collectStyles(const QList<Sheet>& sheets, const QList<SheetPlan>& plans) {
        for (const Sheet& sheet : sheets) {
            sheet.forEachStoredCell([&](int, int, const Cell& cell) { styleIndex(cell.formatPointer()); });
        }
        // A validated cell with a look of its own gets a style of its own
        // too: some readers take a cell's validation as part of its style and
        // give it to every cell of that style.
        int validation = 0;
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            for (const DataValidationRule& v : plans[i].validations) {
                ++validation;
                sheets[i].forEachStoredCellIn(v.startRow, v.startCol, v.endRow, v.endCol,
                                              [&](int, int, const Cell& cell) {
                                                  if (const int style = styleIndex(cell.formatPointer()))
                                                      m_validatedStyles.insert({style, validation});
                                              });
            }
        }
        // Every column has a width, its own or the sheet's default, so other
        // programs lay out the columns without one as this sheet does.
        const auto addStyle = [](QHash<QByteArray, int>& index, QList<QByteArray>& sizes,
                                 const std::optional<QByteArray>& size) {
            if (size && !index.contains(*size)) {
                index.insert(*size, int(sizes.size()) + 1);
                sizes.append(*size);
            }
        };
        for (qsizetype i = 0; i < sheets.size(); ++i) {
            const Sheet& sheet = sheets[i];
            for (auto it = sheet.columnFormats.cbegin(); it != sheet.columnFormats.cend(); ++it)
                if (it.key() >= 0 && it.key() < plans[i].columns)
                    styleIndex(CellFormat::intern(it.value()));
            addStyle(m_columnStyleIndex, m_columnStyleWidths,
                     widthText(SheetGeometry::defaultColumnCharacters(sheet)));
            for (auto it = sheet.columnWidths.cbegin(); it != sheet.columnWidths.cend(); ++it)
                if (it.key() >= 0 && it.key() < plans[i].columns)
                    addStyle(m_columnStyleIndex, m_columnStyleWidths, widthText(it.value()));
            for (auto it = sheet.rowHeights.cbegin(); it != sheet.rowHeights.cend(); ++it)
                if (it.key() >= 0 && it.key() < plans[i].rows)
                    addStyle(m_rowStyleIndex, m_rowStyleHeights, heightText(it.value()));
        }
    }

    // A column width in characters, and a row height in points, as lengths.
    static std::optional<QByteArray> lengthText(double inches) {
        if (!std::isfinite(inches) || inches <= 0)
            return std::nullopt;
        const auto cm = NumberText::formatFixed(inches * 2.54, 3);
        if (!cm)
            return std::nullopt;
        return cm->toLatin1() + "cm";
    }
    static std::optional<QByteArray> widthText(double width) {
        return lengthText(SheetGeometry::inchesOfPixels(SheetGeometry::pixelsOfCharacters(width)));
    }
    static std::optional<QByteArray> heightText(double height) {
        return lengthText(height / SheetGeometry::kPointsPerInch);
    }

    // 0 for a plain format, else the number of its "ce" style.
    int styleIndex(const CellFormat* format) {
        if (format == CellFormat::defaultFormat())
            return 0;
        if (const auto it = m_formatIndex.constFind(format); it != m_formatIndex.constEnd())
            return *it;
        const StyleKey key = StyleKey::of(*format);
        int index = 0;
        if (!key.isPlain()) {
            index = m_keyIndex.value(key, 0);
            if (index == 0) {
                m_keys.append(key);
                index = int(m_keys.size());
                m_keyIndex.insert(key, index);
                addNumberStyle(key.numberFormat);
            }
        }
        m_formatIndex.insert(format, index);
        return index;
    }

    // One number style per code that has one, named N1, N2, ... in order of use.
    void addNumberStyle(const QString& code) {
        if (code.isEmpty() || m_numberStyleOf.contains(code))
            return;
        const QByteArray name = "N" + QByteArray::number(m_numberStyles.size() + 1);
        if (const auto xml = OdsNumberStyle::xml(QString::fromLatin1(name), code)) {
            m_numberStyles.append({code, *xml});
            m_numberStyleOf.insert(code, name);
        } else {
            m_numberStyleOf.insert(code, QByteArray());
        }
    }

    void writeAutomaticStyles(QByteArray& out) {
        out += R"(<style:style style:name="ta-hidden" style:family="table">)"
               R"(<style:table-properties table:display="false"/></style:style>)";
        QList<std::pair<QByteArray, int>> cellStyles;
        for (int i = 1; i <= m_keys.size(); ++i)
            cellStyles.append({"ce" + QByteArray::number(i), i});
        std::sort(cellStyles.begin(), cellStyles.end());
        QList<std::pair<int, int>> validated(m_validatedStyles.cbegin(), m_validatedStyles.cend());
        std::sort(validated.begin(), validated.end());
        for (const auto& [style, validation] : std::as_const(validated))
            cellStyles.append({validatedStyleName(style, QStringLiteral("val%1").arg(validation)), style});
        for (const auto& [name, index] : cellStyles) {
            out += R"(<style:style style:name=")" + name + R"(" style:family="table-cell")";
            if (const QByteArray data = m_numberStyleOf.value(m_keys[index - 1].numberFormat);
                !data.isEmpty())
                out += R"( style:data-style-name=")" + data + '"';
            out += '>';
            appendCellStyleProperties(out, m_keys[index - 1]);
            out += "</style:style>";
        }
        QList<std::pair<QByteArray, int>> columnStyles;
        for (int i = 1; i <= m_columnStyleWidths.size(); ++i)
            columnStyles.append({"co" + QByteArray::number(i), i});
        std::sort(columnStyles.begin(), columnStyles.end());
        for (const auto& [name, index] : columnStyles) {
            out += R"(<style:style style:name=")" + name +
                   R"(" style:family="table-column"><style:table-column-properties style:column-width=")" +
                   m_columnStyleWidths[index - 1] + "\"/></style:style>";
        }
        QList<std::pair<QByteArray, int>> rowStyles;
        for (int i = 1; i <= m_rowStyleHeights.size(); ++i)
            rowStyles.append({"ro" + QByteArray::number(i), i});
        std::sort(rowStyles.begin(), rowStyles.end());
        for (const auto& [name, index] : rowStyles) {
            out += R"(<style:style style:name=")" + name +
                   R"(" style:family="table-row"><style:table-row-properties style:row-height=")" +
                   m_rowStyleHeights[index - 1] + R"(" style:use-optimal-row-height="false"/></style:style>)";
        }
    }

    static QByteArray validatedStyleName(int style, const QString& validation) {
        return "ce" + QByteArray::number(style) + '-' + validation.toLatin1();
    }

    // Every sheet's validations, named "val1", "val2" ... in sheet order.
    void writeValidations(QByteArray& out, const QList<SheetPlan>& plans) {
        int number = 0;
        for (qsizetype i = 0; i < plans.size(); ++i)
            number += int(plans[i].validations.size());
        if (number == 0)
            return;
        number = 0;
        out += "<table:content-validations>";
        for (qsizetype i = 0; i < plans.size(); ++i) {
            for (const DataValidationRule& v : plans[i].validations) {
                out += "<table:content-validation";
                appendAttribute(out, "table:name", QStringLiteral("val%1").arg(++number));
                // Any value has no condition: only its messages are written.
                if (v.validationType.kind != ValidationType::Kind::Any)
                    appendAttribute(out, "table:condition", OdsValidations::conditionOf(v.validationType));
                out += v.allowBlank ? R"( table:allow-empty-cell="true")" : R"( table:allow-empty-cell="false")";
                if (v.validationType.kind == ValidationType::Kind::List)
                    out += v.showDropdown ? R"( table:display-list="unsorted")"
                                          : R"( table:display-list="none")";
                appendAttribute(out, "table:base-cell-address",
                                quotedTable(m_tableNames[i]) + u'.' +
                                    LumeraDocument::columnLetter(v.startCol) +
                                    QString::number(v.startRow + 1));
                out += '>';
                if (v.inputTitle || v.inputMessage) {
                    out += R"(<table:help-message table:display="true")";
                    if (v.inputTitle)
                        appendAttribute(out, "table:title", *v.inputTitle);
                    out += '>';
                    appendParagraphs(out, v.inputMessage.value_or(QString()));
                    out += "</table:help-message>";
                }
                out += R"(<table:error-message table:display="true" table:message-type=")";
                out += v.errorStyle == ValidationErrorStyle::Warning       ? "warning"
                       : v.errorStyle == ValidationErrorStyle::Information ? "information"
                                                                           : "stop";
                out += '"';
                if (v.errorTitle)
                    appendAttribute(out, "table:title", *v.errorTitle);
                out += '>';
                if (v.errorMessage)
                    appendParagraphs(out, *v.errorMessage);
                out += "</table:error-message></table:content-validation>";
            }
        }
        out += "</table:content-validations>";
    }

    // The validations of a row, by their number among those written; the first
    // that holds a cell is the cell's.
    struct RowValidations {
        QList<int> rules; // indexes into the sheet plan's validations
        int first = 0;    // the number of the plan's first validation, less one
        const SheetPlan* plan = nullptr;
        bool operator==(const RowValidations& other) const { return rules == other.rules; }
        QString nameAt(int col) const {
            for (int i : rules) {
                const DataValidationRule& v = plan->validations[i];
                if (col >= v.startCol && col <= v.endCol)
                    return QStringLiteral("val%1").arg(first + i + 1);
            }
            return {};
        }
    };

    void writeTable(QByteArray& out, const Sheet& sheet, const SheetPlan& plan, const QString& name,
                    const SpillAreas& spills) {
        out += "<table:table";
        appendAttribute(out, "table:name", name);
        if (sheet.isHidden)
            out += R"( table:style-name="ta-hidden")";
        if (sheet.isProtected)
            out += R"( table:protected="true")" + OdsProtection::keyAttributes(sheet.protectionPassword);
        out += '>';
        if (sheet.isProtected)
            out += OdsProtection::optionsElement(sheet.protectionOptions);
        // Columns, and below them runs of blank rows and cells, are written
        // once with a repeat count: a sheet whose far corner is used stays small.
        // A column's own look is its default cell style: its empty cells take it.
        QList<int> columnCellStyles(plan.columns, 0);
        for (auto it = sheet.columnFormats.cbegin(); it != sheet.columnFormats.cend(); ++it)
            if (it.key() >= 0 && it.key() < plan.columns)
                columnCellStyles[it.key()] = styleIndex(CellFormat::intern(it.value()));
        for (int c = 0; c < plan.columns;) {
            const int style = columnStyle(sheet, c);
            const bool hidden = columnHidden(sheet, c);
            int next = c + 1;
            while (next < plan.columns && columnStyle(sheet, next) == style &&
                   columnCellStyles[next] == columnCellStyles[c] && columnHidden(sheet, next) == hidden)
                ++next;
            out += "<table:table-column";
            if (style > 0)
                out += R"( table:style-name="co)" + QByteArray::number(style) + '"';
            appendRepeat(out, "table:number-columns-repeated", next - c);
            if (columnCellStyles[c] > 0)
                out +=
                    R"( table:default-cell-style-name="ce)" + QByteArray::number(columnCellStyles[c]) + '"';
            if (hidden)
                out += R"( table:visibility="collapse")";
            out += "/>";
            c = next;
        }

        QSet<int> commentRows;
        for (auto it = plan.comments.constBegin(); it != plan.comments.constEnd(); ++it)
            commentRows.insert(int(it.key() / std::max(plan.columns, 1)));

        // Merges are accepted in order, each only where no earlier one lies:
        // coveredUntil[c] is the last row an accepted merge covers in column c.
        QList<int> coveredUntil(plan.columns, -1);
        int lastCovered = -1;
        QSet<int> coverEnds;                        // rows after which an accepted merge no longer covers
        QHash<qint64, std::pair<int, int>> anchors; // row * columns + col -> spans
        qsizetype nextMerge = 0;
        // A row that stores nothing of its own: what it writes follows from
        // the merges over it and its validations alone.
        const auto emptyRow = [&](int r) {
            if (commentRows.contains(r))
                return false;
            if (nextMerge < plan.merges.size() && plan.merges[nextMerge].startRow == r)
                return false;
            for (const Cell& cell : sheet.storedRow(r))
                if (!isBlank(cell) || styleIndex(cell.formatPointer()) != 0)
                    return false;
            return true;
        };
        const auto plainRow = [&](int r) { return r > lastCovered && emptyRow(r); };
        // Rows are asked in order: the rules are indexed by row once.
        OdsValidations::RowIndex rowRules(plan.validations);
        const auto rowValidations = [&](const SheetPlan& p, int row) {
            return RowValidations{rowRules.at(row), m_validationBase, &p};
        };
        for (int r = 0; r < plan.rows;) {
            const RowValidations validations = rowValidations(plan, r);
            if (plainRow(r)) {
                int next = r + 1;
                while (next < plan.rows && plainRow(next) && rowValidations(plan, next) == validations &&
                       rowLook(sheet, next) == rowLook(sheet, r))
                    ++next;
                out += "<table:table-row";
                appendRowLook(out, sheet, r);
                appendRepeat(out, "table:number-rows-repeated", next - r);
                out += '>';
                for (int c = 0; c < plan.columns;) {
                    const QString validation = validations.nameAt(c);
                    int end = c + 1;
                    while (end < plan.columns && validations.nameAt(end) == validation)
                        ++end;
                    out += "<table:table-cell";
                    appendRepeat(out, "table:number-columns-repeated", end - c);
                    if (!validation.isEmpty())
                        appendAttribute(out, "table:content-validation-name", validation);
                    out += "/>";
                    c = end;
                }
                out += "</table:table-row>";
                r = next;
                flushFull(out);
                continue;
            }
            // Empty rows under the same merges are one row written with a
            // repeat count, so a merge costs what its rows store, not its area.
            int repeatRows = 1;
            if (emptyRow(r)) {
                while (r + repeatRows < plan.rows && !coverEnds.contains(r + repeatRows - 1) &&
                       emptyRow(r + repeatRows) && rowValidations(plan, r + repeatRows) == validations &&
                       rowLook(sheet, r + repeatRows) == rowLook(sheet, r))
                    ++repeatRows;
            }
            while (nextMerge < plan.merges.size() && plan.merges[nextMerge].startRow == r) {
                const MergedRegion& m = plan.merges[nextMerge++];
                bool free = true;
                for (int c = m.startCol; c <= m.endCol && free; ++c)
                    free = coveredUntil[c] < r;
                if (!free)
                    continue;
                for (int c = m.startCol; c <= m.endCol; ++c)
                    coveredUntil[c] = m.endRow;
                lastCovered = std::max(lastCovered, m.endRow);
                coverEnds.insert(m.endRow);
                anchors.insert(qint64(r) * plan.columns + m.startCol,
                               {m.endCol - m.startCol + 1, m.endRow - m.startRow + 1});
            }
            out += "<table:table-row";
            appendRowLook(out, sheet, r);
            appendRepeat(out, "table:number-rows-repeated", repeatRows);
            out += '>';
            for (int c = 0; c < plan.columns;) {
                const qint64 key = qint64(r) * plan.columns + c;
                const auto anchor = anchors.constFind(key);
                const bool isAnchor = anchor != anchors.constEnd();
                const bool covered = !isAnchor && coveredUntil[c] >= r;
                const auto comment = plan.comments.constFind(key);
                const Cell& cell = sheet.cellAt(r, c);
                int repeat = 1;
                const QString validation = validations.nameAt(c);
                if (!isAnchor && !covered && comment == plan.comments.constEnd() && isBlank(cell)) {
                    const auto sameBlank = [&](int k) {
                        const qint64 at = qint64(r) * plan.columns + k;
                        const Cell& other = sheet.cellAt(r, k);
                        return coveredUntil[k] < r && !anchors.contains(at) && !plan.comments.contains(at) &&
                               isBlank(other) && other.formatPointer() == cell.formatPointer() &&
                               validations.nameAt(k) == validation;
                    };
                    while (c + repeat < plan.columns && sameBlank(c + repeat))
                        ++repeat;
                } else if (covered && comment == plan.comments.constEnd() && isBlank(cell)) {
                    // Covered cells in runs, like blank ones.
                    const auto sameCovered = [&](int k) {
                        const qint64 at = qint64(r) * plan.columns + k;
                        const Cell& other = sheet.cellAt(r, k);
                        return coveredUntil[k] >= r && !anchors.contains(at) && !plan.comments.contains(at) &&
                               isBlank(other) && other.formatPointer() == cell.formatPointer() &&
                               validations.nameAt(k) == validation;
                    };
                    while (c + repeat < plan.columns && sameCovered(c + repeat))
                        ++repeat;
                }
                writeCell(out, cell, covered, isAnchor ? *anchor : std::pair<int, int>(1, 1),
                          comment != plan.comments.constEnd() ? &*comment : nullptr, repeat, spills.at(r, c),
                          validation, columnCellStyles[c] > 0);
                c += repeat;
            }
            out += "</table:table-row>";
            r += repeatRows;
            flushFull(out);
        }
        writeNamedExpressions(out, *m_names, name);
        out += "</table:table>";
    }

    // Hands the text written so far on once it fills a piece.
    void flushFull(QByteArray& out) const {
        if (out.size() >= kPieceSize) {
            (*m_flush)(out);
            out.reserve(kPieceSize + (kPieceSize >> 2));
        }
    }

    // A cell with nothing but (perhaps) its style.
    static bool isBlank(const Cell& cell) { return !cell.hasFormula() && cell.displayValue().isEmpty(); }

    // The style of the column's width: its own, or the sheet's default for
    // a column without one or of no width (which is hidden instead).
    int columnStyle(const Sheet& sheet, int c) const {
        const auto it = sheet.columnWidths.constFind(c);
        std::optional<QByteArray> width;
        if (it != sheet.columnWidths.constEnd())
            width = widthText(*it);
        if (!width)
            width = widthText(SheetGeometry::defaultColumnCharacters(sheet));
        return width ? m_columnStyleIndex.value(*width) : 0;
    }

    static bool columnHidden(const Sheet& sheet, int c) {
        const auto it = sheet.columnWidths.constFind(c);
        return sheet.hiddenColumns.contains(c) || (it != sheet.columnWidths.constEnd() && *it == 0);
    }

    // A row's style of its own height (0: none) and whether it is hidden.
    std::pair<int, bool> rowLook(const Sheet& sheet, int r) const {
        const auto it = sheet.rowHeights.constFind(r);
        int style = 0;
        if (it != sheet.rowHeights.constEnd())
            if (const auto height = heightText(*it))
                style = m_rowStyleIndex.value(*height);
        return {style, sheet.hiddenRows.contains(r)};
    }

    void appendRowLook(QByteArray& out, const Sheet& sheet, int r) const {
        const auto [style, hidden] = rowLook(sheet, r);
        if (style > 0)
            out += R"( table:style-name="ro)" + QByteArray::number(style) + '"';
        if (hidden)
            out += R"( table:visibility="collapse")";
    }

    static void appendRepeat(QByteArray& out, const char* attribute, int count) {
        if (count <= 1)
            return;
        out += ' ';
        out += attribute;
        out += "=\"" + QByteArray::number(count) + '"';
    }

    void writeCell(QByteArray& out, const Cell& cell, bool covered, std::pair<int, int> spans,
                   const QString* comment, int repeat = 1, SpillAreas::Area spill = {},
                   const QString& validation = {}, bool styledColumn = false) {
        const char* element = covered ? "table:covered-table-cell" : "table:table-cell";
        out += '<';
        out += element;
        appendRepeat(out, "table:number-columns-repeated", repeat);
        if (!validation.isEmpty())
            appendAttribute(out, "table:content-validation-name", validation);
        if (const int style = styleIndex(cell.formatPointer()))
            out += R"( table:style-name=")" +
                   (validation.isEmpty() ? "ce" + QByteArray::number(style)
                                         : validatedStyleName(style, validation)) +
                   '"';
        else if (styledColumn && !isBlank(cell))
            out += R"( table:style-name="Default")"; // not its column's look
        if (spans.first > 1 || spans.second > 1) {
            out += R"( table:number-columns-spanned=")" + QByteArray::number(spans.first) +
                   R"(" table:number-rows-spanned=")" + QByteArray::number(spans.second) + '"';
        }
        // Each cell by its type: "00123" stays a string, booleans are
        // booleans; an error, which the format has no type for, is its
        // standard code as a string result or, without a formula, as a
        // formula of that code.
        const CellValue value = SavedValue::of(cell);
        QString shown = value.text();
        QString formula;
        if (cell.hasFormula()) {
            formula = cell.formula();
            if (formula.startsWith(u'='))
                formula.remove(0, 1);
            formula = OpenFormula::fromEngine(formula);
        }
        if (value.isError()) {
            shown = SavedValue::standardErrorCode(value.textValue());
            if (formula.isEmpty())
                formula = shown;
        }
        if (!formula.isEmpty())
            appendAttribute(out, "table:formula", QStringLiteral("of:=") + formula);
        // A spilling formula is the matrix formula of its whole result.
        if (cell.hasFormula() && (spill.spills() || cell.isArrayFormula()))
            out += R"( table:number-matrix-columns-spanned=")" + QByteArray::number(spill.columns) +
                   R"(" table:number-matrix-rows-spanned=")" + QByteArray::number(spill.rows) + '"';
        const bool hasText = !formula.isEmpty() || !shown.isEmpty();
        if (hasText) {
            if (value.isNumber()) {
                appendNumber(out, value, cell.format());
                const QString code = StyleKey::formatCode(cell.format());
                if (!code.isEmpty())
                    shown = CellTextFormatter::formatCellText(shown, cell.format().numberFormatId, code,
                                                              m_date1904);
            } else if (value.isBoolean()) {
                out += value.booleanValue() ? R"( office:value-type="boolean" office:boolean-value="true")"
                                            : R"( office:value-type="boolean" office:boolean-value="false")";
            } else {
                out += R"( office:value-type="string")";
            }
        }
        const bool hasComment = comment != nullptr;
        if (!hasText && !hasComment) {
            out += "/>";
            return;
        }
        out += '>';
        if (hasComment) {
            out += "<office:annotation>";
            appendParagraphs(out, *comment);
            out += "</office:annotation>";
        }
        if (hasText)
            appendParagraphs(out, shown);
        out += "</";
        out += element;
        out += '>';
    }

    // A number as its format shows it: a date or time as one, a percentage as
    // one, anything else as a float.
    void appendNumber(QByteArray& out, const CellValue& value, const CellFormat& format) const {
        const QString code = StyleKey::formatCode(format);
        const double n = value.numberValue();
        const OdsNumberStyle::Shows shows =
            code.isEmpty() ? OdsNumberStyle::Shows::Number : OdsNumberStyle::shows(code);
        if ((shows == OdsNumberStyle::Shows::Time || shows == OdsNumberStyle::Shows::Date) &&
            std::isfinite(n)) {
            const bool dateShown = shows == OdsNumberStyle::Shows::Date;
            if (!dateShown && n >= 0 && n < 1e7) {
                const qint64 totalSeconds = qint64(std::llround(n * 86400.0));
                appendAttribute(out, "office:value-type", QByteArray("time"));
                appendAttribute(out, "office:time-value",
                                QStringLiteral("PT%1H%2M%3S")
                                    .arg(totalSeconds / 3600)
                                    .arg(totalSeconds / 60 % 60, 2, 10, QChar(u'0'))
                                    .arg(totalSeconds % 60, 2, 10, QChar(u'0')));
                return;
            }
            if (dateShown && n >= 1 && n < double(SerialDate::kMaxSerial)) {
                const double day = std::floor(n);
                const SerialDate::Civil civil =
                    SerialDate::toCivil(qint64(day) + (m_date1904 ? SerialDate::k1904Shift : 0));
                if (civil.year >= 1 && civil.year <= 9999) {
                    QString iso = QStringLiteral("%1-%2-%3")
                                      .arg(civil.year, 4, 10, QChar(u'0'))
                                      .arg(civil.month, 2, 10, QChar(u'0'))
                                      .arg(civil.day, 2, 10, QChar(u'0'));
                    const qint64 seconds = qint64(std::llround((n - day) * 86400.0));
                    if (seconds > 0 && seconds < 86400)
                        iso += QStringLiteral("T%1:%2:%3")
                                   .arg(seconds / 3600, 2, 10, QChar(u'0'))
                                   .arg(seconds / 60 % 60, 2, 10, QChar(u'0'))
                                   .arg(seconds % 60, 2, 10, QChar(u'0'));
                    appendAttribute(out, "office:value-type", QByteArray("date"));
                    appendAttribute(out, "office:date-value", iso);
                    return;
                }
            }
        }
        out += shows == OdsNumberStyle::Shows::Percent ? R"( office:value-type="percentage")"
                                                       : R"( office:value-type="float")";
        appendAttribute(out, "office:value", value.text());
    }

    // Range names as named ranges, constant and expression names as named
    // expressions; each is based on its sheet's first cell (or the first table's).
    // The names of one sheet go inside its table (`table`, as written), the
    // workbook's after the tables.
    void writeNamedExpressions(QByteArray& out, const QList<NamedRange>& names,
                               const std::optional<QString>& table = std::nullopt) {
        if (names.isEmpty() || m_tableNames.isEmpty())
            return;
        const auto inScope = [&](const NamedRange& n) {
            const std::optional<QString> own = n.scope();
            if (!table) // a name of a sheet the workbook lacks goes with the workbook's
                return !own || !hasSheet(*own);
            return own && hasSheet(*own) && tableFor(own) == *table;
        };
        if (std::none_of(names.begin(), names.end(), inScope))
            return;
        out += "<table:named-expressions>";
        for (const NamedRange& n : names) {
            if (!inScope(n))
                continue;
            const QString sheet = tableFor(n.sheetName);
            const QString base = quotedTable(sheet) + QStringLiteral(".$A$1");
            if (n.formula) {
                out += "<table:named-expression";
                appendAttribute(out, "table:name", n.name);
                appendAttribute(out, "table:base-cell-address", base);
                appendAttribute(out, "table:expression",
                                QStringLiteral("of:=") + OpenFormula::fromEngine(*n.formula));
            } else {
                const auto cell = [](int col, int row) {
                    return QStringLiteral(".$") + LumeraDocument::columnLetter(col) + QStringLiteral("$") +
                           QString::number(row + 1);
                };
                out += "<table:named-range";
                appendAttribute(out, "table:name", n.name);
                appendAttribute(out, "table:base-cell-address", base);
                appendAttribute(out, "table:cell-range-address",
                                quotedTable(sheet) + cell(n.startCol, n.startRow) + u':' +
                                    cell(n.endCol, n.endRow));
            }
            out += "/>";
        }
        out += "</table:named-expressions>";
    }

    bool hasSheet(const QString& sheetName) const {
        return std::any_of(m_sheetNames.begin(), m_sheetNames.end(), [&](const QString& name) {
            return name.compare(sheetName, Qt::CaseInsensitive) == 0;
        });
    }

    // The written name of the table a model sheet name denotes (any case).
    QString tableFor(const std::optional<QString>& sheetName) const {
        if (sheetName) {
            for (qsizetype i = 0; i < m_sheetNames.size(); ++i) {
                if (m_sheetNames[i].compare(*sheetName, Qt::CaseInsensitive) == 0)
                    return m_tableNames[i];
            }
        }
        return m_tableNames.first();
    }

    static QString quotedTable(const QString& name) {
        QString quoted = name;
        quoted.replace(u'\'', QStringLiteral("''"));
        return QStringLiteral("$'") + quoted + u'\'';
    }

public:
    QStringList m_sheetNames;
    bool m_date1904 = false; // serials count from 1904

private:
    QStringList m_tableNames;
    const QList<NamedRange>* m_names = nullptr;

    int m_validationBase = 0;                    // validations of the sheets before the one written
    QSet<std::pair<int, int>> m_validatedStyles; // cell style, validation number
    QHash<const CellFormat*, int> m_formatIndex;
    QHash<StyleKey, int> m_keyIndex;
    QList<StyleKey> m_keys;
    static constexpr qsizetype kPieceSize = qsizetype(1) << 20;
    const OOXMLArchiveWriter::Flush* m_flush = nullptr;
    QList<std::pair<QString, QByteArray>> m_numberStyles; // code, element
    QHash<QString, QByteArray> m_numberStyleOf;           // code -> style name (empty: none)
    QHash<QByteArray, int> m_columnStyleIndex;
    QList<QByteArray> m_columnStyleWidths;
    QHash<QByteArray, int> m_rowStyleIndex;
    QList<QByteArray> m_rowStyleHeights;
};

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
    QStringList names;
    UniqueNameSet taken;
    for (const Sheet& sheet : sheets) {
        const QString name = sheet.name.isEmpty() ? QStringLiteral("Sheet") : sheet.name;
        names.append(taken.claim(name, [&](int n) { return name + u' ' + QString::number(n); }));
    }
    return names;
}

// View settings for frozen panes; none when no sheet has any.
std::optional<QByteArray> settingsXml(const QList<Sheet>& sheets, const QStringList& names) {
    QByteArray tables;
    const auto item = [&](const char* name, const char* type, int value) {
        tables += R"(<config:config-item config:name=")";
        tables += name;
        tables += R"(" config:type=")";
        tables += type;
        tables += R"(">)" + QByteArray::number(value) + "</config:config-item>";
    };
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const int rows = std::max(sheets[i].frozenRows, 0);
        const int cols = std::max(sheets[i].frozenColumns, 0);
        if (rows == 0 && cols == 0)
            continue;
        tables += "<config:config-item-map-entry";
        appendAttribute(tables, "config:name", names[i]);
        tables += '>';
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
    if (tables.isEmpty())
        return std::nullopt;
    return R"(<office:document-settings xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0")"
           R"( xmlns:config="urn:oasis:names:tc:opendocument:xmlns:config:1.0" office:version="1.2">)"
           R"(<office:settings><config:config-item-set config:name="ooo:view-settings">)"
           R"(<config:config-item-map-indexed config:name="Views"><config:config-item-map-entry>)"
           R"(<config:config-item config:name="ViewId" config:type="string">view1</config:config-item>)"
           R"(<config:config-item-map-named config:name="Tables">)" +
           tables +
           "</config:config-item-map-named></config:config-item-map-entry></config:config-item-map-indexed>"
           "</config:config-item-set></office:settings></office:document-settings>";
}

} // namespace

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
    const QStringList names = tableNames(sheets);
    const std::optional<QByteArray> settings = settingsXml(sheets, names);
    OOXMLArchiveWriter package;
    package.addPart(QStringLiteral("mimetype"),
                    QByteArrayLiteral("application/vnd.oasis.opendocument.spreadsheet"));
    QByteArray manifest(kManifest);
    if (settings)
        manifest.insert(
            manifest.lastIndexOf("</manifest:manifest>"),
            R"(<manifest:file-entry manifest:media-type="text/xml" manifest:full-path="settings.xml"/>)");
    package.addXMLPart(QStringLiteral("META-INF/manifest.xml"), manifest);
    package.addXMLPart(QStringLiteral("meta.xml"), metaXml());
    // The content first: the number styles it uses go to the styles part after it.
    ContentWriter content;
    package.addStreamedXMLPart(QStringLiteral("content.xml"), [&](const OOXMLArchiveWriter::Flush& flush) {
        if (document.isWorkbookProtected)
            content.spreadsheetAttributes = R"( table:structure-protected="true")" +
                                            OdsProtection::keyAttributes(document.workbookPassword);
        for (const Sheet& sheet : sheets)
            content.m_sheetNames.append(sheet.name);
        content.m_date1904 = document.date1904;
        content.write(sheets, names, document.namedRanges, flush);
    });
    package.addStreamedXMLPart(QStringLiteral("styles.xml"), [&](const OOXMLArchiveWriter::Flush& flush) {
        QByteArray styles = stylesXml(document, content.numberStyles());
        flush(styles);
    });
    if (settings)
        package.addXMLPart(QStringLiteral("settings.xml"), *settings);
    auto bytes = package.writeToData();
    if (!bytes)
        return FileError::writeFailed(bytes.error().description());
    const QByteArray& data = bytes.value();
    if (data.size() < 4)
        return FileError::writeFailed(QStringLiteral("ODS export produced empty data."));
    if (!data.startsWith("PK"))
        return FileError::writeFailed(
            QStringLiteral("ODS export produced invalid archive (missing ZIP signature)."));
    return bytes.take();
}

} // namespace OdsWriter
