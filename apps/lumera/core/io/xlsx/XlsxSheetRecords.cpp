/*
 * Gathers what a worksheet holds besides its cells, such as merges, validations, filters,
 * scenarios and sparklines, from a stream of XML events, and fill() copies most of it into a Sheet
 * at the end. A stack holds one node for each open element, and the node on top decides what a
 * child element or a run of text means. Elements that mean nothing here are pushed as Other, which
 * keeps starts and ends paired. Much of the text is charged through a callback before it is
 * stored, and a refusal travels back to the caller as the failure message. Scenarios and the count
 * of dropped filter conditions are not copied by fill() and have to be taken separately.
 */
#include "io/xlsx/XlsxSheetRecords.h"

#include "formatkit/HexColor.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxXml.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxSharedStringsReader.h"
#include "model/Sheet.h"
#include "model/TextUnits.h"

#include <algorithm>

namespace {

using XlsxXml::localName;

// What a hostile file may make of a sheet's scenarios.
constexpr qsizetype kMaxScenarios = 4096;
constexpr qsizetype kMaxScenarioCells = 32768;

// What a hostile file may make of an auto filter's values.
constexpr qsizetype kMaxFilterValues = 65536;

QString tooMuchInScenarios() {
    return QStringLiteral("The file's scenarios hold more cells and values than a workbook can open.");
}

// Only an rgb attribute gives a colour; one named in another way, such as by a theme index, reads
// as none.
std::optional<QString> readColor(const XmlEventReader::Attributes& a) {
    const auto rgb = a.value("rgb");
    if (!rgb)
        return std::nullopt;
    return HexColor::normalized(XlsxXml::text(*rgb), HexColor::Accept::SixOrEightAlpha);
}

} // namespace

XlsxSheetRecords::XlsxSheetRecords(const XlsxStyles& styles, ChargeText chargeText)
    : m_styles(styles), m_chargeText(std::move(chargeText)), m_columns(styles) {}

