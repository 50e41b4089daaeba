#include "io/ods/OdsTableColumns.h"

#include "io/ods/OdsStyleReader.h"
#include "model/SheetGeometry.h"

#include <optional>

void OdsTableColumns::read(const OdsAttributes& a, const OdsStyleReader& styles) {
    const qint64 count = std::min(a.count("number-columns-repeated"), kMaxColumns - m_position);
    if (count <= 0)
        return;
    if (a.value("style-name"))
        if (const auto width = styles.columnWidth(a.text("style-name")))
            m_widths.append({m_position, count, *width});
    // Columns a filter or a collapsed group hides are hidden as much as those the author hid.
    const auto visibility = a.value("visibility");
    if (visibility == "collapse" || visibility == "filter" || m_collapsedGroups > 0)
        m_hidden.append({m_position, count});
    // Cells of the column without a style of their own take its default one.
    if (a.value("default-cell-style-name")) {
        const CellFormat* format = styles.cellFormat(a.text("default-cell-style-name"));
        if (format && format != CellFormat::defaultFormat())
            m_formats.append({m_position, count, format});
    }
    m_position += count;
}

namespace {

// Columns a table does not list: 2.258 cm, in characters `digit` pixels wide.
double unlistedWidth(double digit) {
    return SheetGeometry::charactersOfPixels(SheetGeometry::pixelsOfInches(2.258 / 2.54), digit);
}

} // namespace

void OdsTableColumns::applyTo(Sheet& sheet, double digit) const {
    // Columns that all have a width, to the end of the table's grid (other
    // programs write grids of 256, 1,024 or all 16,384 columns): the last
    // run's width is the sheet's, for the columns past it too.
    std::optional<double> sheetWidth;
    qint64 covered = 0;
    for (const Width& run : m_widths)
        covered = run.start == covered ? run.start + run.count : -1;
    if (!m_widths.isEmpty() && covered == m_position &&
        (m_position >= kMaxColumns || m_position == 1024 || m_position == 256)) {
        sheetWidth = m_widths.last().width;
        sheet.defaultColumnWidth = sheetWidth;
    } else {
        // Columns the table leaves out are of the format's usual width
        // (2.258 cm), as the files' main writer shows them.
        sheet.defaultColumnWidth = unlistedWidth(digit);
    }
    for (const Width& run : m_widths)
        if (run.width != sheetWidth)
            sheet.columnWidths.assign(int(run.start), int(run.start + run.count - 1), run.width);
    for (const Format& run : m_formats)
        sheet.columnFormats.assign(int(run.start), int(run.start + run.count - 1), run.format);
    for (const Hidden& run : m_hidden)
        sheet.hiddenColumns.assign(int(run.start), int(run.start + run.count - 1), true);
}
