#include "io/ods/OdsContentHandler.h"

#include "formatkit/NumberText.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaAdjuster.h"
#include "formula/FormulaError.h"
#include "formula/FormulaRuns.h"
#include "formula/ParsedFormula.h"
#include "formula/functions/SerialDate.h"
#include "io/ImportLimits.h"
#include "io/TextCache.h"
#include "io/TextCells.h"
#include "io/ods/OdsCellAttributes.h"
#include "io/ods/OdsDates.h"
#include "io/ods/OdsNames.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsXml.h"
#include "io/ods/OpenFormula.h"
#include "io/xlsx/XlsxSharedStringsReader.h"
#include "io/xlsx/XlsxStyles.h"

#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using OdsXml::localName;

const QString kTooLarge = QStringLiteral("The sheet is larger than 1,048,576 rows by 16,384 columns.");
const QString kTooManyCells = QStringLiteral("The file holds more cells than a workbook can open.");
const QString kTooMuchText = ImportLimits::tooMuchText();
// What a formula read as the one above holds until its row is placed.
const QString kTranslatedLater = QStringLiteral("#N/A");
const QString kTooManyFormulas = QStringLiteral("The file repeats formulas more often than a workbook can open.");

// Characters that text:s may add to all cell texts of one file together.
constexpr qint64 kMaxExpandedSpaces = 64 * 1024 * 1024;

// The UTF-16 units of well-formed UTF-8: a unit for each character, two for
// one past the basic plane.
qint64 utf16Units(std::string_view utf8) {
    qint64 units = 0;
    for (const char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        units += (byte & 0xC0) != 0x80;
        units += byte >= 0xF0;
    }
    return units;
}

// The error a formula of an error code alone ("#N/A") gives, or none.
std::optional<QString> errorValueOf(std::string_view formula) {
    if (formula.size() < 2 || formula.size() > 16 || formula.front() != '#')
        return std::nullopt;
    const QString text = QString::fromLatin1(formula.data(), qsizetype(formula.size()));
    const std::optional<FormulaError> error = FormulaError::fromDisplayText(text);
    if (!error || error->description() != text)
        return std::nullopt;
    return text;
}

} // namespace

OdsContentHandler OdsContentHandler::rowsReader(std::vector<ParsedRow>* out) const {
    OdsContentHandler copy(*this);
    copy.reader = nullptr;
    copy.m_grid = Sheet(); // pieces leave placing rows to this one

    copy.m_pieceRows = out;
    copy.m_pieceLevel = 0;
    copy.m_formulaRuns = FormulaRuns(); // a piece's runs of formulas are its own
    copy.m_formulasAbove.clear();
    copy.m_pieceRowNumber = 0;
    copy.m_rowLikeAbove.clear();
    copy.m_texts = TextCells();
    return copy;
}

qint64 OdsContentHandler::rowsSpanned(const std::vector<ParsedRow>& rows) {
    qint64 span = 0;
    for (const ParsedRow& row : rows)
        span += row.repeat;
    return span;
}

void OdsContentHandler::shareFormulas(std::vector<ParsedRow>& rows, qint64 start) {
    qint64 position = start;
    for (ParsedRow& row : rows) {
        if (row.contentCells == 0) {
            position += row.repeat;
            continue;
        }
        if (row.repeat == 0)
            continue;
        if (position >= kMaxRows)
            return; // the table fails to open here
        const qint64 count = std::min(row.repeat, kMaxRows - position);
        if (count == 1) {
            shareFormulas(row, position);
            row.sharedAt = position;
        }
        position += count;
    }
}

bool OdsContentHandler::betweenRows() const {
    return failure.isEmpty() && m_inTable && !m_inRow && m_ignoreDepth == 0 && !m_numberStyles.reading();
}

