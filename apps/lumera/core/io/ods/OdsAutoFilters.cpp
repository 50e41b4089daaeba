/*
 * Turns database ranges into the sheets' auto filters and back. Reading takes two stages: start
 * and end follow the elements and gather finished ranges with their conditions, then fill matches
 * those ranges to sheets by name once the sheets exist. Along the way each range and condition
 * carries a held flag that goes false for what a list of values per column cannot express, and
 * fill turns such flags into counts for the not-kept report. Writing goes straight from the
 * filters to XML, with column numbers relative to the range's left edge in both directions.
 */
#include "io/ods/OdsAutoFilters.h"

#include "formatkit/NumberText.h"
#include "io/NotKept.h"
#include "io/ods/OdsNames.h"
#include "io/ods/OdsXml.h"
#include "model/RowFilter.h"
#include "model/TextUnits.h"

#include <algorithm>

namespace OdsAutoFilters {

namespace {

// What a hostile file may make of one range's conditions and values.
constexpr qsizetype kMaxConditions = 4096;
constexpr qsizetype kMaxValues = 65536;

} // namespace

// database-range := filter? ; filter := condition | filter-and | filter-or ;
// filter-and := (condition | filter-or)* ; filter-or := (condition | filter-and)* ;
// condition := filter-set-item*
bool Reader::start(std::string_view local, const OdsAttributes& a) {
    if (local == "database-range") {
        // A range without buttons, or whose address gives no sheet, leaves m_range empty but still
        // sets the depth to 1. Its inner elements are therefore claimed and skipped, and end drops
        // it without a trace.
        m_range.reset();
        m_depth = 1;
        NamedRange target;
        if (a.value("display-filter-buttons") != std::optional<std::string_view>("true") ||
            !OdsNames::readRangeAddress(a.text("target-range-address"), target) || !target.sheetName)
            return true;
        // The address may name its corners in either order, so they are sorted: rows 8 and 1
        // become header row 1 and last row 8.
        m_range = Range{*target.sheetName,
                        FilterRange{std::min(target.startRow, target.endRow), std::max(target.startRow, target.endRow),
                                    std::min(target.startCol, target.endCol), std::max(target.startCol, target.endCol)},
                        {},
                        true};
        m_orGroups.clear();
        return true;
    }
    if (m_depth == 0)
        return false;
    // Counted before the check for a range, because end lowers the depth for every element,
    // including those of a skipped range.
    ++m_depth;
    if (!m_range)
        return true;
    Range& r = *m_range;
    if (local == "filter") {
        // Conditions read from cells (an advanced filter) are no list of values.
        if (a.value("condition-source") == std::optional<std::string_view>("cell-range") ||
            a.value("condition-source-range-address"))
            r.held = false;
    } else if (local == "filter-and") {
        // An and under an or mixes columns a sheet's filter cannot tell apart.
        if (!m_orGroups.isEmpty() && m_orGroups.back() >= 0)
            r.held = false;
        m_orGroups.append(-1);
    } else if (local == "filter-or") {
        // An or directly under another or adds nothing new, so it shares the outer group number.
        // An or at the top or under an and takes the next number; the counter runs on across
        // ranges, so separate ors never share one.
        m_orGroups.append(!m_orGroups.isEmpty() && m_orGroups.back() >= 0 ? m_orGroups.back() : m_groupCount++);
    } else if (local == "filter-condition") {
        // Past the limit the whole range is marked as not held, since a filter built from only
        // part of its conditions would show other rows than the file does.
        if (r.conditions.size() >= kMaxConditions) {
            r.held = false;
            return true;
        }
        Condition c;
        const std::optional<qint64> field = NumberText::parseInteger(a.value("field-number").value_or(""));
        // Field numbers count from the range's left column: a range over columns 2 to 4 accepts 0,
        // 1 and 2. Anything else, or no integer, becomes -1, which fill refuses.
        c.field = field && *field >= 0 && *field <= r.range.right - r.range.left ? int(*field) : -1;
        c.orGroup = m_orGroups.isEmpty() ? -1 : m_orGroups.back();
        const std::string_view op = a.value("operator").value_or("=");
        // A missing operator means "=". The "empty" operator is kept as the empty string, the same
        // form appendCondition writes back as "empty".
        if (op == "=")
            c.values.insert(TextUnits::nfc(a.text("value")));
        else if (op == "empty")
            c.values.insert(QString());
        else
            c.held = false;
        r.conditions.append(c);
    } else if (local == "filter-set-item") {
        if (r.conditions.isEmpty())
            return true;
        Condition& c = r.conditions.back();
        // The items are the whole list; the condition's own value is one of them.
        if (!c.hasSetItems)
            c.values.clear();
        // Set on the first item, so that only this one clears the condition's own value and later
        // items add to the list.
        c.hasSetItems = true;
        if (c.values.size() < kMaxValues)
            c.values.insert(TextUnits::nfc(a.text("value")));
    }
    return true;
}

void Reader::end(std::string_view local) {
    if (m_depth == 0)
        return;
    // Depth reaches zero only at the end of the database-range itself, which is when the range is
    // complete and can be stored.
    if (--m_depth == 0) {
        if (m_range)
            m_ranges.append(*m_range);
        m_range.reset();
        return;
    }
    if ((local == "filter-and" || local == "filter-or") && !m_orGroups.isEmpty())
        m_orGroups.removeLast();
}

void Reader::fill(QList<Sheet>& sheets, bool date1904, NotKept& notKept) const {
    for (const Range& r : m_ranges) {
        const auto sheet =
            std::find_if(sheets.begin(), sheets.end(), [&](const Sheet& s) { return s.name == r.sheetName; });
        if (sheet == sheets.end())
            continue;
        // The sheet already took an earlier range's filter, so this one counts as a single lost
        // condition however many it holds.
        if (sheet->autoFilter) {
            notKept.addFilterConditions(1);
            continue;
        }
        AutoFilter filter{r.range, {}, {}};
        qint64 notHeld = r.held ? 0 : 1;
        if (r.held) {
            // Conditions outside an or each stand for their column; the
            // conditions of one or join into one column's list.
            QMap<int, QList<const Condition*>> parts; // key: -1 - field for a lone condition, else the or group
            // Lone conditions get negative keys (field 0 gives -1, field 2 gives -3) and or groups
            // keep their number from 0 up, so the two kinds never meet in one part.
            for (const Condition& c : r.conditions)
                parts[c.orGroup < 0 ? -1 - std::max(c.field, 0) : c.orGroup].append(&c);
            QSet<int> refused;
            for (const QList<const Condition*>& part : std::as_const(parts)) {
                const int field = part.front()->field;
                const bool oneColumn = std::all_of(part.begin(), part.end(), [&](const Condition* c) {
                    return c->held && c->field == field && c->field >= 0;
                });
                // An or across columns, or two conditions that must both hold
                // on one column, is no list of values.
                if (!oneColumn || (part.front()->orGroup < 0 && part.size() > 1)) {
                    // A refused part counts once, not once per condition. All its columns are
                    // noted, because an or over columns 0 and 1 makes a list on either of them
                    // alone untrue.
                    ++notHeld;
                    for (const Condition* c : part)
                        refused.insert(c->field);
                    continue;
                }
                const int col = r.range.left + field;
                // Two parts on one column must both hold, for example a lone condition and an or
                // group on field 1. The second is counted here and the column is dropped below.
                if (filter.choices.contains(col)) {
                    refused.insert(field);
                    ++notHeld;
                    continue;
                }
                QSet<QString>& values = filter.choices[col];
                for (const Condition* c : part)
                    values.unite(c->values);
            }
            // Removal waits until all parts are seen: an entry taken out earlier would let a third
            // part on the same column pass as the first.
            for (const int field : std::as_const(refused))
                filter.choices.remove(r.range.left + field);
        }
        notKept.addFilterConditions(notHeld);
        sheet->autoFilter = filter;
        // Runs after the filter is set, since it is handed only the sheet and the date system and
        // has to find the filter there.
        RowFilter::adoptFileFilter(*sheet, date1904);
    }
}

namespace {

// Writes one condition on one column. An empty value needs the "empty" operator, and a value that
// parses as a number is also marked with the number data type.
void appendCondition(QByteArray& out, int field, const QString& value) {
    out += "<table:filter-condition";
    OdsXml::appendAttribute(out, "table:field-number", QByteArray::number(field));
    OdsXml::appendAttribute(out, "table:value", value);
    if (value.isEmpty())
        out += R"( table:operator="empty")";
    else if (NumberText::parse(QStringView(value)))
        out += R"( table:operator="=" table:data-type="number")";
    else
        out += R"( table:operator="=")";
    out += "/>";
}

} // namespace

// Each filtered column is one condition, or an or of one condition per
// value; several columns are an and of them.
void write(QByteArray& out, const QList<Sheet>& sheets, const QStringList& tableNames) {
    bool any = false;
    for (qsizetype i = 0; i < sheets.size() && i < tableNames.size(); ++i) {
        const std::optional<AutoFilter>& f = sheets[i].autoFilter;
        if (!f)
            continue;
        // The enclosing element is opened at the first filter found, so a document without filters
        // gets no empty list.
        if (!any)
            out += "<table:database-ranges>";
        any = true;
        const QString table = OdsXml::quotedTable(tableNames[i]);
        const auto cell = [&](int col, int row) {
            return table + u'.' + LumeraDocument::columnLetter(col) + QString::number(row + 1);
        };
        out += "<table:database-range";
        // The sheet's index keeps the names distinct, as a sheet has at most one filter.
        OdsXml::appendAttribute(out, "table:name", QStringLiteral("__Anonymous_Sheet_DB__%1").arg(i));
        OdsXml::appendAttribute(out, "table:target-range-address",
                                cell(f->range.left, f->range.headerRow) + u':' + cell(f->range.right, f->range.lastRow));
        out += R"( table:display-filter-buttons="true">)";
        QList<std::pair<int, QStringList>> columns;
        for (auto it = f->choices.cbegin(); it != f->choices.cend(); ++it) {
            if (it.key() < f->range.left || it.key() > f->range.right || it->isEmpty())
                continue;
            // The file counts fields from the range's left edge: column 4 in a range starting at
            // column 2 is field 2. Reader::fill adds the edge back.
            columns.append({it.key() - f->range.left, RowFilter::choiceTexts(sheets[i], *f, it.key())});
        }
        if (!columns.isEmpty()) {
            out += "<table:filter>";
            // The and and or wrappers appear only around two or more members. Two columns, one
            // with values a and b, give an and holding one or and one plain condition, which the
            // reader takes back as two parts.
            if (columns.size() > 1)
                out += "<table:filter-and>";
            for (const auto& [field, values] : std::as_const(columns)) {
                if (values.size() > 1)
                    out += "<table:filter-or>";
                for (const QString& value : values)
                    appendCondition(out, field, value);
                if (values.size() > 1)
                    out += "</table:filter-or>";
            }
            if (columns.size() > 1)
                out += "</table:filter-and>";
            out += "</table:filter>";
        }
        out += "</table:database-range>";
    }
    if (any)
        out += "</table:database-ranges>";
}

} // namespace OdsAutoFilters
