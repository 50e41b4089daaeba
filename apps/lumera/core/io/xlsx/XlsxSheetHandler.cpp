#include "io/xlsx/XlsxSheetHandler.h"

#include "formatkit/NumberText.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaRuns.h"
#include "formula/ParsedFormula.h"
#include "formula/functions/SerialDate.h"
#include "io/xlsx/XlsxCellMetadata.h"
#include "io/xlsx/XlsxFormulaText.h"
#include "io/xlsx/XlsxRange.h"
#include "io/xlsx/XlsxRowOutlines.h"
#include "io/xlsx/XlsxStyles.h"
#include "io/xlsx/XlsxXml.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using XlsxXml::localName;
using Node = XlsxSheetHandler::Node;
using ValueType = XlsxSheetHandler::ValueType;
using RowOutline = XlsxRowPiece::RowOutline;
using RowOutlines = XlsxRowPiece::RowOutlines;
using Area = XlsxRowPiece::Area;

bool isXmlBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Whether a NUL-terminated name is exactly `n`; reads no further than the
// first byte that differs.
template <size_t N> bool isName(const char* name, const char (&n)[N]) {
    for (size_t i = 0; i < N; ++i)
        if (name[i] != n[i])
            return false;
    return true;
}

ValueType valueTypeOf(const char* t) {
    switch (t[0]) {
    case 's':
        if (t[1] == '\0')
            return ValueType::SharedString;
        if (isName(t, "str"))
            return ValueType::Text;
        break;
    case 'b':
        if (t[1] == '\0')
            return ValueType::Boolean;
        break;
    case 'e':
        if (t[1] == '\0')
            return ValueType::Error;
        break;
    case 'd':
        if (t[1] == '\0')
            return ValueType::Date;
        break;
    case 'i':
        if (isName(t, "inlineStr"))
            return ValueType::InlineString;
        break;
    default:
        break;
    }
    return ValueType::Number;
}