void OdsContentHandler::startElement(std::string_view name, const XmlEventReader::Attributes& raw) {
    if (m_pieceRows) {
        // A piece holds whole rows and nothing between them but the stand-ins
        // of the tags of row groups and header rows, placed in order with them.
        if (m_pieceLevel++ == 1 && localName(name) != "table-row") {
            if (name != ParsedRow::kEdgeElement)
                return fail(QStringLiteral("Not a piece of rows."));
            if (failure.isEmpty()) {
                ParsedRow edge;
                edge.repeat = 0;
                edge.edge = true;
                m_pieceRows->push_back(std::move(edge));
            }
            return;
        }
    }
    if (!failure.isEmpty())
        return;
    if (m_ignoreDepth > 0) {
        ++m_ignoreDepth;
        return;
    }
    // A shape or picture anchored to a cell is no part of its text.
    if (m_drawings.inside())
        return m_drawings.element(name);
    if (OdsDrawings::startsObject(name))
        return m_drawings.start(name);
    const std::string_view local = localName(name);
    const bool inNumberStyle = m_numberStyles.reading();
    // A paragraph of a cell has no attribute read.
    if (local == "p" && !m_validationReader.inMessage() && !inNumberStyle && m_inCell) {
        if (!m_inP)
            startParagraph();
        return;
    }
    // A table's cells come by the million: their attributes are picked in one walk.
    if (!inNumberStyle && (local == "table-cell" || local == "covered-table-cell")) {
        if (m_inRow && !m_inCell)
            startCell(OdsCellAttributes(raw), local == "covered-table-cell");
        return;
    }
    const OdsAttributes a(raw);
    if (inNumberStyle)
        return m_numberStyles.element(local, a);
    if (m_numberStyles.start(name, local, a))
        return chargeStyle();
    // Paragraphs and rows come by the hundred thousand: they are told apart before the rest.
    if (local == "p" && !m_validationReader.inMessage()) {
        if (m_inCell && !m_inP)
            startParagraph();
    } else if (local == "table-row") {
        if (m_inTable)
            startRow(a);
    } else if (m_styles.start(local, a, m_numberStyles)) {
        if (local == "style" || local == "default-style")
            chargeStyle();
    } else if (local == "conditional-format") {
        ++conditionalFormats;
    } else if (autoFilters.start(local, a)) {
    } else if (local == "calculation-settings") {
        calculation.read(a);
    } else if (local == "null-date") {
        // Another null date than these two is kept in the 1899 system.
        // The date is read as a date: "1904-1-1" is the same day.
        date1904 = OdsDates::serial(a.text("date-value")) == double(SerialDate::k1904Shift);
    } else if (local == "named-range" || local == "named-expression") {
        // A name's formula is text the file holds, charged before it is read
        // (an array constant's items each as a string of its own).
        qint64 text = 0;
        for (const char* attribute : {"expression", "cell-range-address"})
            if (const auto value = a.value(attribute))
                text += ImportLimits::itemCharacters(*value);
        if (!budget->charge(InputBudget::Kind::Characters, text))
            return fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
        if (auto n = OdsNames::read(local == "named-range", a,
                                    m_inTable ? std::optional(m_sheetName) : std::nullopt))
            names.append(std::move(*n));
    } else if (m_validationReader.start(local, a)) {
        // A rule's condition (its bounds and list items), name and titles are
        // texts the file holds, as a cell's; each item of a list (after a
        // semicolon) is a string of its own.
        qint64 text = 0;
        for (int i = 0, n = raw.count(); i < n; ++i) {
            const std::string_view value = raw.valueAt(i);
            text += qint64(value.size()) +
                    qint64(std::count(value.begin(), value.end(), ';')) * XlsxSharedStringsReader::kCharactersPerItem;
        }
        chargeRuleText(text);
    } else if (local == "p" && m_validationReader.inMessage()) {
        m_validationReader.paragraph();
    } else if (local == "table") {
        // A table inside a sheet is not a sheet, nor is the copy of another
        // document's sheet the file keeps for the formulas that read it
        // ("'file:///book.xlsx'#Sheet1"): that is read as their kept values.
        if (m_inTable)
            m_ignoreDepth = 1;
        else
            startTable(a);
    } else if (local == "table-protection") {
        if (m_inTable && !m_inRow)
            m_tableOptions = OdsProtection::readOptions(a.raw());
    } else if (local == "spreadsheet") {
        structureProtected = a.value("structure-protected") == std::optional<std::string_view>("true");
        if (structureProtected)
            structureKey = OdsProtection::readKey(a.raw());
    } else if (local == "table-column") {
        if (m_inTable && !m_inRow)
            m_columns.read(a, m_styles);
    } else if (local == "table-row-group") {
        if (m_inTable && !m_inRow)
            m_rows.startGroup(m_rowPosition, a.value("display") == "false");
    } else if (local == "table-column-group") {
        if (m_inTable && !m_inRow)
            m_columns.startGroup(a.value("display") == "false");
    } else if (local == "annotation") {
        if (m_inCell && !m_inAnnotation) {
            m_inAnnotation = true;
            m_hasAnnotation = true;
        }
    } else if (m_inP) {
        if (local == "s")
            appendSpaces(a.count("c"));
        else if (local == "tab")
            appendText("\t");
        else if (local == "line-break")
            appendText("\n");
    }
}

void OdsContentHandler::endElement(std::string_view name) {
    if (m_pieceRows && --m_pieceLevel == 1 && name == ParsedRow::kEdgeElement)
        return;
    if (!failure.isEmpty())
        return;
    if (m_ignoreDepth > 0) {
        --m_ignoreDepth;
        return;
    }
    if (m_drawings.inside())
        return m_drawings.end(m_inRow ? m_rowDrawn : drawn);
    if (m_numberStyles.reading())
        return m_numberStyles.end();
    const std::string_view local = localName(name);
    if (local == "p") {
        m_inP = false;
    } else if (local == "table-cell" || local == "covered-table-cell") {
        if (m_inCell)
            endCell();
    } else if (local == "table-row") {
        if (m_inRow)
            endRow();
    } else if (local == "annotation") {
        m_inAnnotation = false;
    } else if (local == "table-row-group") {
        if (m_inTable && !m_inRow)
            m_rows.endGroup(m_rowPosition);
    } else if (local == "table-column-group") {
        if (m_inTable && !m_inRow)
            m_columns.endGroup();
    } else if (local == "table") {
        if (m_inTable)
            endTable();
    } else if (m_styles.end(local)) {
        // A style read anew: the ones cells and rows named last are looked up again.
        m_lastStyleName.clear();
        m_lastStyleFormat = nullptr;
        m_lastRowStyleName.clear();
        m_lastRowStyleHeight = {};
    } else {
        autoFilters.end(local);
        m_validationReader.end(local, m_validations);
    }
}

void OdsContentHandler::text(std::string_view text) {
    m_numberStyles.text(text);
    if (m_inP) {
        appendText(text);
    } else if (m_validationReader.inMessage()) {
        chargeRuleText(qint64(text.size()));
        m_validationReader.text(text);
    }
}

inline void OdsContentHandler::chargeRuleText(qint64 text) {
    if (!budget->charge(InputBudget::Kind::Characters, text))
        fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
}


inline void OdsContentHandler::fail(const QString& message) {
    if (failure.isEmpty())
        failure = message;
    reader->abort(message);
}

// A style, named, automatic or of numbers, costs memory however small its
// element: each is charged to the budget before it is kept.
inline void OdsContentHandler::chargeStyle() {
    if (!budget->charge(InputBudget::Kind::Elements, 1))
        fail(InputBudget::refusal(InputBudget::Kind::Elements));
}

bool OdsContentHandler::isExternalCopy(std::optional<std::string_view> name) {
    return name && name->size() > 3 && name->front() == '\'' && name->find("'#") != std::string_view::npos;
}

