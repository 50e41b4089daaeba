#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/SheetRecords.h"

#include <QList>
#include <string>
#include <string_view>

// Reads the sparkline groups of a worksheet's extension list: each group's
// kind, colour, weight and markers, shared by its sparklines, and each
// sparkline's data range and cell. A sparkline that does not read, or one
// past the cap, is left out.
class XlsxSparklineReader {
public:
    void startGroup(const XmlEventReader::Attributes& a);
    void readColorSeries(const XmlEventReader::Attributes& a);
    void startSparkline();
    void rangeText(std::string_view t);
    void cellText(std::string_view t);
    void endSparkline();

    QList<Sparkline> sparklines;

private:
    Sparkline m_sparkline;
    std::string m_range;
    std::string m_cell;
};