// An empty stack means the element sits directly below the worksheet, so the worksheet element
// itself must not be passed in. The node is pushed even when a failure is returned, and each call
// therefore needs its own endElement().
std::optional<QString> XlsxSheetRecords::startElement(std::string_view qname, const XmlEventReader::Attributes& a) {
    const std::string_view name = localName(qname);
    Node node = Node::Other;
    std::optional<QString> failure;
    if (m_stack.empty()) {
        // A child of the worksheet.
        if (name == "sheetPr")
            node = Node::SheetPr;
        else if (name == "sheetViews")
            node = Node::SheetViews;
        else if (name == "cols")
            node = Node::Cols;
        else if (name == "mergeCells")
            node = Node::MergeCells;
        else if (name == "dataValidations")
            node = Node::Validations;
        else if (name == "conditionalFormatting")
            node = Node::ConditionalFormatting;
        else if (name == "extLst")
            node = Node::ExtLst;
        else if (name == "scenarios")
            node = Node::Scenarios;
        else if (name == "sheetProtection")
            m_protection = XlsxProtection::readSheet(a);
        else if (name == "sheetFormatPr")
            m_columns.readFormat(a);
        else if (name == "autoFilter")
            failure = startFilterElement(Node::Other, name, a, node);
    } else {
        // Known names count only under the right parent: a "col" outside "cols", or anything below
        // an Other node, falls through and becomes Other itself.
        switch (const Node parent = m_stack.back()) {
        case Node::AutoFilter:
        case Node::FilterColumn:
        case Node::FilterValues:
            failure = startFilterElement(parent, name, a, node);
            break;
        case Node::Scenarios:
        case Node::Scenario:
            failure = startScenarioElement(parent, name, a, node);
            break;
        case Node::ExtLst:
            if (name == "ext")
                node = Node::Ext;
            break;
        case Node::Ext:
            if (name == "sparklineGroups")
                node = Node::SparklineGroups;
            break;
        case Node::SparklineGroups:
            if (name == "sparklineGroup") {
                node = Node::SparklineGroup;
                m_sparklines.startGroup(a);
            }
            break;
        case Node::SparklineGroup:
            if (name == "sparklines")
                node = Node::Sparklines;
            else if (name == "colorSeries")
                m_sparklines.readColorSeries(a);
            break;
        case Node::Sparklines:
            if (name == "sparkline") {
                node = Node::Sparkline;
                m_sparklines.startSparkline();
            }
            break;
        case Node::Sparkline:
            if (name == "f")
                node = Node::SparklineRange;
            else if (name == "sqref")
                node = Node::SparklineCell;
            break;
        case Node::SheetPr:
            if (name == "tabColor")
                m_tabColor = readColor(a);
            break;
        case Node::SheetViews:
            if (name == "sheetView")
                node = Node::SheetView;
            break;
        case Node::SheetView:
            if (name == "pane")
                readPane(a);
            break;
        case Node::Cols:
            if (name == "col")
                m_columns.readColumn(a);
            break;
        case Node::MergeCells:
            if (name == "mergeCell")
                readMerge(a);
            break;
        case Node::Validations:
            if (name == "dataValidation") {
                node = Node::Validation;
                // Its titles and messages are texts the file holds.
                qint64 text = 0;
                for (const char* field : {"promptTitle", "prompt", "errorTitle", "error"})
                    text += qint64(a.valueOr(field, "").size());
                // The charge comes before the rule is stored, so a refused rule leaves nothing
                // behind. This break leaves the switch, and the failure is returned after the
                // push.
                if ((failure = m_chargeText(text, {})))
                    break;
                m_validations.start(a);
            }
            break;
        case Node::Validation:
            if (name == "formula1" || name == "formula2") {
                node = Node::ValidationFormula;
                m_validations.startFormula(name == "formula2");
            }
            break;
        // Every descendant gets the same node, whatever its name, so the whole subtree reaches
        // m_conditionalFormats, which sorts out the structure itself.
        case Node::ConditionalFormatting:
            node = Node::ConditionalFormatting;
            break;
        default:
            break;
        }
    }
    if (node == Node::ConditionalFormatting)
        m_conditionalFormats.startElement(qname, a);
    m_stack.push_back(node);
    return failure;
}

// The popped node, not the name, tells which collector has to close its item. The stack must not
// be empty here.
void XlsxSheetRecords::endElement(std::string_view qname) {
    const Node node = m_stack.back();
    m_stack.pop_back();
    if (node == Node::ConditionalFormatting)
        m_conditionalFormats.endElement(qname);
    else if (node == Node::Validation)
        m_validations.end();
    else if (node == Node::Sparkline)
        m_sparklines.endSparkline();
    else if (node == Node::FilterColumn)
        endFilterColumn();
}

// Text directly below the worksheet, or inside an element that keeps none, is dropped without a
// charge.
std::optional<QString> XlsxSheetRecords::text(std::string_view t) {
    if (m_stack.empty())
        return std::nullopt;
    switch (m_stack.back()) {
    // For "a,b,c" the charge is 5 bytes plus twice kCharactersPerItem. Text that arrives over
    // several calls is charged call by call and adds up to the same total.
    case Node::ValidationFormula:
        // A rule's bounds and list items are texts the file holds, as a
        // cell's; each item (after a comma) is a string of its own.
        if (auto failure = m_chargeText(qint64(t.size()) + qint64(std::count(t.begin(), t.end(), ',')) *
                                                               XlsxSharedStringsReader::kCharactersPerItem,
                                        {}))
            return failure;
        m_validations.text(t);
        break;
    case Node::SparklineRange:
        m_sparklines.rangeText(t);
        break;
    case Node::SparklineCell:
        m_sparklines.cellText(t);
        break;
    case Node::ConditionalFormatting:
        m_conditionalFormats.text(t);
        break;
    default:
        break;
    }
    return std::nullopt;
}