inline void OdsContentHandler::startTable(const OdsAttributes& a) {
    // Refused before the sheet is built: each one costs memory however empty.
    if (sheets.size() + otherDocumentTables.size() >= ImportLimits::kMaxSheets)
        return fail(ImportLimits::tooManySheets());
    m_inTable = true;
    m_otherDocumentTable = isExternalCopy(a.value("name"));
    m_sheetName = a.value("name") ? a.text("name") : QStringLiteral("Sheet %1").arg(sheets.size() + 1);
    // Its name is text the file holds (a copy of another document's sheet
    // names the document too).
    if (!budget->charge(InputBudget::Kind::Characters, m_sheetName.size()))
        return fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
    // A table whose style says it is not displayed is a hidden sheet.
    m_tableHidden = a.value("style-name") && m_styles.hidesTable(a.text("style-name"));
    m_tableProtected = a.value("protected") == std::optional<std::string_view>("true");
    m_tableKey = m_tableProtected ? OdsProtection::readKey(a.raw()) : std::nullopt;
    m_tableOptions = SheetProtectionOptions();
    m_grid = Sheet(QString(), kMaxRows, kMaxColumns);
    m_placedRows = 0;
    m_storedCells = 0;
    m_formulaRuns = FormulaRuns();
    m_pendingRows.clear();
    m_rowPosition = 0;
    m_columns = OdsTableColumns();
    m_rows = OdsTableRows();
    m_matrices.clear();
    m_openMatrices.clear();
    m_columnCount = 0;
    m_merges.clear();
    m_comments.clear();
    m_validations.takeRules();
}

inline void OdsContentHandler::startRow(const OdsAttributes& a) {
    m_inRow = true;
    m_rowRepeat = a.count("number-rows-repeated");
    ++m_pieceRowNumber;
    m_rowLikeAbove.clear();
    m_rowHeight = {};
    // Rows mostly name the style of the row before them, which is looked up once.
    if (const auto style = a.value("style-name")) {
        if (*style != std::string_view(m_lastRowStyleName.constData(), size_t(m_lastRowStyleName.size()))) {
            m_lastRowStyleName = QByteArray(style->data(), qsizetype(style->size()));
            m_lastRowStyleHeight = m_styles.rowHeight(QString::fromUtf8(m_lastRowStyleName));
        }
        m_rowHeight = m_lastRowStyleHeight;
    }
    // Rows a filter hides are hidden as much as rows the author hid.
    const auto visibility = a.value("visibility");
    m_rowHidden = visibility == "collapse" || visibility == "filter";
    // Room for the usual width, so that padding at the end rarely moves the row.
    m_row = CellRow();
    m_row.reserve(std::clamp<qint64>(m_columnCount, 26, 256));
    m_pendingCells.clear();
    m_cellPosition = 0;
    m_rowContentCells = 0;
    m_rowStyledCells = 0;
    m_rowMerges.clear();
    m_rowComments.clear();
    m_rowValidations.clear();
    m_rowMatrices.clear();
    m_rowSpaces = 0;
    m_rowCellElements = 0;
    m_rowFormulaCopyBytes = 0;
    m_rowText = 0;
    m_rowDrawn = {};
}

inline void OdsContentHandler::endRow() {
    m_inRow = false;
    // Trailing empty cells: every cell of a styled run, so borders and
    // fills on empty cells stay; one copy of a plain run, or of a styled
    // one that runs to the sheet's last column (the look of the rest of
    // the row, which the grid does not hold cell by cell). A plain run
    // before a styled one keeps its width.
    qsizetype lastStyled = -1;
    for (qsizetype i = 0; i < m_pendingCells.size(); ++i)
        if (styled(m_pendingCells[i].cell))
            lastStyled = i;
    for (qsizetype i = 0; i < m_pendingCells.size(); ++i) {
        const CellRun& run = m_pendingCells[i];
        const qint64 start = m_row.size();
        if (run.count <= 0 || start >= kMaxColumns)
            continue;
        const qint64 end = start + run.count;
        const bool every = i < lastStyled || (styled(run.cell) && !reachesRowEnd(end, i == lastStyled));
        appendEmpty(run.cell, every ? std::min(run.count, kMaxColumns - start) : 1);
    }
    m_pendingCells.clear();
    ParsedRow row{std::exchange(m_row, CellRow()),
                  m_rowRepeat,
                  m_rowContentCells,
                  m_rowStyledCells,
                  m_rowSpaces,
                  m_rowCellElements,
                  std::exchange(m_rowMerges, {}),
                  std::exchange(m_rowComments, {}),
                  std::exchange(m_rowValidations, {}),
                  std::exchange(m_rowMatrices, {}),
                  m_rowText};
    row.height = m_rowHeight.points;
    row.optimalHeight = m_rowHeight.optimal;
    row.hidden = m_rowHidden;
    row.formulaCopyBytes = m_rowFormulaCopyBytes;
    row.drawn = m_rowDrawn;
    row.likeAbove = std::exchange(m_rowLikeAbove, {});
    if (m_pieceRows) {
        m_expandedSpaces += row.expandedSpaces;
        m_pieceRows->push_back(std::move(row));
        return;
    }
    acceptRow(std::move(row));
}

