#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <string_view>

// Reads the conditional-formatting elements of a worksheet into rules. The
// worksheet reader passes it the events from each "conditionalFormatting"
// start tag to its end tag; the rules come out in priority order with the
// looks their "dxfId" names. Rules of kinds the workbook cannot hold (a
// comparison with a formula, an expression rule) are skipped.
class XlsxConditionalFormatReader {
public:
    void startElement(std::string_view name, const XmlEventReader::Attributes& attributes);
    void endElement(std::string_view name);
    void text(std::string_view text);

    QList<ConditionalFormatRule> rules(const QList<ConditionalFormat>& differentialFormats) const;

private:
    struct Pending {
        ConditionalFormatRule rule;
        QString type, op, text;
        qint64 dxfId = -1;
        qint64 priority = 0;
        bool bottom = false;
        bool belowAverage = false;
        int rank = 10;
        QStringList formulas;
        QStringList colors;
        qsizetype order = 0;
    };
    void finishRule();

    std::optional<std::array<int, 4>> m_range;
    Pending m_rule;
    bool m_inRule = false;
    bool m_inFormula = false;
    QList<Pending> m_done;
};