// A scenario past the limit is skipped without a failure: its node stays Other, so its cells are
// never looked at. The Scenario node is set only after the append, which is why scenarios.back()
// below exists and is the scenario being read.
std::optional<QString> XlsxSheetRecords::startScenarioElement(Node parent, std::string_view name,
                                                              const XmlEventReader::Attributes& a, Node& node) {
    if (parent == Node::Scenarios) {
        if (name != "scenario" || scenarios.size() >= kMaxScenarios)
            return std::nullopt;
        Scenario scenario;
        scenario.name = XlsxXml::attributeText(a, "name");
        scenario.comment = XlsxXml::attributeText(a, "comment");
        if (auto failure = m_chargeText(XlsxImportBudget::kScenarioCellWeight + scenario.name.size() +
                                            scenario.comment.size(),
                                        tooMuchInScenarios()))
            return failure;
        scenarios.append(scenario);
        node = Node::Scenario;
        return std::nullopt;
    }
    if (name != "inputCells" || scenarios.back().changingCells.size() >= kMaxScenarioCells)
        return std::nullopt;
    const std::optional<CellPosition> at = LumeraDocument::parseCellRef(XlsxXml::attributeText(a, "r"));
    if (!at)
        return std::nullopt;
    const QString value = XlsxXml::attributeText(a, "val");
    // The fixed weight makes a cell with an empty value cost something too.
    if (auto failure = m_chargeText(XlsxImportBudget::kScenarioCellWeight + value.size(), tooMuchInScenarios()))
        return failure;
    // The key is a label rebuilt from the parsed position, not the reference as the file spells
    // it.
    scenarios.back().changingCells.insert(LumeraDocument::cellLabel(at->col, at->row), value);
    return std::nullopt;
}

// autoFilter := filterColumn* ; filterColumn := filters (filter* dateGroupItem*) | a condition of another kind
std::optional<QString> XlsxSheetRecords::startFilterElement(Node parent, std::string_view name,
                                                            const XmlEventReader::Attributes& a, Node& node) {
    // Here Other stands for the worksheet itself: startElement() passes it for an autoFilter found
    // at the top level. Without a readable area the node stays Other and the filter's children are
    // ignored.
    if (parent == Node::Other) {
        const auto area = XlsxRange::firstArea(XlsxXml::attributeText(a, "ref"));
        if (!area)
            return std::nullopt;
        const XlsxRange r = XlsxRange::of(area->first.col, area->first.row, area->second.col, area->second.row);
        // A later autoFilter replaces an earlier one together with its choices.
        m_autoFilter = AutoFilter{FilterRange{r.startRow, r.endRow, r.startCol, r.endCol}, {}, {}};
        node = Node::AutoFilter;
    } else if (parent == Node::AutoFilter) {
        if (name != "filterColumn")
            return std::nullopt;
        const std::optional<qint64> id = XlsxXml::wholeNumber(a.valueOr("colId", ""));
        const FilterRange& range = m_autoFilter->range;
        // colId counts from the filter's left edge. With left 2 and right 5, colId 1 gives column
        // 3, while colId 4 lies outside and gives -1, which makes the column's contents be
        // skipped.
        m_filterColumn = id && *id >= 0 && *id <= range.right - range.left ? range.left + int(*id) : -1;
        m_filterColumnKept = true;
        node = Node::FilterColumn;
    } else if (m_filterColumn < 0) {
        return std::nullopt;
    } else if (parent == Node::FilterColumn) {
        if (name != "filters") {
            // Only noted here; endFilterColumn() acts on it, because values of the same column may
            // come before or after this condition.
            m_filterColumnKept = false;
            return std::nullopt;
        }
        // Looking the column up creates its entry, so a "filters" element with no values still
        // leaves an empty set for the column. The empty string added below stands for blank cells.
        QSet<QString>& shown = m_autoFilter->choices[m_filterColumn];
        if (XlsxXml::isTrue(a.valueOr("blank", "")))
            shown.insert(QString());
        node = Node::FilterValues;
    } else if (name == "dateGroupItem") {
        // A date group cannot be held as a plain value, so one of them gives up the whole column,
        // even if ordinary values stand beside it.
        m_filterColumnKept = false;
    } else if (name == "filter") {
        QSet<QString>& shown = m_autoFilter->choices[m_filterColumn];
        if (shown.size() >= kMaxFilterValues)
            return std::nullopt;
        const QString value = XlsxXml::attributeText(a, "val");
        // The extra unit makes an empty value cost something, and a repeated value is charged
        // again although the set keeps it once.
        if (auto failure = m_chargeText(
                value.size() + 1, QStringLiteral("The file's auto filter holds more values than a workbook can open.")))
            return failure;
        // Normalised so that an accented letter and its decomposed form count as one value.
        shown.insert(TextUnits::nfc(value));
    }
    return std::nullopt;
}