bool OdsContentHandler::acceptRow(ParsedRow&& parsed) {
    if (!failure.isEmpty())
        return false;
    m_expandedSpaces += parsed.expandedSpaces;
    if (m_expandedSpaces > kMaxExpandedSpaces) {
        fail(kTooMuchText);
        return false;
    }
    if (!budget->charge(InputBudget::Kind::Characters, parsed.text)) {
        fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
        return false;
    }
    m_cellElements += parsed.cellElements;
    drawn += parsed.drawn;
    const qint64 repeat = parsed.repeat;
    m_rows.read(m_rowPosition, repeat, parsed.height, parsed.optimalHeight, parsed.hidden);
    CellRow& cells = parsed.cells;
    for (const auto& [name, col, count] : std::as_const(parsed.validations))
        m_validations.cover(name, m_rowPosition, repeat, col, count);
    for (const MatrixStart& m : std::as_const(parsed.matrices)) {
        const Matrix matrix{m_rowPosition, m.col, m_rowPosition + m.rows - 1, m.col + m.columns - 1};
        // Each area is charged whole as it is read: overlapping areas pass
        // the allowance instead of being walked again for each formula. A
        // repeated row holds the formula, and so its area, in every repeat.
        const qint64 area = std::max<qint64>(std::min<qint64>(matrix.bottom, kMaxRows - 1) - matrix.top + 1, 0) *
                            std::max<qint64>(std::min<qint64>(matrix.right, kMaxColumns - 1) - matrix.left + 1, 0);
        const qint64 most = InputBudget::allowance(InputBudget::Kind::Cells, budget->inputBytes());
        m_matrixCells += area * std::min<qint64>(repeat, kMaxRows);
        if (m_matrixCells > most) {
            fail(area > most ? kTooManyCells
                             : QStringLiteral("The file's matrix formulas cover more than %L1 cells.").arg(most));
            return false;
        }
        m_openMatrices.append(m_matrices.size());
        m_matrices.append(matrix);
    }
    if (!m_openMatrices.isEmpty())
        spillCachedValues(cells);
    m_columnCount = std::max<qint64>(m_columnCount, cells.size());

    if (parsed.contentCells == 0) {
        // Rows of default cells are kept as empty lists and share one row
        // of the sheet's width in the end.
        const bool plain = std::all_of(cells.cbegin(), cells.cend(), [](const Cell& c) {
            return c.formatPointer() == CellFormat::defaultFormat() && !c.hasComputedValue();
        });
        if (plain)
            cells.clear();
        if (plain && !m_pendingRows.isEmpty() && m_pendingRows.last().cells.isEmpty())
            m_pendingRows.last().count += repeat;
        else
            m_pendingRows.append({cells, repeat, plain ? 0 : parsed.styledCells});
        m_rowPosition += repeat;
        return true;
    }
    if (repeat == 0)
        return true;
    const qint64 start = m_rowPosition;
    if (start >= kMaxRows) {
        fail(kTooLarge);
        return false;
    }
    const qint64 count = std::min(repeat, kMaxRows - start);
    if (!chargeFormulaCopies(parsed, count))
        return false;
    // Styled empty cells count as the cells a file of the other format
    // would hold for them.
    if (!charge((parsed.contentCells + parsed.styledCells) * count))
        return false;
    // Empty rows before content keep their height.
    for (const RowRun& run : std::as_const(m_pendingRows)) {
        if (!charge(run.styledCells * run.count))
            return false;
        placeRows(run.cells, run.count);
    }
    m_pendingRows.clear();
    if (!chargeRecords(parsed, count))
        return false;
    if (count == 1) {
        if (parsed.sharedAt < 0) {
            shareFormulas(parsed, start);
        } else if (parsed.sharedAt != start) {
            Q_ASSERT(false);
            m_misplaced = true;
            return false;
        }
        // Read once: its cells move into the grid.
        if (!store(cells.size()))
            return false;
        m_grid.takeRow(int(start), cells);
        ++m_placedRows;
    } else {
        placeCopies(cells, start, count);
    }
    for (qint64 r = start; r < start + count; ++r) {
        for (const RowMerge& m : std::as_const(parsed.merges)) {
            const qint64 endRow = std::min<qint64>(r + m.rowSpan - 1, kMaxRows - 1);
            const qint64 endCol = std::min<qint64>(m.col + m.colSpan - 1, kMaxColumns - 1);
            m_merges.append({int(m.col), int(r), int(endCol), int(endRow)});
        }
        for (const auto& [col, text] : std::as_const(parsed.comments))
            m_comments.insert(Sheet::commentKey(int(col), int(r)), text);
    }
    m_rowPosition = start + count;
    return true;
}

inline void OdsContentHandler::endTable() {
    m_inTable = false;
    // Trailing empty rows: every row of a run with styled cells, unless it
    // runs to the sheet's last row (the look of the rest of the sheet);
    // one copy of any other run after the last styled one.
    qsizetype lastStyled = -1;
    for (qsizetype i = 0; i < m_pendingRows.size(); ++i)
        if (m_pendingRows[i].styledCells > 0)
            lastStyled = i;
    for (qsizetype i = 0; i < m_pendingRows.size(); ++i) {
        const RowRun& run = m_pendingRows[i];
        if (run.count <= 0 || m_placedRows >= kMaxRows)
            continue;
        const bool every = i < lastStyled || (run.styledCells > 0 &&
                                              !reachesTableEnd(m_placedRows + run.count, i == lastStyled));
        if (every && !charge(run.styledCells * run.count))
            return;
        placeRows(run.cells, every ? run.count : 1);
    }
    m_pendingRows.clear();
    const qint64 rowTotal = m_placedRows;

    qint64 columns = std::max<qint64>(m_columnCount, 26);
    qint64 rows = std::max<qint64>(rowTotal, 500);
    for (const MergedRegion& m : std::as_const(m_merges)) {
        columns = std::max<qint64>(columns, m.endCol + 1);
        rows = std::max<qint64>(rows, m.endRow + 1);
    }
    if (!spreadMatrices())
        return;
    for (const Matrix& m : std::as_const(m_matrices)) {
        columns = std::max<qint64>(columns, std::min<qint64>(m.right, kMaxColumns - 1) + 1);
        rows = std::max<qint64>(rows, std::min<qint64>(m.bottom, kMaxRows - 1) + 1);
    }
    // What the rows store: each distinct row once (its copies share it), as
    // wide as its cells reach (rows are not padded to the widest one), and
    // one row of the sheet's width for the rows that hold nothing.
    m_gridCells += m_storedCells + columns;
    if (m_gridCells > InputBudget::allowance(InputBudget::Kind::Cells, budget->inputBytes()))
        return fail(kTooManyCells);

    // The rows were placed as they were read.
    Sheet sheet(m_sheetName, int(rows), int(columns));
    sheet.swapCells(m_grid);
    sheet.resize(int(rows), int(columns));
    m_grid = Sheet();
    m_columns.applyTo(sheet, m_styles.digit());
    m_rows.applyTo(sheet, m_rowPosition, reachesTableEnd(m_rowPosition, true));
    sheet.mergedRegions = m_merges;
    sheet.cellComments = m_comments;
    sheet.isHidden = m_tableHidden;
    sheet.isProtected = m_tableProtected;
    sheet.protectionPassword = m_tableKey;
    sheet.protectionOptions = m_tableOptions;
    sheet.dataValidations = m_validations.takeRules();
    (m_otherDocumentTable ? otherDocumentTables : sheets).append(std::move(sheet));
}

