#pragma once

#include "formatkit/XmlEventReader.h"
#include "io/xlsx/XlsxColumnReader.h"
#include "io/xlsx/XlsxConditionalFormatReader.h"
#include "io/xlsx/XlsxProtection.h"
#include "io/xlsx/XlsxSparklineReader.h"
#include "io/xlsx/XlsxValidationReader.h"
#include "model/SheetRecords.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

class Sheet;
class XlsxStyles;

// Reads what a worksheet holds besides its rows of cells: its tab colour,
// frozen panes, default sizes and columns, merges, validations, conditional
// formats, sparklines, scenarios and protection. The sheet handler passes it
// the events of every element of the worksheet outside sheetData.
class XlsxSheetRecords {
public:
    // Charges characters of text to the import; the failure once past its limit.
    using ChargeText = std::function<std::optional<QString>(qint64 text, const QString& failure)>;

    XlsxSheetRecords(const XlsxStyles& styles, ChargeText chargeText);

    // The failure that ends the read, when the element brings one.
    std::optional<QString> startElement(std::string_view qname, const XmlEventReader::Attributes& a);
    void endElement(std::string_view qname);
    // The failure that ends the read, when the text brings one.
    std::optional<QString> text(std::string_view t);

    QList<Scenario> scenarios; // the sheet's own, in file order
    // Conditions of the auto filter of kinds a sheet's filter cannot hold (a
    // top ten, a custom or dynamic condition, colours, icons, date groups):
    // their columns are read unfiltered, the rows they hid stay hidden.
    qint64 filterConditionsNotKept = 0;

    // Everything read, into a sheet already of its size.
    void fill(Sheet& sheet) const;

    // See XlsxColumnReader::shownRowHeight.
    std::optional<double> shownRowHeight() const { return m_columns.shownRowHeight(); }

private:
    enum class Node : quint8 {
        Other,
        SheetPr,
        SheetViews,
        SheetView,
        Cols,
        MergeCells,
        Validations,
        Validation,
        ValidationFormula,
        ConditionalFormatting, // the element and everything inside it
        ExtLst,
        Ext,
        SparklineGroups,
        SparklineGroup,
        Sparklines,
        Sparkline,
        SparklineRange,
        SparklineCell,
        Scenarios,
        Scenario,
        AutoFilter,
        FilterColumn,
        FilterValues,
    };

    std::optional<QString> startScenarioElement(Node parent, std::string_view name,
                                                const XmlEventReader::Attributes& a, Node& node);
    void readPane(const XmlEventReader::Attributes& a);
    void readMerge(const XmlEventReader::Attributes& a);
    std::optional<QString> startFilterElement(Node parent, std::string_view name,
                                              const XmlEventReader::Attributes& a, Node& node);
    void endFilterColumn();

    const XlsxStyles& m_styles;
    ChargeText m_chargeText;
    std::vector<Node> m_stack; // below the worksheet element

    int m_frozenRows = 0;
    int m_frozenColumns = 0;
    std::optional<QString> m_tabColor;
    XlsxProtection::SheetProtection m_protection;
    QList<MergedRegion> m_merges;
    std::optional<AutoFilter> m_autoFilter;
    int m_filterColumn = -1; // the sheet's column of the filterColumn being read; -1: none
    bool m_filterColumnKept = true;
    XlsxColumnReader m_columns;
    XlsxValidationReader m_validations;
    XlsxConditionalFormatReader m_conditionalFormats;
    XlsxSparklineReader m_sparklines;
};