// A column whose condition is not all a list of values is read unfiltered.
void XlsxSheetRecords::endFilterColumn() {
    // A column holding the value "a" and a date group loses its "a" here and adds one to the
    // count. A column whose colId was out of range has nothing to remove and is not counted.
    if (m_filterColumn >= 0 && !m_filterColumnKept) {
        m_autoFilter->choices.remove(m_filterColumn);
        ++filterConditionsNotKept;
    }
    m_filterColumn = -1;
}

// Only a frozen pane freezes rows and columns; a plain split pane (whose
// sizes are in twentieths of a point) does not.
void XlsxSheetRecords::readPane(const XmlEventReader::Attributes& a) {
    const std::string_view state = a.valueOr("state", "");
    // Cleared first, so when a sheet has several panes the last one read decides, even if it is
    // not frozen.
    m_frozenRows = 0;
    m_frozenColumns = 0;
    if (state != "frozen" && state != "frozenSplit")
        return;
    const qint64 rowsSplit = XlsxXml::wholeNumber(a.valueOr("ySplit", "0")).value_or(0);
    const qint64 colsSplit = XlsxXml::wholeNumber(a.valueOr("xSplit", "0")).value_or(0);
    // The range is checked while the number is still 64 bits wide, before it is narrowed to int. A
    // negative or too large split freezes nothing on that axis, and the other axis keeps its own
    // value.
    m_frozenRows = rowsSplit >= 0 && rowsSplit <= kMaxRows ? int(rowsSplit) : 0;
    m_frozenColumns = colsSplit >= 0 && colsSplit <= kMaxColumns ? int(colsSplit) : 0;
}

void XlsxSheetRecords::readMerge(const XmlEventReader::Attributes& a) {
    const QStringList ends = XlsxXml::attributeText(a, "ref").split(u':', Qt::SkipEmptyParts);
    // "B2:D4" gives two ends and is kept; a lone "B2" gives one and is passed over, as is a range
    // with an end that does not parse.
    if (ends.size() != 2)
        return;
    const auto start = LumeraDocument::parseCellRef(ends[0]);
    const auto end = LumeraDocument::parseCellRef(ends[1]);
    if (start && end)
        m_merges.append(MergedRegion{start->col, start->row, end->col, end->row});
}

// Reads the collected state without changing it, so it belongs after the last endElement(). Fields
// that were never read overwrite the sheet's with their initial values.
void XlsxSheetRecords::fill(Sheet& sheet) const {
    sheet.frozenRows = m_frozenRows;
    sheet.frozenColumns = m_frozenColumns;
    m_columns.fill(sheet);
    sheet.mergedRegions = m_merges;
    sheet.dataValidations = m_validations.rules;
    sheet.sparklines = m_sparklines.sparklines;
    sheet.tabColorHex = m_tabColor;
    sheet.isProtected = m_protection.isProtected;
    sheet.protectionOptions = m_protection.options;
    // A verifier read from a sheet whose protection is off is not carried over.
    sheet.protectionPassword = m_protection.isProtected ? m_protection.verifier : std::nullopt;
    // The rules are put together only now, with the differential formats from the workbook's
    // styles.
    sheet.conditionalFormats = m_conditionalFormats.rules(m_styles.differentialFormats());
    sheet.autoFilter = m_autoFilter;
}