// A matrix formula covers the area its cell names, as other programs read
// it, whether or not the file writes rows and cells for all of it: each cell
// of the area no other formula holds is one of its results (flagged, with no
// value where the file gave none), so the formula fills its whole area. An
// area larger than the cells left to the workbook fails before it is walked;
// each cell the file did not write is charged as it is made.
bool OdsContentHandler::spreadMatrices() {
    for (const Matrix& m : std::as_const(m_matrices)) {
        const qint64 bottom = std::min<qint64>(m.bottom, kMaxRows - 1);
        const qint64 right = std::min<qint64>(m.right, kMaxColumns - 1);
        if ((bottom - m.top + 1) * (right - m.left + 1) > budget->left(InputBudget::Kind::Cells)) {
            fail(kTooManyCells);
            return false;
        }
        for (qint64 r = m.top; r <= bottom; ++r) {
            for (qint64 c = m.left; c <= right; ++c) {
                if (r == m.top && c == m.left)
                    continue;
                const Cell& cell = m_grid.cellAt(int(r), int(c));
                if (cell.hasFormula() || cell.isSpillResult())
                    continue;
                if (!charge(1) || !store(1))
                    return false;
                Cell* spilled = m_grid.cellPtr(int(r), int(c));
                spilled->setSpillResult(true);
            }
        }
    }
    return true;
}

// Counts the cells of a distinct row about to be stored (as wide as its
// cells reach) against the most a workbook's sheets store; false (and
// failed) past it. Its copies share it.
inline bool OdsContentHandler::store(qint64 cells) {
    m_storedCells += cells;
    if (m_gridCells + m_storedCells <= InputBudget::allowance(InputBudget::Kind::Cells, budget->inputBytes()))
        return true;
    fail(kTooManyCells);
    return false;
}

// Counts cells against the workbook's cap; false (and failed) past it.
inline bool OdsContentHandler::charge(qint64 cells) {
    if (budget->charge(InputBudget::Kind::Cells, cells))
        return true;
    fail(kTooManyCells);
    return false;
}

// Counts the merges and comments a row repeated `count` times copies, and
// the comments' texts, before they are made; false (and failed) past the
// budget.
inline bool OdsContentHandler::chargeRecords(const ParsedRow& parsed, qint64 count) {
    if (parsed.merges.isEmpty() && parsed.comments.isEmpty())
        return true;
    if (!budget->charge(InputBudget::Kind::Elements, (parsed.merges.size() + parsed.comments.size()) * count)) {
        fail(InputBudget::refusal(InputBudget::Kind::Elements));
        return false;
    }
    qint64 text = 0;
    for (const auto& comment : std::as_const(parsed.comments))
        text += comment.second.size();
    if (!budget->charge(InputBudget::Kind::Characters, text * count)) {
        fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
        return false;
    }
    return true;
}

// Counts the copies of formulas a row repeated `count` times holds against
// their budget, before they are made; false (and failed) past it. The row's
// first copy brings its formulas repeated across columns; each further copy
// a form of every formula whose text reads otherwise one row down.
inline bool OdsContentHandler::chargeFormulaCopies(const ParsedRow& parsed, qint64 count) {
    qint64 bytes = parsed.formulaCopyBytes;
    if (count > 1) {
        qint64 perCopy = 0;
        QString last;
        bool moves = false;
        for (const Cell& cell : parsed.cells) {
            if (!cell.hasFormula())
                continue;
            const QString text = cell.formula();
            if (text != last) { // copies across columns hold one text
                last = text;
                moves = !FormulaAdjuster(text).shiftedEquals(1, 0, text);
            }
            if (moves)
                perCopy += OdsReader::kAnchoredCopyBytes;
            if (perCopy > OdsReader::kMaxFormulaCopyBytes)
                break;
        }
        bytes += std::min(perCopy, OdsReader::kMaxFormulaCopyBytes + 1) * (count - 1);
    }
    m_formulaCopyBytes += std::min(bytes, OdsReader::kMaxFormulaCopyBytes + 1);
    if (m_formulaCopyBytes <= OdsReader::kMaxFormulaCopyBytes)
        return true;
    fail(kTooManyFormulas);
    return false;
}

// Where a run of empty cells ending at `end` reaches the end of the row:
// the grid's last column, or, for the row's last run, the last column of
// the smaller grids other programs write (256 or 1,024 columns).
inline bool OdsContentHandler::reachesRowEnd(qint64 end, bool last) {
    return end >= kMaxColumns || (last && (end == 256 || end == 1024));
}

// Appends `count` copies of an empty cell to the row being read.
inline void OdsContentHandler::appendEmpty(const Cell& cell, qint64 count) {
    for (qint64 i = 0; i < count; ++i)
        m_row.append(cell);
    if (styled(cell))
        m_rowStyledCells += count;
}

// Writes `count` copies of a row into the table's grid below the rows
// placed before.
inline void OdsContentHandler::placeRows(const CellRow& cells, qint64 count) {
    if (!cells.isEmpty()) {
        if (!store(cells.size()))
            return;
        for (qint64 r = m_placedRows; r < std::min<qint64>(m_placedRows + count, kMaxRows); ++r)
            m_grid.setRow(int(r), cells);
    }
    m_placedRows += count;
}

// Places `count` copies of a row from `start` on. Each formula keeps its
// text in every copy; it is parsed once, and the copies share its tree: a
// text that reads the same cells one row down shares the form itself,
// another takes the form anchored at each copy's cell.
inline void OdsContentHandler::placeCopies(CellRow& cells, qint64 start, qint64 count) {
    struct Copied {
        qsizetype col;
        ParsedFormulaPtr form;
        bool moves;
    };
    QVarLengthArray<Copied, 16> formulas;
    for (qsizetype c = 0; c < cells.size(); ++c) {
        const Cell& cell = cells.at(c);
        if (!cell.hasFormula() || cell.isArrayFormula() || cell.sharedFormula())
            continue;
        const QString text = cell.formula();
        ParsedFormulaPtr form = ParsedFormula::parse(text, int(start), int(c));
        const bool moves = !form->hasTextAt(text, int(start) + 1, int(c));
        formulas.append({c, std::move(form), moves});
    }
    if (formulas.isEmpty())
        return placeRows(cells, count);
    if (!store(cells.size()))
        return;
    const qint64 end = std::min<qint64>(start + count, kMaxRows);
    for (qint64 r = start; r < end; ++r) {
        for (const Copied& f : std::as_const(formulas)) {
            const int col = int(f.col);
            const ParsedFormulaPtr form = r == start || !f.moves ? f.form : f.form->anchoredAt(int(r), col);
            cells[f.col].setSharedFormula(form.ref(), int(r), col);
        }
        m_grid.setRow(int(r), cells);
    }
    m_placedRows += count;
}