// The column of a cell reference's letters: -1 without letters, -2 for
// letters beyond the last column.
int columnOf(const char* ref) {
    char16_t letters[3];
    int n = 0;
    for (; *ref; ++ref) {
        const char ch = *ref;
        if (!((ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z')))
            break;
        if (n == 3)
            return -2;
        letters[n++] = char16_t(ch);
    }
    if (n == 0)
        return -1;
    const int col = LumeraDocument::columnIndex(QStringView(letters, n));
    return col < 0 ? -2 : col;
}

// True when (row, col) lies in an array formula's area after its first cell.
bool insideArea(const Area& area, int row, int col) {
    const auto& [start, end] = area;
    return row >= start.row && row <= end.row && col >= start.col && col <= end.col &&
           (row != start.row || col != start.col);
}

// A cell inside an array formula's area holds the cached value of the
// array's result, spilled from it.
void makeSpilled(Cell& cell, const CellValue& content) {
    cell.clearValue();
    cell.setResult(content);
    cell.setSpillResult(true);
}

// The cells an import of this input may hold.
qint64 cellAllowance(const XlsxImportBudget& budget) {
    return InputBudget::allowance(InputBudget::Kind::Cells, budget.input.inputBytes());
}

// Charges a row's cells, then the grid positions up to its last cell, to the
// import's budget (cells a row at a time: sheets read in parallel share the
// budget); the failure when a limit is passed.
std::optional<QString> chargeCells(XlsxImportBudget& budget, qint64 cells) {
    if (!budget.input.charge(InputBudget::Kind::Cells, cells))
        return QStringLiteral("The workbook holds more than %L1 cells.").arg(cellAllowance(budget));
    return std::nullopt;
}

QString tooManyFormulas() {
    return QStringLiteral("The workbook holds more than %L1 formulas.").arg(XlsxImportBudget::kMaxFormulas);
}

std::optional<QString> chargeFormulas(XlsxImportBudget& budget, qint64 weight) {
    if (weight > 0 && budget.formulasLeft.fetch_sub(weight) - weight < 0)
        return tooManyFormulas();
    return std::nullopt;
}

std::optional<QString> chargePositions(XlsxImportBudget& budget, qint64 positions) {
    if (positions > 0 && budget.slotsLeft.fetch_sub(positions) - positions < 0)
        return QStringLiteral(
                   "The workbook's cells lie too far apart to open (more than %L1 grid positions).")
            .arg(cellAllowance(budget));
    return std::nullopt;
}

// Default cells a row may hold between its cells and still be laid out whole.
constexpr int kDenseGap = 3;

} // namespace

XlsxSheetHandler::XlsxSheetHandler(const XlsxStyles& styles, const QStringList* sst, XlsxImportBudget& budget,
                                   Sheet* sheet, RowPiece* piece, TextMemory* memory)
    : m_styles(styles), m_sst(sst), m_budget(budget), m_sheet(sheet), m_piece(piece),
      m_ownMemory(memory ? nullptr : std::make_unique<TextMemory>()), m_memory(memory ? *memory : *m_ownMemory) {
    if (piece)
        m_stack.push_back(Node::Worksheet); // the piece comes wrapped in a sheetData element
    else
        m_records = std::make_unique<XlsxSheetRecords>(
            styles, [this](qint64 text, const QString& failure) { return chargeText(text, failure); });
}

bool XlsxSheetHandler::atRows() const {
    return m_stack.size() == 2 && m_stack[0] == Node::Worksheet && m_stack[1] == Node::SheetData;
}

void XlsxSheetHandler::startTag(const char* name, const XmlEventReader::Attributes& a) {
    if (!m_stack.empty()) {
        const Node parent = m_stack.back();
        if (parent == Node::Row && name[0] == 'c' && name[1] == '\0') {
            m_stack.push_back(Node::Cell);
            startCell(a);
            return;
        }
        if (parent == Node::Cell && name[0] == 'v' && name[1] == '\0') {
            m_stack.push_back(Node::Value);
            m_hasValue = true;
            return;
        }
        if (parent == Node::Cell && name[0] == 'f' && name[1] == '\0') {
            m_stack.push_back(Node::Formula);
            startFormula(a);
            return;
        }
        if (parent == Node::SheetData && isName(name, "row")) {
            m_stack.push_back(Node::Row);
            startRow(a);
            return;
        }
    }
    startElement(name, a);
}

void XlsxSheetHandler::endTag(const char* name) {
    switch (m_stack.back()) {
    case Node::Value:
    case Node::Formula:
        m_stack.pop_back();
        break;
    case Node::Cell:
        m_stack.pop_back();
        endCell();
        break;
    case Node::Record:
        endElement(name);
        break;
    default:
        endNode();
        break;
    }
}

void XlsxSheetHandler::startElement(std::string_view qname, const XmlEventReader::Attributes& a) {
    const std::string_view name = localName(qname);
    const Node parent = m_stack.empty() ? Node::Other : m_stack.back();
    Node node = Node::Other;
    switch (parent) {
    case Node::Other:
        if (m_stack.empty() && name == "worksheet")
            node = Node::Worksheet;
        break;
    case Node::Worksheet:
        if (name == "sheetData") {
            node = Node::SheetData;
            if (m_records)
                m_shownRowHeight = m_records->shownRowHeight();
        } else if (m_records) {
            node = Node::Record;
            if (const auto failure = m_records->startElement(qname, a))
                fail(*failure);
        }
        break;
    case Node::Record:
        node = Node::Record;
        if (const auto failure = m_records->startElement(qname, a))
            fail(*failure);
        break;
    case Node::SheetData:
        if (name == "row") {
            node = Node::Row;
            startRow(a);
        }
        break;
    case Node::Row:
        if (name == "c") {
            node = Node::Cell;
            startCell(a);
        }
        break;
    case Node::Cell:
        if (name == "v") {
            node = Node::Value;
            m_hasValue = true;
        } else if (name == "f") {
            node = Node::Formula;
            startFormula(a);
        } else if (name == "is") {
            node = Node::Inline;
        }
        break;
    case Node::Inline:
        if (name == "t")
            node = Node::InlineText;
        else if (name == "r")
            node = Node::InlineRun;
        break;
    case Node::InlineRun:
        if (name == "t")
            node = Node::InlineRunText;
        break;
    default:
        break;
    }
    m_stack.push_back(node);
}

void XlsxSheetHandler::endElement(std::string_view qname) {
    if (m_stack.back() == Node::Record)
        m_records->endElement(qname);
    endNode();
}

inline void XlsxSheetHandler::endNode() {
    const Node node = m_stack.back();
    m_stack.pop_back();
    if (node == Node::Cell)
        endCell();
    else if (node == Node::Row)
        endRow();
}

void XlsxSheetHandler::text(std::string_view t) {
    if (m_stack.empty())
        return;
    switch (m_stack.back()) {
    case Node::Value:
        m_value.append(t);
        break;
    case Node::Formula:
        m_formula.append(t);
        break;
    case Node::InlineText:
        m_inlinePlain.append(t);
        break;
    case Node::InlineRunText:
        m_inlineRuns.append(t);
        break;
    case Node::Record:
        if (const auto failure = m_records->text(t))
            fail(*failure);
        break;
    default:
        break;
    }
}

inline void XlsxSheetHandler::startRow(const XmlEventReader::Attributes& a) {
    // A row's attributes are looked at in one pass.
    const char* r = nullptr;
    const char* ht = nullptr;
    const char* customHeight = nullptr;
    const char* outlineLevel = nullptr;
    const char* hidden = nullptr;
    const char* collapsed = nullptr;
    for (const char* const* p = a.pairs(); *p; p += 2) {
        const char* name = p[0];
        if (isName(name, "r"))
            r = p[1];
        else if (isName(name, "ht"))
            ht = p[1];
        else if (isName(name, "customHeight"))
            customHeight = p[1];
        else if (isName(name, "outlineLevel"))
            outlineLevel = p[1];
        else if (isName(name, "hidden"))
            hidden = p[1];
        else if (isName(name, "collapsed"))
            collapsed = p[1];
    }
    if (r) {
        const auto number = XlsxXml::wholeNumber(r);
        if (!number) {
            fail(QStringLiteral("A worksheet names a row by something other than its number."));
            return;
        }
        if (*number < 1 || *number > kMaxRows) {
            fail(QStringLiteral("A worksheet names row %1; rows run from 1 to %2.")
                     .arg(*number)
                     .arg(kMaxRows));
            return;
        }
        m_row = int(*number - 1);
        m_rowKnown = true;
    } else {
        if (m_piece && !m_rowKnown) {
            // Where an unnumbered row stands depends on the pieces before.
            fail(QStringLiteral("A piece of rows starts with an unnumbered row."));
            return;
        }
        ++m_row;
        if (m_row >= kMaxRows) {
            fail(QStringLiteral("A worksheet has more than %1 rows.").arg(kMaxRows));
            return;
        }
    }
    maxRowNumber = qMax(maxRowNumber, m_row + 1);
    m_col = -1;
    if (ht && customHeight && XlsxXml::isTrue(customHeight)) {
        if (const auto height = NumberText::parse(std::string_view(ht)))
            rowHeights.insert(m_row, *height);
    } else if (m_shownRowHeight && !(hidden && XlsxXml::isTrue(hidden))) {
        // Rows are hidden unless listed: a listed row is shown at its height.
        const auto height = ht ? NumberText::parse(std::string_view(ht)) : std::nullopt;
        rowHeights.insert(m_row, height && *height > 0 ? *height : *m_shownRowHeight);
    }
    RowOutline outline;
    if (outlineLevel)
        outline.level = int(std::clamp<qint64>(XlsxXml::wholeNumber(outlineLevel).value_or(0), 0, 7));
    outline.hidden = hidden && XlsxXml::isTrue(hidden);
    if (outline.hidden)
        hiddenRows.push_back(m_row);
    outline.collapsed = collapsed && XlsxXml::isTrue(collapsed);
    if (outline.level > 0 || outline.collapsed)
        rowOutlines.emplace_back(m_row, outline);
}

inline void XlsxSheetHandler::startCell(const XmlEventReader::Attributes& a) {
    // A cell's attributes are looked at in one pass: a sheet holds millions.
    const char* r = nullptr;
    const char* type = nullptr;
    const char* style = nullptr;
    m_dynamicArray = false;
    for (const char* const* p = a.pairs(); *p; p += 2) {
        const char* name = p[0];
        if (name[0] == 'c' && name[1] == 'm' && name[2] == '\0') {
            m_dynamicArray = m_metadata && m_metadata->isDynamicArray(XlsxXml::wholeNumber(p[1]).value_or(0));
            continue;
        }
        if (name[0] == '\0' || name[1] != '\0')
            continue;
        if (name[0] == 'r')
            r = p[1];
        else if (name[0] == 't')
            type = p[1];
        else if (name[0] == 's')
            style = p[1];
    }
    int col = -1;
    if (r)
        col = cellColumn(r);
    if (col == -2) {
        fail(QStringLiteral("A worksheet names a cell beyond the last column (XFD)."));
        return;
    }
    if (col < 0)
        col = m_col + 1; // a cell without a reference follows the one before it
    if (col >= kMaxColumns) {
        fail(QStringLiteral("A worksheet names a cell beyond the last column (XFD)."));
        return;
    }
    m_col = col;
    m_valueType = type ? valueTypeOf(type) : ValueType::Number;
    m_style = style ? XlsxXml::wholeNumber(style) : std::nullopt;
    m_value.clear();
    m_hasValue = false;
    m_formula.clear();
    m_inlinePlain.clear();
    m_inlineRuns.clear();
    m_hasFormula = false;
    m_formulaType = FormulaType::Normal;
    m_sharedIndex.reset();
}

// The column a cell's reference names: the one after the cell before when
// the reference starts with its letters, as it mostly does, else as read.
inline int XlsxSheetHandler::cellColumn(const char* ref) {
    const int next = m_col + 1;
    if (next < kMaxColumns) {
        if (size_t(next) >= m_columnLetters.size())
            m_columnLetters.resize(size_t(next) + 1);
        std::string& letters = m_columnLetters[size_t(next)];
        if (letters.empty())
            letters = LumeraDocument::columnLetter(next).toStdString();
        size_t i = 0;
        while (i < letters.size() && ref[i] == letters[i])
            ++i;
        const char after = ref[i];
        if (i == letters.size() && !((after >= 'A' && after <= 'Z') || (after >= 'a' && after <= 'z')))
            return next;
    }
    return columnOf(ref);
}

inline void XlsxSheetHandler::startFormula(const XmlEventReader::Attributes& a) {
    m_hasFormula = true;
    m_formulaType = FormulaType::Normal;
    m_sharedIndex.reset();
    const char* ref = nullptr;
    for (const char* const* p = a.pairs(); *p; p += 2) {
        const char* name = p[0];
        if (isName(name, "t"))
            m_formulaType = isName(p[1], "shared")  ? FormulaType::Shared
                            : isName(p[1], "array") ? FormulaType::Array
                                                    : FormulaType::Normal;
        else if (isName(name, "si"))
            m_sharedIndex = XlsxXml::wholeNumber(p[1]);
        else if (isName(name, "ref"))
            ref = p[1];
    }
    if (m_formulaType == FormulaType::Array && ref)
        if (const auto area = XlsxRange::firstArea(XlsxXml::text(ref)))
            if (const auto failure = addArray(*area))
                fail(*failure);
}

// Charges the area whole before it is kept: overlapping areas pass the
// allowance instead of being walked once for each formula. A piece of rows
// read apart only counts what it keeps; the sheet charges when it takes it.
std::optional<QString> XlsxSheetHandler::addArray(const Area& area) {
    const qint64 cells = (qint64(std::abs(area.second.row - area.first.row)) + 1) *
                         (std::abs(area.second.col - area.first.col) + 1);
    if (cells > cellAllowance(m_budget))
        return m_budgetFailure = QStringLiteral("The workbook holds more than %L1 cells.").arg(cellAllowance(m_budget));
    m_chargedArrayCells += cells;
    if (m_piece ? m_chargedArrayCells > cellAllowance(m_budget)
                : m_budget.arrayCellsLeft.fetch_sub(cells) - cells < 0)
        return m_budgetFailure = QStringLiteral("The workbook's array formulas cover more than %L1 cells.")
                                     .arg(cellAllowance(m_budget));
    const size_t index = m_arrays.size();
    m_arrays.push_back(area);
    const int first = std::min(area.first.row, area.second.row) >> kArrayBandShift;
    const int last = std::max(area.first.row, area.second.row) >> kArrayBandShift;
    if (last - first >= kTallArrayBands) {
        m_tallArrays.push_back(index);
        return std::nullopt;
    }
    for (int band = first; band <= last; ++band)
        m_arrayBands[band].push_back(index);
    return std::nullopt;
}

void XlsxSheetHandler::clearArrays() {
    m_arrays.clear();
    m_arrayBands.clear();
    m_tallArrays.clear();
}

// Writes the cell's content by its type into `cell`, all of it replaced;
// false when the open fails. A shared or inline string is text whatever
// it looks like; a shared-string index the table lacks fails the open (it
// names no text at all). A number is kept with the text it was written as
// only when that is not its canonical text ("0.1000", "1E3").
inline bool XlsxSheetHandler::readContent(Cell& cell) {
    cell = Cell();
    if (m_valueType == ValueType::SharedString) {
        if (m_value.empty())
            return true;
        const auto index = XlsxXml::wholeNumber(m_value);
        const qsizetype size = m_sst ? m_sst->size() : 0;
        if (!index || *index < 0 || *index >= size) {
            fail(m_sst
                     ? QStringLiteral("A cell names shared string %1, but the sharedStrings table "
                                      "holds %2.")
                           .arg(XlsxXml::text(m_value))
                           .arg(size == 1 ? QStringLiteral("1 item") : QStringLiteral("%L1 items").arg(size))
                     : QStringLiteral("A cell names a shared string, but the workbook has no "
                                      "sharedStrings table."));
            return false;
        }
        const QString& text = m_sst->at(qsizetype(*index));
        if (text.isEmpty())
            return true;
        auto& kept = m_memory.keptStrings[size_t(*index) % m_memory.keptStrings.size()];
        if (kept.index != *index) {
            kept.index = *index;
            kept.cell = Cell();
            kept.cell.setText(text);
        }
        cell = kept.cell;
        return true;
    }
    const std::string& inlineText = m_inlinePlain.empty() ? m_inlineRuns : m_inlinePlain;
    if (m_valueType == ValueType::InlineString || (m_value.empty() && !inlineText.empty())) {
        // A text repeated is held once, and charged once.
        if (!inlineText.empty()) {
            cell = m_memory.inlineCells.cell(inlineText, &XlsxXml::text);
            if (m_memory.inlineCells.made())
                m_rowText += cell.text().size();
        }
        return true;
    }
    if (m_value.empty())
        return true;
    switch (m_valueType) {
    case ValueType::Text:
        break;
    case ValueType::Boolean:
        if (m_value == "1" || m_value == "true" || m_value == "0" || m_value == "false") {
            cell.setBoolean(m_value == "1" || m_value == "true");
            return true;
        }
        break;
    case ValueType::Error:
        cell.setContent(CellValue::error(m_memory.texts.get(m_value)));
        return true;
    case ValueType::Date:
        if (const auto serial = SerialDate::parseIso(m_value)) {
            cell.setNumber(*serial);
            return true;
        }
        break;
    default: {
        // The format's number type allows blanks around the digits ("<v> 41</v>").
        std::string_view digits = m_value;
        while (!digits.empty() && isXmlBlank(digits.front()))
            digits.remove_prefix(1);
        while (!digits.empty() && isXmlBlank(digits.back()))
            digits.remove_suffix(1);
        if (const auto number = NumberText::read(digits)) {
            if (number->canonical)
                cell.setNumber(number->value);
            else
                cell.setNumber(number->value, m_memory.texts.get(digits));
            return true;
        }
        break;
    }
    }
    cell = m_memory.valueTexts.cell(m_value, &XlsxXml::text);
    if (m_memory.valueTexts.made())
        m_rowText += cell.text().size();
    return true;
}

// Sets the cell's formula: its own text, or the parsed form of its
// shared-formula group, parsed once at the group's first cell and read by
// every cell of the group at its own position. A piece of rows leaves its
// groups to be parsed and used in order when it is taken over (Pending).
// A formula is charged by its length, a group's first cell more as it is
// parsed: a group start is refused before it is parsed when the budget
// cannot hold it.
inline XlsxSheetHandler::FormulaSet XlsxSheetHandler::setFormula(Cell& cell) {
    if (!m_hasFormula)
        return FormulaSet::None;
    const bool shared = m_formulaType == FormulaType::Shared && m_sharedIndex;
    if (m_formula.empty()) {
        if (!shared)
            return FormulaSet::None;
        const auto group = m_sharedFormulas.find(*m_sharedIndex);
        if (group == m_sharedFormulas.end())
            return m_piece ? FormulaSet::Pending : FormulaSet::None;
        cell.setSharedFormula(group->second.ref(), m_row, m_col);
        ++m_rowFormulas;
        return FormulaSet::Set;
    }
    XlsxXml::textInto(m_formula, m_formulaText);
    const QString& decoded = m_formulaText;
    // Undecoded bytes without "_x" are the text itself, free of prefixes.
    bool prefixed = m_formula.find("_x") != std::string::npos && decoded.contains(QLatin1String("_xl"));
    // Not copied: the decoded text's room serves the next formula.
    QString unprefixed = prefixed ? XlsxFormulaText::withoutPrefixes(decoded) : QString();
    // A range of sheets quoted whole ('Jan 1:Mar 1'!B5) in the engine's form.
    if (decoded.contains(u'\'')) {
        if (QString spans = XlsxFormulaText::sheetSpansFromFile(prefixed ? unprefixed : decoded);
            !spans.isNull()) {
            unprefixed = std::move(spans);
            prefixed = true;
        }
    }
    const QString& formula = prefixed ? unprefixed : decoded;
    if (formula.isEmpty())
        return FormulaSet::None;
    if (!shared) {
        m_rowFormulas += 1 + formula.size() / XlsxImportBudget::kFormulaCharactersPerUnit;
        // A column of formulas written out one by one shares one parsed
        // form per run of the same shape, as a shared-formula group does.
        if (m_formulaType != FormulaType::Array) {
            if (SharedFormulaRef form = m_formulaRuns.formFor(formula, m_row, m_col)) {
                cell.setSharedFormula(std::move(form), m_row, m_col);
                return FormulaSet::Set;
            }
        }
        // A formula kept as its text: repeated texts share one string.
        cell.setFormula(prefixed ? formula : m_memory.texts.get(m_formula, decoded));
        // An array formula computes element by element over its range; a
        // dynamic one is a formula whose range is what it spilled.
        cell.setArrayFormula(m_formulaType == FormulaType::Array && !m_dynamicArray);
        return FormulaSet::Set;
    }
    const qint64 weight = XlsxImportBudget::kParsedFormulaWeight + formula.size();
    m_rowFormulas += weight;
    if (m_piece) {
        m_piece->masters.push_back(formula);
        return FormulaSet::PendingStart;
    }
    if (m_rowFormulas > m_budget.formulasLeft.load()) {
        fail(tooManyFormulas());
        return FormulaSet::None;
    }
    ParsedFormulaPtr form = ParsedFormula::parse(formula, m_row, m_col);
    cell.setSharedFormula(form.ref(), m_row, m_col);
    m_sharedFormulas.insert_or_assign(*m_sharedIndex, std::move(form));
    return FormulaSet::Set;
}

inline void XlsxSheetHandler::endCell() {
    ++m_rowCells;
    maxColumn = qMax(maxColumn, m_col);
    // The scratch row keeps its size from row to row; a cell is replaced whole when it is read.
    if (m_scratch.size() <= size_t(m_col)) {
        m_scratch.resize(size_t(m_col) + 1);
        m_scratchItems.resize(size_t(m_col) + 1);
    }
    Cell& cell = m_scratch[size_t(m_col)];
    if (!readContent(cell))
        return;
    m_rowWidth = qMax(m_rowWidth, m_col + 1);
    m_scratchSet.push_back(m_col);
    RowPiece::Item& item = m_scratchItems[size_t(m_col)];
    // A formula's cached value is its result too; a plain cell shows its
    // content and needs no result of its own. A formula the file gives no
    // value has no result until it is calculated (one that cannot be read
    // then shows why).
    item = {m_col,
            RowPiece::Pending::None,
            false,
            -1,
            0,
            m_hasValue || !m_inlinePlain.empty() || !m_inlineRuns.empty(),
            m_hasValue && m_value.empty() && m_valueType == ValueType::Text};
    switch (setFormula(cell)) {
    case FormulaSet::Set:
        if (item.valued)
            item.setResult(cell);
        break;
    case FormulaSet::Pending:
        item.pending = RowPiece::Pending::SharedFormula;
        item.group = *m_sharedIndex;
        item.insideOwnArray = insideArray();
        break;
    case FormulaSet::PendingStart:
        item.pending = RowPiece::Pending::GroupStart;
        item.group = *m_sharedIndex;
        item.master = int(m_piece->masters.size()) - 1;
        break;
    case FormulaSet::None:
        if (insideArray())
            makeSpilled(cell, cell.content());
        else
            item.pending = RowPiece::Pending::MaybeSpilled;
        break;
    }
    // A cell that names a style shows it, the plain one ("0") too, not its column's.
    if (m_style)
        cell.setFormatPointer(CellFormat::ownLook(m_styles.format(*m_style)));
}

// A row's cells are gathered in a scratch row, then moved into the sheet
// (the positions up to the row's last cell charged to the budget), or
// into the piece being read.
inline void XlsxSheetHandler::endRow() {
    if (!std::is_sorted(m_scratchSet.begin(), m_scratchSet.end())) {
        std::sort(m_scratchSet.begin(), m_scratchSet.end());
        m_scratchSet.erase(std::unique(m_scratchSet.begin(), m_scratchSet.end()), m_scratchSet.end());
    }
    if (m_piece) {
        if (m_rowCells > 0 || m_rowWidth > 0) {
            RowPiece::Row row{m_row,
                              m_piece->cells.size(),
                              0,
                              std::exchange(m_rowCells, 0),
                              std::exchange(m_rowFormulas, 0),
                              m_rowWidth,
                              std::exchange(m_rowText, 0)};
            for (int c : m_scratchSet) {
                m_piece->cells.push_back(std::move(m_scratch[size_t(c)]));
                m_piece->items.push_back(m_scratchItems[size_t(c)]);
            }
            row.endCell = m_piece->cells.size();
            m_piece->rows.push_back(row);
        }
    } else {
        if (const auto failure = charge(m_row, std::exchange(m_rowCells, 0), std::exchange(m_rowFormulas, 0),
                                        m_rowWidth, std::exchange(m_rowText, 0))) {
            fail(*failure);
            return;
        }
        for (int c : m_scratchSet)
            *m_sheet->cellPtr(m_row, c) = std::move(m_scratch[size_t(c)]);
    }
    m_scratchSet.clear();
    m_rowWidth = 0;
}

bool XlsxSheetHandler::takeOver(RowPiece& piece) {
    for (const RowPiece::Row& row : piece.rows) {
        // Uses of a group count when it is defined by then, here or before.
        qint64 formulas = row.formulas;
        std::vector<qint64> started;
        for (size_t i = row.firstCell; i < row.endCell; ++i) {
            const RowPiece::Item& item = piece.items[i];
            if (item.pending == RowPiece::Pending::GroupStart)
                started.push_back(item.group);
            else if (item.pending == RowPiece::Pending::SharedFormula &&
                     (m_sharedFormulas.count(item.group) ||
                      std::find(started.begin(), started.end(), item.group) != started.end()))
                ++formulas;
        }
        if (charge(row.row, row.elements, formulas, row.width, row.text))
            return false;
        m_row = row.row;
        // A row stored from its first column, as most are, is laid out at once.
        const size_t count = row.endCell - row.firstCell;
        const std::span<Cell> laidOut =
            count > 0 && piece.items[row.firstCell].col == 0 &&
                    piece.items[row.endCell - 1].col < int(count) + kDenseGap
                ? m_sheet->writableRow(m_row, piece.items[row.endCell - 1].col + 1)
                : std::span<Cell>();
        for (size_t i = row.firstCell; i < row.endCell; ++i) {
            Cell& cell = piece.cells[i];
            const RowPiece::Item& item = piece.items[i];
            m_col = item.col;
            if (item.pending == RowPiece::Pending::GroupStart) {
                ParsedFormulaPtr form =
                    ParsedFormula::parse(piece.masters[size_t(item.master)], m_row, m_col);
                cell.setSharedFormula(form.ref(), m_row, m_col);
                if (item.valued)
                    item.setResult(cell);
                m_sharedFormulas.insert_or_assign(item.group, std::move(form));
            } else if (item.pending == RowPiece::Pending::SharedFormula) {
                const auto group = m_sharedFormulas.find(item.group);
                if (group != m_sharedFormulas.end()) {
                    cell.setSharedFormula(group->second.ref(), m_row, m_col);
                    if (item.valued)
                        item.setResult(cell);
                } else if (item.insideOwnArray || insideArray()) {
                    makeSpilled(cell, cell.content());
                }
            } else if (item.pending == RowPiece::Pending::MaybeSpilled && insideArray()) {
                makeSpilled(cell, cell.content());
            }
            if (size_t(m_col) < laidOut.size())
                laidOut[size_t(m_col)] = std::move(cell);
            else
                *m_sheet->cellPtr(m_row, m_col) = std::move(cell);
        }
    }
    for (auto& [index, form] : piece.groups)
        m_sharedFormulas.insert_or_assign(index, std::move(form));
    for (const Area& area : piece.arrays)
        if (addArray(area))
            return false;
    // Added in order after what came before: each insertion is at the end.
    for (auto it = piece.rowHeights.cbegin(); it != piece.rowHeights.cend(); ++it)
        rowHeights.insert(rowHeights.cend(), it.key(), it.value());
    hiddenRows.insert(hiddenRows.end(), piece.hiddenRows.begin(), piece.hiddenRows.end());
    rowOutlines.insert(rowOutlines.end(), piece.rowOutlines.begin(), piece.rowOutlines.end());
    maxRowNumber = qMax(maxRowNumber, piece.maxRowNumber);
    maxColumn = qMax(maxColumn, piece.maxColumn);
    return true;
}

void XlsxSheetHandler::finishPiece() {
    m_piece->groups = std::move(m_sharedFormulas);
    m_piece->arrays = std::move(m_arrays);
    clearArrays();
    m_piece->rowHeights = std::move(rowHeights);
    m_piece->hiddenRows = std::move(hiddenRows);
    m_piece->rowOutlines = std::move(rowOutlines);
    m_piece->maxRowNumber = maxRowNumber;
    m_piece->maxColumn = maxColumn;
}

void XlsxSheetHandler::refund() {
    m_budget.input.refund(InputBudget::Kind::Cells, m_chargedCells);
    m_budget.slotsLeft += m_chargedPositions;
    m_budget.formulasLeft += m_chargedFormulas;
    m_budget.input.refund(InputBudget::Kind::Characters, m_chargedText);
    m_budget.arrayCellsLeft += m_chargedArrayCells;
    m_chargedCells = m_chargedPositions = m_chargedFormulas = m_chargedText = m_chargedArrayCells = 0;
}

std::optional<QString> XlsxSheetHandler::fillArrays() {
    for (const Area& area : m_arrays) {
        const auto& [start, end] = area;
        const Cell& origin = m_sheet->cellAt(start.row, start.col);
        if (!origin.hasFormula() || !origin.isArrayFormula() || end.row < start.row || end.col < start.col)
            continue;
        // Cut short by the budget before any row is walked.
        const qint64 cells = qint64(end.row - start.row + 1) * (end.col - start.col + 1);
        if (cells > m_budget.input.left(InputBudget::Kind::Cells))
            return m_budgetFailure = chargeCells(m_budget, cells);
        // The range is the formula's own: spills beside it never join it.
        m_sheet->cellPtr(start.row, start.col)->setArrayRange(end.row - start.row + 1, end.col - start.col + 1);
        for (int r = start.row; r <= end.row; ++r) {
            qint64 absent = 0;
            for (int c = start.col; c <= end.col; ++c) {
                const Cell& cell = m_sheet->cellAt(r, c);
                absent += (r != start.row || c != start.col) && cell.kind() == CellKind::Empty &&
                          !cell.hasFormula() && !cell.isSpillResult();
            }
            if (absent == 0)
                continue;
            if (auto failure = charge(r, absent, 0, end.col + 1, 0))
                return failure;
            for (int c = start.col; c <= end.col; ++c) {
                Cell* cell = m_sheet->cellPtr(r, c);
                if ((r != start.row || c != start.col) && cell->kind() == CellKind::Empty && !cell->hasFormula() &&
                    !cell->isSpillResult())
                    makeSpilled(*cell, cell->content());
            }
            maxRowNumber = qMax(maxRowNumber, r + 1);
            maxColumn = qMax(maxColumn, end.col);
        }
    }
    return std::nullopt;
}

void XlsxSheetHandler::fillSheet(Sheet& sheet) const {
    sheet.resize(qMax(100, maxRowNumber), qMax(26, maxColumn + 1));
    sheet.rowHeights = rowHeights;
    XlsxRowOutlines::fill(sheet, rowOutlines, hiddenRows);
    if (m_records)
        m_records->fill(sheet);
}

qint64 XlsxSheetHandler::filterConditionsNotKept() const {
    return m_records ? m_records->filterConditionsNotKept : 0;
}

const QList<Scenario>& XlsxSheetHandler::scenarios() const {
    static const QList<Scenario> none;
    return m_records ? m_records->scenarios : none;
}

// Charges a row's cells and positions; a row seen before (rows out of
// order) is charged only for what it widens.
inline std::optional<QString> XlsxSheetHandler::charge(int row, qint64 cells, qint64 formulas, int width,
                                                       qint64 text) {
    if (auto failure = chargeText(text))
        return failure;
    m_chargedCells += cells;
    if (auto failure = chargeCells(m_budget, cells))
        return m_budgetFailure = failure;
    m_chargedFormulas += formulas;
    if (auto failure = chargeFormulas(m_budget, formulas))
        return m_budgetFailure = failure;
    const qsizetype stored =
        row > m_lastRowStored || width == 0 ? 0 : qsizetype(m_sheet->storedRow(row).size());
    const qint64 positions = qMax<qint64>(0, width - stored);
    m_chargedPositions += positions;
    if (auto failure = chargePositions(m_budget, positions))
        return m_budgetFailure = failure;
    if (width > 0)
        m_lastRowStored = qMax(m_lastRowStored, row);
    return std::nullopt;
}

// Charges characters of text to the import's budget; `failure` once it runs
// out (without one, that the file holds more text than it may, and how much).
inline std::optional<QString> XlsxSheetHandler::chargeText(qint64 text, const QString& failure) {
    if (text <= 0)
        return std::nullopt;
    m_chargedText += text;
    if (!m_budget.input.charge(InputBudget::Kind::Characters, text))
        return m_budgetFailure = failure.isEmpty()
                                     ? m_budget.input.refusalWithFigures(InputBudget::Kind::Characters)
                                     : failure;
    return std::nullopt;
}

inline bool XlsxSheetHandler::insideArray() const {
    if (m_arrays.empty())
        return false;
    const auto inside = [&](size_t index) { return insideArea(m_arrays[index], m_row, m_col); };
    if (const auto band = m_arrayBands.find(m_row >> kArrayBandShift); band != m_arrayBands.end())
        if (std::any_of(band->second.begin(), band->second.end(), inside))
            return true;
    return std::any_of(m_tallArrays.begin(), m_tallArrays.end(), inside);
}
