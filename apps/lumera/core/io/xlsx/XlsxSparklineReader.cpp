/*
 * Builds sparkline records from the events of a worksheet's extension list. A group's start sets
 * up a template record, to which the series colour is added; each sparkline then collects its
 * range and cell as text, and its end parses both and appends a copy of the template. The template
 * lasts until the next group starts, so a colour must be read before the sparklines it applies to
 * end.
 */
#include "io/xlsx/XlsxSparklineReader.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxXml.h"

// A group's kind, colour, width and markers, shared by its sparklines.
void XlsxSparklineReader::startGroup(const XmlEventReader::Attributes& a) {
    // A fresh record keeps the previous group's colour out of a group that brings none.
    m_sparkline = Sparkline();
    const std::string_view type = a.valueOr("type", "line");
    m_sparkline.type = type == "column"    ? SparklineType::Bar
                       : type == "stacked" ? SparklineType::WinLoss
                                           : SparklineType::Line;
    m_sparkline.lineWidth = 0.75; // the format's default weight
    if (const auto weight = a.value("lineWeight"))
        if (const auto w = NumberText::parse(*weight); w && *w > 0 && *w <= 100)
            m_sparkline.lineWidth = *w;
    m_sparkline.showHighPoint = XlsxXml::isTrue(a.valueOr("high", "0"));
    m_sparkline.showLowPoint = XlsxXml::isTrue(a.valueOr("low", "0"));
    m_sparkline.showFirstPoint = XlsxXml::isTrue(a.valueOr("first", "0"));
    m_sparkline.showLastPoint = XlsxXml::isTrue(a.valueOr("last", "0"));
}

void XlsxSparklineReader::readColorSeries(const XmlEventReader::Attributes& a) {
    const QString rgb = XlsxXml::attributeText(a, "rgb");
    // ARGB as the format writes it; the model keeps RGB.
    if (const auto color = HexColor::normalized(rgb.size() == 8 ? rgb.mid(2) : rgb, HexColor::Accept::SixDigits))
        m_sparkline.colorHex = *color;
}

void XlsxSparklineReader::startSparkline() {
    m_range.clear();
    m_cell.clear();
}

void XlsxSparklineReader::rangeText(std::string_view t) {
    // Text can arrive in pieces, so it is appended. The size is tested before the append, so the
    // buffer can pass 4096 bytes by one piece.
    if (m_range.size() < 4096)
        m_range.append(t);
}

void XlsxSparklineReader::cellText(std::string_view t) {
    if (m_cell.size() < 4096)
        m_cell.append(t);
}

// One sparkline: its data range on this sheet (the sheet's name before
// "!" is not checked) and the cell it is drawn in.
void XlsxSparklineReader::endSparkline() {
    constexpr qsizetype kMaxSparklines = 100000;
    if (sparklines.size() >= kMaxSparklines)
        return;
    QString range = QString::fromUtf8(m_range).trimmed();
    // "Data!A1:A5" becomes "A1:A5". The last "!" is taken because a quoted sheet name may contain
    // one itself.
    if (const qsizetype bang = range.lastIndexOf(u'!'); bang >= 0)
        range = range.mid(bang + 1);
    const QStringList ends = range.split(u':');
    // A range without a colon, such as "B2", gives one part and is dropped.
    if (ends.size() != 2)
        return;
    const auto start = LumeraDocument::parseCellRef(ends[0]);
    const auto end = LumeraDocument::parseCellRef(ends[1]);
    const auto at = XlsxRange::firstArea(QString::fromUtf8(m_cell).trimmed());
    if (!start || !end || !at)
        return;
    Sparkline s = m_sparkline;
    // The template is shared by the group, so each copy takes an id of its own.
    s.id = freshRecordId();
    s.dataStartCol = start->col;
    s.dataStartRow = start->row;
    s.dataEndCol = end->col;
    s.dataEndRow = end->row;
    s.locationCol = at->first.col;
    s.locationRow = at->first.row;
    sparklines.append(s);
}