// Formulas down a column that differ only by where they stand share one
// parsed form (see FormulaRuns); only a row read once has a place to read them at.
inline void OdsContentHandler::shareFormulas(ParsedRow& parsed, qint64 row) {
    CellRow& cells = parsed.cells;
    auto likeAbove = parsed.likeAbove.begin();
    for (qsizetype c = 0; c < cells.size(); ++c) {
        if (likeAbove != parsed.likeAbove.end() && likeAbove->first == c) {
            // The form of the cell above where it has one; else the text.
            const std::string& text = (likeAbove++)->second;
            if (SharedFormulaRef form = m_formulaRuns.formBelowLast(int(row), int(c))) {
                cells[c].setSharedFormula(std::move(form), int(row), int(c));
                continue;
            }
            cells[c].setFormula(OpenFormula::toEngine(QString::fromUtf8(text.data(), qsizetype(text.size()))));
        }
        const Cell& cell = cells.at(c);
        if (!cell.hasFormula() || cell.isArrayFormula() || cell.sharedFormula())
            continue;
        if (SharedFormulaRef form = m_formulaRuns.formFor(cell.formula(), int(row), int(c)))
            cells[c].setSharedFormula(std::move(form), int(row), int(c));
    }
    Q_ASSERT(likeAbove == parsed.likeAbove.end());
    parsed.likeAbove.clear();
}

inline bool OdsContentHandler::readsAsAbove(std::string_view text, bool matrix) {
    // Columns past these are read as they come: few files hold formulas there.
    constexpr qint64 kColumnsFollowed = 1024;
    if (!m_pieceRows || m_rowRepeat != 1 || m_cellRepeat != 1 || matrix || m_cellPosition >= kColumnsFollowed)
        return false;
    if (size_t(m_cellPosition) >= m_formulasAbove.size())
        m_formulasAbove.resize(size_t(m_cellPosition) + 1);
    FormulaAbove& above = m_formulasAbove[size_t(m_cellPosition)];
    const bool below = above.row == m_pieceRowNumber - 1 && OpenFormula::readsOneRowBelow(above.text, text);
    above.text.assign(text);
    above.row = m_pieceRowNumber;
    return below;
}

inline void OdsContentHandler::startCell(const OdsCellAttributes& a, bool covered) {
    using A = OdsCellAttributes;
    m_inCell = true;
    ++m_rowCellElements;
    m_cell = Cell();
    m_text.clear();
    m_textUnits = 0;
    m_paragraphs = 0;
    m_annotation.clear();
    m_annotationUnits = 0;
    m_annotationParagraphs = 0;
    m_hasAnnotation = false;
    m_inAnnotation = false;
    m_cellRepeat = OdsAttributes::repeatCount(a[A::Repeated]);
    m_cellValidation.clear();
    if (const auto validation = a[A::Validation])
        m_cellValidation = QString::fromUtf8(validation->data(), qsizetype(validation->size()));
    m_colSpan = covered ? 1 : OdsAttributes::repeatCount(a[A::ColumnsSpanned]);
    m_rowSpan = covered ? 1 : OdsAttributes::repeatCount(a[A::RowsSpanned]);

    m_typedValue.reset();
    m_stringValue.reset();
    m_defaultFormatId = 0;
    const auto type = a[A::ValueType];
    m_stringType = type == "string";
    const auto decoded = [](std::optional<std::string_view> v) {
        return v ? QString::fromUtf8(v->data(), qsizetype(v->size())) : QString();
    };
    if (type == "float" || type == "currency" || type == "percentage") {
        // The text is kept only where it is not the number's own form.
        if (const auto text = a[A::Value])
            if (const auto n = NumberText::parse(*text))
                m_typedValue =
                    CellValue::number(*n, NumberText::isCanonical(*text, *n)
                                              ? QString()
                                              : QString::fromUtf8(text->data(), qsizetype(text->size())));
    } else if (type == "date") {
        // A date is its day serial, shown as a date.
        if (auto serial = OdsDates::serial(decoded(a[A::DateValue]))) {
            if (date1904)
                *serial -= double(SerialDate::k1904Shift);
            m_typedValue = CellValue::number(*serial);
            m_defaultFormatId = *serial == std::floor(*serial) ? 14 : 22;
        }
    } else if (type == "time") {
        if (const auto days = OdsDates::durationDays(decoded(a[A::TimeValue]))) {
            m_typedValue = CellValue::number(*days);
            m_defaultFormatId = 21;
        }
    } else if (type == "boolean") {
        const auto b = a[A::BooleanValue];
        if (b == "true" || b == "1")
            m_typedValue = CellValue::boolean(true);
        else if (b == "false" || b == "0")
            m_typedValue = CellValue::boolean(false);
    } else if (type == "string" && a[A::StringValue]) {
        m_stringValue = std::string(*a[A::StringValue]);
    }
    if (const auto f = a[A::Formula]) {
        std::string_view formula = *f;
        // Older files name their formulas' syntax "oooc": its references
        // are written as OpenFormula's.
        for (std::string_view prefix : {"of:=", "of:", "oooc:=", "oooc:", "="}) {
            if (formula.starts_with(prefix)) {
                formula.remove_prefix(prefix.size());
                break;
            }
        }
        const bool matrix = a[A::MatrixColumns] || a[A::MatrixRows];
        // A formula read as the one above one row down is translated only
        // where that cell's form does not serve, once the row is placed.
        if (const std::optional<QString> error = matrix ? std::nullopt : errorValueOf(formula)) {
            // The format has no type for an error a cell holds as its value:
            // every program writes one as the formula of its code alone.
            m_typedValue = CellValue::error(*error);
            m_stringValue.reset();
        } else if (const std::optional<QString> unparsed =
                       OpenFormula::mayBeUnparsed(formula)
                           ? OpenFormula::unparsedToEngine(QString::fromUtf8(formula.data(), qsizetype(formula.size())))
                           : std::nullopt) {
            // A text no program could parse, kept as its writer had it.
            m_cell.setFormula(*unparsed);
        } else if (readsAsAbove(*f, matrix)) {
            m_cell.setFormula(kTranslatedLater);
            m_rowLikeAbove.emplace_back(m_cellPosition, std::string(formula));
        } else {
            // Another document's cells ("['file:///b.ods'#$Sheet1.A1]") are
            // named as another workbook's once the whole content is read.
            if (formula.find("'#") != std::string_view::npos)
                readsOtherDocuments->store(true, std::memory_order_relaxed);
            m_cell.setFormula(
                OpenFormula::toEngine(QString::fromUtf8(formula.data(), qsizetype(formula.size()))));
        }
        const qint64 matrixColumns = OdsAttributes::repeatCount(a[A::MatrixColumns]);
        const qint64 matrixRows = OdsAttributes::repeatCount(a[A::MatrixRows]);
        // A matrix formula computes element by element over its area, which it keeps.
        m_cell.setArrayFormula(matrix);
        if (m_cell.isArrayFormula())
            m_cell.setArrayRange(int(std::min<qint64>(matrixRows, kMaxRows)),
                                 int(std::min<qint64>(matrixColumns, kMaxColumns)));
        if (matrixColumns > 1 || matrixRows > 1)
            m_rowMatrices.append({m_cellPosition, matrixRows, matrixColumns});
    }
    m_cellOwnStyle = bool(a[A::StyleName]);
    if (const auto style = a[A::StyleName]) {
        // A cell that names a style ("Default" too, or one the file lacks)
        // shows it, not its column's.
        const CellFormat* format = cellFormatNamed(*style);
        m_cell.setFormatPointer(Sheet::ownFormat(format ? format : CellFormat::defaultFormat(),
                                                 m_columns.format(m_cellPosition)));
    } else {
        m_cell.setFormatPointer(m_columns.format(m_cellPosition));
    }
    showDate(m_cell);
}

