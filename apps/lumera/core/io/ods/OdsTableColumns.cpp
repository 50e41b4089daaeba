#include "io/ods/OdsTableColumns.h"

#include "io/ods/OdsStyleReader.h"

void OdsTableColumns::read(const OdsAttributes& a, const OdsStyleReader& styles) {
    const qint64 count = std::min(a.count("number-columns-repeated"), kMaxColumns - m_position);
    if (count <= 0)
        return;
    if (a.value("style-name"))
        if (const auto width = styles.columnWidth(a.text("style-name")))
            m_widths.append({m_position, count, *width});
    if (const auto visibility = a.value("visibility"); visibility == "collapse" || visibility == "filter")
        m_hidden.append({m_position, count});
    // Cells of the column without a style of their own take its default one.
    if (a.value("default-cell-style-name")) {
        const CellFormat* format = styles.cellFormat(a.text("default-cell-style-name"));
        if (format && format != CellFormat::defaultFormat())
            m_formats.append({m_position, count, format});
    }
    m_position += count;
}

void OdsTableColumns::applyTo(Sheet& sheet, qint64 columns) const {
    for (const Width& run : m_widths)
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.columnWidths.insert(int(c), run.width);
    for (const Format& run : m_formats)
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.columnFormats.insert(int(c), *run.format);
    for (const Hidden& run : m_hidden)
        for (qint64 c = run.start; c < std::min(run.start + run.count, columns); ++c)
            sheet.hiddenColumns.insert(int(c));
}
