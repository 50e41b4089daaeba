#include "io/xlsx/XlsxColumnReader.h"

#include "formatkit/NumberText.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxXml.h"
#include "model/Sheet.h"
#include "model/SheetGeometry.h"

#include <cmath>

XlsxColumnReader::XlsxColumnReader(const XlsxStyles& styles)
    : m_styles(styles), m_defaultWidth(SheetGeometry::charactersOfBaseWidth()), m_hidden(kMaxColumns, false),
      m_widths(kMaxColumns, NAN) {}

// The sizes of columns and rows without their own: a default width in
// characters, or else one from the base width; and a default height in points.
void XlsxColumnReader::readFormat(const XmlEventReader::Attributes& a) {
    const auto size = [&](const char* name) -> std::optional<double> {
        const auto value = a.value(name);
        if (!value)
            return std::nullopt;
        const auto number = NumberText::parse(*value);
        return number && std::isfinite(*number) && *number >= 0 && *number <= 1e4 ? number : std::nullopt;
    };
    m_defaultWidth = size("defaultColWidth");
    if (!m_defaultWidth)
        m_defaultWidth = SheetGeometry::charactersOfBaseWidth(
            size("baseColWidth").value_or(SheetGeometry::kBaseColumnCharacters));
    m_defaultHeight = size("defaultRowHeight");
    m_rowsHidden = XlsxXml::isTrue(a.valueOr("zeroHeight", "0"));
}

std::optional<double> XlsxColumnReader::shownRowHeight() const {
    if (!m_rowsHidden)
        return std::nullopt;
    return m_defaultHeight && *m_defaultHeight > 0 ? *m_defaultHeight : XlsxXml::kShownRowHeight;
}

void XlsxColumnReader::readColumn(const XmlEventReader::Attributes& a) {
    readColumnStyle(a);
    const auto min = XlsxXml::wholeNumber(a.valueOr("min", ""));
    const auto max = XlsxXml::wholeNumber(a.valueOr("max", ""));
    if (!min || !max || *max < *min || *min < 1 || *min > kMaxColumns)
        return;
    const qint64 last = qMin<qint64>(*max, kMaxColumns);
    if (XlsxXml::isTrue(a.valueOr("hidden", "")))
        for (qint64 c = *min; c <= last; ++c)
            m_hidden[size_t(c - 1)] = true;
    // A width is the column's whenever given, as many writers leave out
    // customWidth; but a run without the mark at the sheet's own default
    // width (as written for other programs' sake) is of default columns.
    const auto width = NumberText::parse(a.valueOr("width", ""));
    if (!width || (!XlsxXml::isTrue(a.valueOr("customWidth", "")) && *width == m_defaultWidth))
        return;
    for (qint64 c = *min; c <= last; ++c)
        m_widths[size_t(c - 1)] = *width;
}

// A column's style: the look of its cells that hold none of their own.
void XlsxColumnReader::readColumnStyle(const XmlEventReader::Attributes& a) {
    const auto style = XlsxXml::wholeNumber(a.valueOr("style", ""));
    const auto min = XlsxXml::wholeNumber(a.valueOr("min", ""));
    const auto max = XlsxXml::wholeNumber(a.valueOr("max", ""));
    if (!style || !min || !max || *max < *min || *min < 1 || *min > kMaxColumns)
        return;
    const CellFormat* format = m_styles.format(*style);
    if (format != CellFormat::defaultFormat())
        m_styleRuns.append({int(*min - 1), int(qMin<qint64>(*max, kMaxColumns)), format});
}

ColumnRuns<double> XlsxColumnReader::columnWidths() const {
    ColumnRuns<double> out;
    for (int c = 0; c < int(m_widths.size()); ++c)
        if (!std::isnan(m_widths[size_t(c)]))
            out.insert(c, m_widths[size_t(c)]);
    return out;
}

void XlsxColumnReader::fill(Sheet& sheet) const {
    sheet.columnWidths = columnWidths();
    // A column style holds to the run's end, past the columns cells use.
    for (const ColumnStyle& run : m_styleRuns)
        sheet.columnFormats.assign(run.first, run.end - 1, *run.format);
    sheet.defaultColumnWidth = m_defaultWidth;
    sheet.defaultRowHeight = m_rowsHidden ? std::optional<double>(0) : m_defaultHeight;
    sheet.hiddenColumns.clear();
    for (int c = 0; c < kMaxColumns; ++c)
        if (m_hidden[size_t(c)])
            sheet.hiddenColumns.insert(c);
}