// A date or time whose style shows no date still shows as one.
inline void OdsContentHandler::showDate(Cell& cell) const {
    if (m_defaultFormatId != 0 && !OdsNumberStyle::isDateCode(cell.format().numberFormat.value_or(QString())) &&
        (cell.format().numberFormatId < 14 || cell.format().numberFormatId > 22)) {
        const int id = m_defaultFormatId;
        cell.editFormat([id](CellFormat& f) {
            f.numberFormatId = id;
            f.numberFormat = XlsxStyles::builtInNumberFormats().value(id);
        });
    }
}

// The format of the cell style `name`; cells of a run mostly name the
// style of the cell before them, which is looked up once.
inline const CellFormat* OdsContentHandler::cellFormatNamed(std::string_view name) {
    if (name != std::string_view(m_lastStyleName.constData(), size_t(m_lastStyleName.size()))) {
        m_lastStyleName = QByteArray(name.data(), qsizetype(name.size()));
        m_lastStyleFormat = m_styles.cellFormat(QString::fromUtf8(m_lastStyleName));
    }
    return m_lastStyleFormat;
}

inline void OdsContentHandler::startParagraph() {
    m_inP = true;
    if ((m_inAnnotation ? m_annotationParagraphs : m_paragraphs) > 0) {
        m_rowText += kLineWeight;
        if (m_rowText > budget->left(InputBudget::Kind::Characters))
            return fail(budget->refusalWithFigures(InputBudget::Kind::Characters));
    }
    if (m_inAnnotation) {
        if (m_annotationParagraphs++ > 0)
            appendText("\n");
    } else if (m_paragraphs++ > 0) {
        appendText("\n");
    }
}

// A cell's text and note grow piece by piece (paragraphs, spans): one
// that passes what a text may hold is refused as it grows.
// Texts are gathered as UTF-8 and decoded only where a cell keeps them
// (a number's displayed text is only counted); their lengths count UTF-16
// units, as the decoded texts have.
// The text shown for a value the cell's attributes give is only counted.
inline void OdsContentHandler::appendText(std::string_view utf8) {
    std::string& to = m_inAnnotation ? m_annotation : m_text;
    qint64& units = m_inAnnotation ? m_annotationUnits : m_textUnits;
    const qint64 added = utf16Units(utf8);
    if (units + added > XmlEventReader::kMaxTextBytes)
        return fail(QStringLiteral("A text in the file is longer than %1 MB.")
                        .arg(XmlEventReader::kMaxTextBytes >> 20));
    // An empty string value may stand for the error its paragraph shows.
    if (m_inAnnotation || !(m_typedValue || (m_stringValue && !m_stringValue->empty())))
        to += utf8;
    units += added;
}

inline void OdsContentHandler::appendSpaces(qint64 count) {
    m_rowSpaces += count;
    if (m_expandedSpaces + m_rowSpaces > kMaxExpandedSpaces)
        return fail(kTooMuchText);
    appendText(std::string(size_t(count), ' '));
}

