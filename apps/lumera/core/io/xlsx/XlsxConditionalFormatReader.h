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
// looks their "dxfId" names. A comparison's bound may be a formula that
// reads no cell relative to the cell compared ("$E$1", "5+3"); a rule of a
// kind not evaluated here (an expression rule, a bound relative to each
// cell) is kept as the file wrote it (ConditionalRuleType::Kind::Kept).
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
        bool unmodelled = false; // a top ten of percents, an average of deviations
        int rank = 10;
        QStringList formulas;
        QStringList colors;
        qsizetype order = 0;
    };
    void finishRule();
    // The rule as the file wrote it, for a kind kept without evaluation.
    void keepAsWritten(Pending& p) const;

    QList<RuleRange> m_ranges; // of the conditionalFormatting element read, in its order
    Pending m_rule;
    bool m_inRule = false;
    bool m_inFormula = false;
    // The rule's element as read so far, in this format's own words (local
    // names, no extension lists), without its priority and format index.
    QString m_element;
    int m_skipDepth = 0; // inside an extension list, which is not kept
    QList<Pending> m_done;
};
