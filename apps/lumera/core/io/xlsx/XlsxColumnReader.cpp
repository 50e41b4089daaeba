#include "io/xlsx/XlsxColumnReader.h"

#include "formatkit/NumberText.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxXml.h"
#include "model/Sheet.h"
#include "model/SheetGeometry.h"

#include <cmath>

XlsxColumnReader::XlsxColumnReader(const XlsxStyles& styles)
    : m_styles(styles),
      m_digit(SheetGeometry::pixelsPerCharacter(styles.defaultFontName(), styles.defaultFontSize())),
      m_defaultWidth(SheetGeometry::charactersOfBaseWidth(m_digit)) {}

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
            m_digit, size("baseColWidth").value_or(SheetGeometry::kBaseColumnCharacters));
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
    SizeRun run{int(*min - 1), int(last - 1), NAN, XlsxXml::isTrue(a.valueOr("hidden", ""))};
    // A width is the column's whenever given, as many writers leave out
    // customWidth; but a run without the mark at the sheet's own default
    // width (as written for other programs' sake) is of default columns.
    const auto width = NumberText::parse(a.valueOr("width", ""));
    if (width && (XlsxXml::isTrue(a.valueOr("customWidth", "")) || *width != m_defaultWidth))
        run.width = *width;
    if (run.hidden || !std::isnan(run.width))
        m_sizeRuns.push_back(run);
}

namespace {

// Columns not yet given a value, as a chain of the next such column from
// each: a run takes the columns still free in it and skips those taken,
// each column taken once.
class FreeColumns {
public:
    FreeColumns() : m_next(size_t(kMaxColumns) + 1) {
        for (size_t c = 0; c < m_next.size(); ++c)
            m_next[c] = int(c);
    }
    // Calls `take` for each free column of first..last, which is then taken.
    template <typename Take> void takeFree(int first, int last, Take take) {
        for (int c = find(first); c <= last; c = find(c + 1)) {
            take(c);
            m_next[size_t(c)] = c + 1;
        }
    }

private:
    int find(int c) {
        int root = c;
        while (m_next[size_t(root)] != root)
            root = m_next[size_t(root)];
        while (m_next[size_t(c)] != root) {
            const int up = m_next[size_t(c)];
            m_next[size_t(c)] = root;
            c = up;
        }
        return root;
    }
    std::vector<int> m_next; // kMaxColumns stands free for ever, past the last column
};

} // namespace

std::vector<double> XlsxColumnReader::resolvedWidths() const {
    std::vector<double> widths(size_t(kMaxColumns), NAN);
    FreeColumns free;
    // The later run wins: runs are taken from the last.
    for (auto it = m_sizeRuns.rbegin(); it != m_sizeRuns.rend(); ++it)
        if (!std::isnan(it->width))
            free.takeFree(it->first, it->last, [&](int c) { widths[size_t(c)] = it->width; });
    return widths;
}

std::vector<bool> XlsxColumnReader::resolvedHidden() const {
    std::vector<bool> hidden(size_t(kMaxColumns), false);
    FreeColumns free;
    for (const SizeRun& run : m_sizeRuns)
        if (run.hidden)
            free.takeFree(run.first, run.last, [&](int c) { hidden[size_t(c)] = true; });
    return hidden;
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
    const std::vector<double> widths = resolvedWidths();
    ColumnRuns<double> out;
    for (int c = 0; c < int(widths.size()); ++c)
        if (!std::isnan(widths[size_t(c)]))
            out.insert(c, widths[size_t(c)]);
    return out;
}

void XlsxColumnReader::fill(Sheet& sheet) const {
    sheet.columnWidths = columnWidths();
    // A column style holds to the run's end, past the columns cells use.
    for (const ColumnStyle& run : m_styleRuns)
        sheet.columnFormats.assign(run.first, run.end - 1, run.format);
    sheet.defaultColumnWidth = m_defaultWidth;
    sheet.defaultRowHeight = m_rowsHidden ? std::optional<double>(0) : m_defaultHeight;
    sheet.hiddenColumns.clear();
    const std::vector<bool> hidden = resolvedHidden();
    for (int c = 0; c < kMaxColumns; ++c)
        if (hidden[size_t(c)])
            sheet.hiddenColumns.insert(c);
}