inline void OdsContentHandler::endCell() {
    m_inCell = false;
    if (!m_cellValidation.isEmpty() && m_validations.isDefined(m_cellValidation))
        m_rowValidations.append({m_cellValidation, m_cellPosition, m_cellRepeat});
    m_inP = false;
    m_inAnnotation = false;
    // A formula's cached result is its computed text; the typed value wins
    // over the displayed text, which may be formatted.
    // A string is a text whatever it looks like; its value, where the file
    // gives one apart, is that value rather than the text shown.
    // The text shown for a typed value is neither kept nor counted.
    // LibreOffice writes an error, a formula's result or a cell's own value,
    // as a string of an empty value whose paragraph shows the error.
    std::optional<QString> error;
    if (m_stringType && m_stringValue && m_stringValue->empty() && !m_text.empty()) {
        const QString text = QString::fromUtf8(m_text);
        error = OpenFormula::standardErrorOf(text);
        if (!error && FormulaError::fromDisplayText(text))
            error = text;
    }
    if (error) {
        m_stringValue.reset();
        m_typedValue = CellValue::error(*error);
    }
    const std::string& bytes = m_stringValue ? *m_stringValue : m_text;
    const qint64 shown = m_typedValue ? 0 : &bytes == &m_text ? m_textUnits : utf16Units(bytes);
    m_rowText += m_hasAnnotation ? m_annotationUnits : 0;
    // A text repeated is held once, and charged once.
    if (m_cell.hasFormula() || m_typedValue || bytes.empty())
        m_rowText += shown;
    if (m_cell.hasFormula()) {
        const QString text = m_typedValue ? QString() : TextCache::fromUtf8(bytes);
        if (m_typedValue)
            m_cell.setResult(*m_typedValue);
        else if (const std::optional<QString> error = OpenFormula::standardErrorOf(text))
            m_cell.setResult(CellValue::error(*error));
        else if (m_stringType)
            m_cell.setResult(CellValue::fromText(text)); // "001" stays a text, "" the empty text
        else if (!text.isEmpty())
            m_cell.setComputedValue(text);
    } else if (m_typedValue) {
        m_cell.setContent(*m_typedValue);
    } else if (!bytes.empty()) {
        m_cell.copyContentFrom(m_texts.cell(bytes));
        if (m_texts.made())
            m_rowText += shown;
    }
    const bool merges = m_colSpan > 1 || m_rowSpan > 1;
    const QString annotation = m_hasAnnotation ? TextCache::fromUtf8(m_annotation) : QString();
    const bool content = m_cell.kind() != Cell::Kind::Empty || m_cell.hasFormula() || m_hasAnnotation ||
                         merges || m_cell.isSpillResult();
    if (!content) {
        pendEmptyCells();
        return;
    }
    if (m_cellRepeat == 0)
        return;
    const qint64 start = m_cellPosition;
    if (start >= kMaxColumns)
        return fail(kTooLarge);
    const qint64 count = std::min(m_cellRepeat, kMaxColumns - start);
    // Empty cells before content keep their width.
    for (const CellRun& run : std::as_const(m_pendingCells))
        appendEmpty(run.cell, run.count);
    m_pendingCells.clear();
    if (m_cell.hasFormula() && count > 1) {
        // Each copy across the row is parsed on its own.
        const qint64 copies = (count - 1) * OdsReader::formulaCopyBytes(m_cell.formula().size());
        m_rowFormulaCopyBytes = std::min(m_rowFormulaCopyBytes + copies, OdsReader::kMaxFormulaCopyBytes + 1);
    }
    for (qint64 i = 0; i < count; ++i) {
        // A cell of no style of its own repeated across columns takes each
        // column's look.
        if (i > 0 && m_columns.format(start + i) != m_columns.format(start + i - 1)) {
            if (!m_cellOwnStyle) {
                m_cell.setFormatPointer(m_columns.format(start + i));
                showDate(m_cell);
            } else {
                m_cell.setFormatPointer(Sheet::ownFormat(m_cell.formatPointer(), m_columns.format(start + i)));
            }
        }
        // The last copy takes the cell itself: the next cell starts afresh.
        if (i + 1 == count)
            m_row.append(std::move(m_cell));
        else
            m_row.append(m_cell);
        if (merges)
            m_rowMerges.append({start + i, m_colSpan, m_rowSpan});
        if (m_hasAnnotation)
            m_rowComments.append({start + i, annotation});
    }
    m_rowContentCells += count;
    m_cellPosition = start + count;
}

// The format the cells of column `col` take that name no style of their own.
// Empty cells wait until the row tells whether content follows them. Where
// a run of them has the look of the columns it crosses, that look is the
// columns' (kept with the sheet), not its cells': they are plain cells
// here, so that a padding run to the sheet's end costs nothing.
inline void OdsContentHandler::pendEmptyCells() {
    const CellFormat* own = m_cellOwnStyle ? m_cell.formatPointer() : nullptr;
    qint64 position = m_cellPosition;
    const qint64 end = std::min<qint64>(m_cellPosition + m_cellRepeat, kMaxColumns);
    while (position < end) {
        const qint64 next = std::min(end, m_columns.formatEnd(position));
        const CellFormat* column = m_columns.format(position);
        Cell cell = m_cell;
        const CellFormat* format = own ? Sheet::ownFormat(own, column) : CellFormat::defaultFormat();
        cell.setFormatPointer(format == column ? CellFormat::defaultFormat() : format);
        m_pendingCells.append({cell, next - position});
        position = next;
    }
    m_cellPosition += m_cellRepeat;
}

// Values inside a matrix formula's area are the cached values of its
// result, spilled from it. The row meets only the matrices still open at it,
// their columns joined into spans, so a row costs what covers it.
void OdsContentHandler::spillCachedValues(CellRow& cells) {
    m_openMatrices.removeIf([&](qsizetype i) { return m_matrices.at(i).bottom < m_rowPosition; });
    QList<std::pair<qint64, qint64>> spans;
    for (const qsizetype i : std::as_const(m_openMatrices))
        spans.append({m_matrices.at(i).left, m_matrices.at(i).right});
    std::sort(spans.begin(), spans.end());
    qsizetype joined = 0;
    for (qsizetype i = 0; i < spans.size(); ++i) {
        const std::pair<qint64, qint64> span = spans.at(i);
        if (joined > 0 && span.first <= spans[joined - 1].second + 1)
            spans[joined - 1].second = std::max(spans[joined - 1].second, span.second);
        else
            spans[joined++] = span;
    }
    spans.resize(joined);
    qsizetype at = 0;
    for (qsizetype c = 0; c < cells.size() && at < spans.size(); ++c) {
        while (at < spans.size() && spans[at].second < c)
            ++at;
        if (at == spans.size() || c < spans[at].first)
            continue;
        // A matrix's own first cell holds its formula and is left as it is.
        Cell& cell = cells[c];
        if (!cell.hasFormula() && !cell.content().isEmpty()) {
            const CellValue value = cell.content();
            cell.clearValue();
            cell.setResult(value);
            cell.setSpillResult(true);
        }
    }
}