// The body reader's tables: nested tables wait with their enclosing row and
// cell on stacks; a finished outermost table becomes a body block.
#include "orvex/docx/DocxXMLParser.h"

#include "formatkit/NumberText.h"

namespace orvex {

// The enclosing row, cell and paragraph count are pushed even when empty, as for an outermost
// table. The three stacks therefore grow in step with m_tableStack, and endTable can pop one entry
// from each.
void DocxXMLParser::startTable() {
    m_rowStack.push_back(std::move(m_currentRow));
    m_cellStack.push_back(std::move(m_currentCell));
    m_paragraphsBeforeNestedStack.push_back(m_paragraphsBeforeNested);
    // Moving out of an optional does not empty it, so the reset is needed for the new table to
    // start with no row or cell.
    m_currentRow.reset();
    m_currentCell.reset();
    m_paragraphsBeforeNested.reset();
    m_tableStack.push_back(DocTable{{}, true});
}

void DocxXMLParser::endTable() {
    if (m_tableStack.empty())
        return;
    DocTable table = std::move(m_tableStack.back());
    m_tableStack.pop_back();
    // Brings back the row and cell that startTable set aside, so the enclosing cell is current
    // again before the finished table is added to it.
    m_currentRow = m_rowStack.empty() ? std::nullopt : std::move(m_rowStack.back());
    m_currentCell = m_cellStack.empty() ? std::nullopt : std::move(m_cellStack.back());
    if (!m_rowStack.empty())
        m_rowStack.pop_back();
    if (!m_cellStack.empty())
        m_cellStack.pop_back();
    m_paragraphsBeforeNested.reset();
    if (!m_paragraphsBeforeNestedStack.empty()) {
        m_paragraphsBeforeNested = m_paragraphsBeforeNestedStack.back();
        m_paragraphsBeforeNestedStack.pop_back();
    }
    if (!m_tableStack.empty()) {
        if (m_currentCell) {
            m_currentCell->nestedTables.push_back(std::move(table));
            // Notes how many paragraphs the cell holds right after the nested table, replacing the
            // restored count. endCell uses this to recognise the paragraph that follows the table.
            m_paragraphsBeforeNested = m_currentCell->paragraphs.size();
        }
    } else {
        // With no table left on the stack this one was outermost. A nested table without an open
        // cell is dropped instead.
        m_blocks.emplace_back(std::move(table));
    }
}

// One border of "none" or "nil" turns off the borders of the innermost open table as a whole, and
// no later border turns them on again here.
void DocxXMLParser::tableBorder(const DocxAttributes& a) {
    const auto v = a.get("val").value_or("");
    if ((v == "none" || v == "nil") && !m_tableStack.empty())
        m_tableStack.back().hasBorders = false;
}

void DocxXMLParser::endCell() {
    if (m_currentCell && m_currentRow) {
        // The empty paragraph the format requires after a cell's nested table
        // is no paragraph of the cell's own.
        std::vector<Paragraph>& paragraphs = m_currentCell->paragraphs;
        // With two paragraphs before the nested table and one empty one after it, 3 equals 2 + 1
        // and the last is removed. With two after it, 4 does not match and both stay. One whose
        // mark carries a tracked change is kept as well, so the revision is not lost.
        if (m_paragraphsBeforeNested && paragraphs.size() == *m_paragraphsBeforeNested + 1 &&
            paragraphs.back().runs.empty() && !paragraphs.back().style.paragraphRevision)
            paragraphs.pop_back();
        m_currentRow->cells.push_back(std::move(*m_currentCell));
    }
    m_currentCell.reset();
    m_paragraphsBeforeNested.reset();
}

void DocxXMLParser::endRow() {
    // A row outside any table belongs nowhere and is dropped.
    if (m_currentRow && !m_tableStack.empty())
        m_tableStack.back().rows.push_back(std::move(*m_currentRow));
    m_currentRow.reset();
}

void DocxXMLParser::cellWidth(const DocxAttributes& a) {
    // Only widths in twentieths of a point; percentages and "auto" are no width.
    const auto type = a.get("type");
    // A missing type is read as twentieths of a point, so a width of 2880 gives 144 points.
    if (type && *type != "dxa")
        return;
    const auto w = a.get("w");
    const auto value = w ? NumberText::parse(*w) : std::nullopt;
    if (value && m_currentCell)
        m_currentCell->width = *value / 20.0;
}

void DocxXMLParser::verticalMerge(const DocxAttributes& a) {
    // "restart" begins a merged group. Any other value, or none, continues the cell above.
    if (m_currentCell)
        m_currentCell->verticalMerge = a.get("val") == std::optional<std::string_view>("restart")
                                           ? TableCell::VerticalMerge::Restart
                                           : TableCell::VerticalMerge::Continues;
}

void DocxXMLParser::columnSpan(const DocxAttributes& a) {
    const auto v = a.get("val");
    const auto span = v ? NumberText::parseInteger(*v) : std::nullopt;
    // A span of 1 or less, or one that cannot be read, leaves the cell's default.
    if (span && *span > 1 && m_currentCell)
        m_currentCell->columnSpan = *span;
}

void DocxXMLParser::cellShading(const DocxAttributes& a) {
    const auto fill = a.get("fill");
    // "auto" names no particular colour, so the cell's background is left unset.
    if (fill && *fill != "auto" && m_currentCell)
        m_currentCell->backgroundColor = DocxXml::toQString(*fill);
}

} // namespace orvex
