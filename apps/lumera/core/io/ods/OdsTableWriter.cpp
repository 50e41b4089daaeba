#include "io/ods/OdsTableWriter.h"

#include "formula/functions/SerialDate.h"
#include "io/SavedValue.h"
#include "io/ods/OdsDates.h"
#include "io/ods/OdsLinkValues.h"
#include "io/ods/OdsNameWriter.h"
#include "io/ods/OdsNumberStyle.h"
#include "io/ods/OdsProtection.h"
#include "io/ods/OdsRowGroups.h"
#include "io/ods/OdsSaveBudget.h"
#include "io/ods/OdsStyleWriter.h"
#include "io/ods/OdsValidationWriter.h"
#include "io/ods/OdsValidations.h"
#include "io/ods/OdsXml.h"
#include "io/ods/OpenFormula.h"
#include "model/CellTextFormatter.h"
#include "model/SheetGeometry.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <vector>

using OdsXml::appendAttribute;
using OdsXml::appendParagraphs;

void OdsTableWriter::write(QByteArray& out, const Sheet& sheet, const OdsSheetPlan& plan, const QString& name,
                           const SpillAreas& spills, int validationBase) {
    // Rows are asked in order: the rules are indexed by row once.
    OdsValidations::RowIndex rowRules(plan.validationAreas);
    const auto rowValidations = [&](int row) {
        return OdsValidationWriter::RowValidations{rowRules.at(row), validationBase, &plan};
    };
    // A row's runs of validation names, worked out again only where its rules change.
    OdsValidationWriter::RowValidations runsFor; // no rules: no names
    OdsValidationWriter::RowRuns runs;
    const auto runsOf = [&](const OdsValidationWriter::RowValidations& validations) -> const auto& {
        if (!(validations == runsFor)) {
            runsFor = validations;
            runs = OdsValidationWriter::RowRuns(validations);
        }
        return runs;
    };
    out += "<table:table";
    appendAttribute(out, "table:name", name);
    if (sheet.isHidden)
        out += R"( table:style-name="ta-hidden")";
    if (sheet.isProtected)
        out += R"( table:protected="true")" + OdsProtection::keyAttributes(sheet.protectionPassword);
    out += '>';
    if (sheet.isProtected)
        out += OdsProtection::optionsElement(sheet.protectionOptions);
    // Columns, and below them runs of blank rows and cells, are written
    // once with a repeat count: a sheet whose far corner is used stays small.
    // A column's own look is its default cell style: its empty cells take it.
    ColumnRuns<int> columnCellStyles;
    for (const auto& run : sheet.columnFormats)
        if (const int style = m_styles.cellStyle(run.value))
            columnCellStyles.assign(run.first, run.last, style);
    writeColumns(out, sheet, columnCellStyles);
    // Rows of no height of their own are of the height other programs work
    // out, the sheet's until their content asks for more.
    m_defaultRowStyle = m_styles.rowStyle(OdsStyleWriter::defaultRowHeight(sheet), true);
    m_rowsHidden = OdsStyleWriter::rowsHidden(sheet);
    OdsRowGroups groups(sheet, plan.rows);
    m_groups = &groups;
    m_filtered = &plan.filteredRows;
    m_grown = &plan.grownRows;

    QSet<int> commentRows;
    for (auto it = plan.comments.constBegin(); it != plan.comments.constEnd(); ++it)
        commentRows.insert(int(it.key() / std::max(plan.columns, 1)));

    // Merges are accepted in order, each only where no earlier one lies:
    // coveredUntil[c] is the last row an accepted merge covers in column c.
    QList<int> coveredUntil(plan.columns, -1);
    int lastCovered = -1;
    QSet<int> coverEnds;                        // rows after which an accepted merge no longer covers
    QHash<qint64, std::pair<int, int>> anchors; // row * columns + col -> spans
    qsizetype nextMerge = 0;
    // A row that stores nothing of its own: what it writes follows from
    // the merges over it and its validations alone.
    const auto emptyRow = [&](int r) {
        if (commentRows.contains(r))
            return false;
        if (nextMerge < plan.merges.size() && plan.merges[nextMerge].startRow == r)
            return false;
        for (const Cell& cell : sheet.storedRow(r))
            if (!isBlank(cell) || m_styles.cellStyle(cell.formatPointer()) != 0)
                return false;
        return true;
    };
    const auto plainRow = [&](int r) { return r > lastCovered && emptyRow(r); };
    for (int r = 0; r < plan.rows;) {
        const OdsValidationWriter::RowValidations validations = rowValidations(r);
        if (plainRow(r)) {
            int next = r + 1;
            while (next < plan.rows && groups.joins(next) && plainRow(next) &&
                   rowValidations(next) == validations && rowLook(sheet, next) == rowLook(sheet, r))
                ++next;
            groups.open(out, r);
            out += "<table:table-row";
            appendRowLook(out, sheet, r);
            appendRepeat(out, "table:number-rows-repeated", next - r);
            out += '>';
            const OdsValidationWriter::RowRuns& names = runsOf(validations);
            for (int c = 0; c < plan.columns;) {
                const auto& run = names.at(c);
                const int end = std::min(run.end, plan.columns);
                out += "<table:table-cell";
                appendRepeat(out, "table:number-columns-repeated", end - c);
                if (!run.name.isEmpty())
                    appendAttribute(out, "table:content-validation-name", run.name);
                out += "/>";
                c = end;
            }
            out += "</table:table-row>";
            groups.close(out, next - 1);
            r = next;
            flushFull(out);
            continue;
        }
        // Empty rows under the same merges are one row written with a
        // repeat count, so a merge costs what its rows store, not its area.
        int repeatRows = 1;
        if (emptyRow(r)) {
            while (r + repeatRows < plan.rows && !coverEnds.contains(r + repeatRows - 1) &&
                   groups.joins(r + repeatRows) && emptyRow(r + repeatRows) && rowValidations(r + repeatRows) == validations &&
                   rowLook(sheet, r + repeatRows) == rowLook(sheet, r))
                ++repeatRows;
        }
        while (nextMerge < plan.merges.size() && plan.merges[nextMerge].startRow == r) {
            const MergedRegion& m = plan.merges[nextMerge++];
            bool free = true;
            for (int c = m.startCol; c <= m.endCol && free; ++c)
                free = coveredUntil[c] < r;
            if (!free)
                continue;
            for (int c = m.startCol; c <= m.endCol; ++c)
                coveredUntil[c] = m.endRow;
            lastCovered = std::max(lastCovered, m.endRow);
            coverEnds.insert(m.endRow);
            anchors.insert(qint64(r) * plan.columns + m.startCol,
                           {m.endCol - m.startCol + 1, m.endRow - m.startRow + 1});
        }
        groups.open(out, r);
        out += "<table:table-row";
        appendRowLook(out, sheet, r);
        appendRepeat(out, "table:number-rows-repeated", repeatRows);
        out += '>';
        const OdsValidationWriter::RowRuns& names = runsOf(validations);
        for (int c = 0; c < plan.columns;) {
            const qint64 key = qint64(r) * plan.columns + c;
            const auto anchor = anchors.constFind(key);
            const bool isAnchor = anchor != anchors.constEnd();
            const bool covered = !isAnchor && coveredUntil[c] >= r;
            const auto comment = plan.comments.constFind(key);
            const Cell& cell = sheet.cellAt(r, c);
            int repeat = 1;
            const auto& validationRun = names.at(c);
            const QString& validation = validationRun.name;
            if (!isAnchor && !covered && comment == plan.comments.constEnd() && isBlank(cell)) {
                const auto sameBlank = [&](int k) {
                    const qint64 at = qint64(r) * plan.columns + k;
                    const Cell& other = sheet.cellAt(r, k);
                    return coveredUntil[k] < r && !anchors.contains(at) && !plan.comments.contains(at) &&
                           isBlank(other) && other.formatPointer() == cell.formatPointer() &&
                           k < validationRun.end;
                };
                while (c + repeat < plan.columns && sameBlank(c + repeat))
                    ++repeat;
            } else if (covered && comment == plan.comments.constEnd() && isBlank(cell)) {
                // Covered cells in runs, like blank ones.
                const auto sameCovered = [&](int k) {
                    const qint64 at = qint64(r) * plan.columns + k;
                    const Cell& other = sheet.cellAt(r, k);
                    return coveredUntil[k] >= r && !anchors.contains(at) && !plan.comments.contains(at) &&
                           isBlank(other) && other.formatPointer() == cell.formatPointer() &&
                           k < validationRun.end;
                };
                while (c + repeat < plan.columns && sameCovered(c + repeat))
                    ++repeat;
            }
            writeCell(out, cell, covered, isAnchor ? *anchor : std::pair<int, int>(1, 1),
                      comment != plan.comments.constEnd() ? &*comment : nullptr, repeat, spills.at(r, c),
                      validation, columnCellStyles.contains(c), *sheet.shownFormat(cell, c));
            c += repeat;
        }
        out += "</table:table-row>";
        r += repeatRows;
        groups.close(out, r - 1);
        flushFull(out);
    }
    m_groups = nullptr;
    m_filtered = nullptr;
    m_grown = nullptr;
    // No rows past the used ones, which other programs would read one by
    // one, but where the sheet's rows are hidden unless they have a height:
    // the rows below stay hidden; and where columns have a look of their
    // own: some programs give a column's look only to the rows written.
    // Shown rows there have no height of their own: a height makes some
    // programs keep a record for each of the million rows.
    if (plan.rows < kMaxRows && (m_rowsHidden || !sheet.columnFormats.isEmpty())) {
        out += "<table:table-row";
        if (m_rowsHidden && m_defaultRowStyle > 0)
            out += R"( table:style-name="ro)" + QByteArray::number(m_defaultRowStyle) + '"';
        if (m_rowsHidden)
            out += R"( table:visibility="collapse")";
        appendRepeat(out, "table:number-rows-repeated", kMaxRows - plan.rows);
        out += "><table:table-cell";
        appendRepeat(out, "table:number-columns-repeated", plan.columns);
        out += "/></table:table-row>";
    }
    m_names.write(out, name);
    out += "</table:table>";
}

// Hands the text written so far on once it fills a piece.
void OdsTableWriter::flushFull(QByteArray& out) const {
    if (out.size() >= kPieceSize) {
        m_flush(out);
        out.reserve(kPieceSize + (kPieceSize >> 2));
    }
}

// A cell with nothing but (perhaps) its style.
bool OdsTableWriter::isBlank(const Cell& cell) {
    return !cell.hasFormula() && cell.displayValue().isEmpty();
}

// The style of the column's width: its own, or the sheet's default for
// a column without one or of no width (which is hidden instead).
int OdsTableWriter::columnStyle(const Sheet& sheet, int c) const {
    if (const double* width = sheet.columnWidths.find(c))
        if (const int style = m_styles.columnStyle(*width))
            return style;
    return m_styles.columnStyle(SheetGeometry::defaultColumnCharacters(sheet, m_styles.digit()));
}

bool OdsTableWriter::columnHidden(const Sheet& sheet, int c) {
    const double* width = sheet.columnWidths.find(c);
    return sheet.hiddenColumns.contains(c) || (width && *width == 0);
}

// Every column to the sheet's last has its width, its look and its hidden
// flag, in runs as the sheet keeps them: columns past the used ones keep
// them too, and other programs give the rest this sheet's width.
void OdsTableWriter::writeColumns(QByteArray& out, const Sheet& sheet, const ColumnRuns<int>& cellStyles) const {
    std::vector<int> edges{0, kMaxColumns};
    const auto addEdges = [&](const auto& runs) {
        for (const auto& run : runs) {
            edges.push_back(run.first);
            edges.push_back(run.last + 1);
        }
    };
    addEdges(sheet.columnWidths);
    addEdges(sheet.hiddenColumns);
    addEdges(cellStyles);
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    struct Look {
        int style = 0;
        int cellStyle = 0;
        bool hidden = false;
        bool operator==(const Look&) const = default;
    };
    const auto lookAt = [&](int c) { return Look{columnStyle(sheet, c), cellStyles.value(c, 0), columnHidden(sheet, c)}; };
    for (size_t i = 0; i + 1 < edges.size();) {
        const Look look = lookAt(edges[i]);
        size_t next = i + 1;
        while (next + 1 < edges.size() && lookAt(edges[next]) == look)
            ++next;
        out += "<table:table-column";
        if (look.style > 0)
            out += R"( table:style-name="co)" + QByteArray::number(look.style) + '"';
        appendRepeat(out, "table:number-columns-repeated", edges[next] - edges[i]);
        if (look.cellStyle > 0)
            out += R"( table:default-cell-style-name="ce)" + QByteArray::number(look.cellStyle) + '"';
        else
            out += R"( table:default-cell-style-name="Default")"; // the workbook's font, for Gnumeric
        if (look.hidden)
            out += R"( table:visibility="collapse")";
        out += "/>";
        i = next;
    }
}

// A row's style of its own height (0: none) and how it is hidden.
std::pair<int, OdsTableWriter::RowHidden> OdsTableWriter::rowLook(const Sheet& sheet, int r) const {
    const auto it = sheet.rowHeights.constFind(r);
    int own = it != sheet.rowHeights.constEnd() ? m_styles.rowStyle(*it) : 0;
    // Grown for its text: the height it shows at, still worked out from its content.
    if (const auto grown = m_grown->constFind(r); own == 0 && grown != m_grown->constEnd())
        own = m_styles.rowStyle(*grown, true);
    const bool collapsed = sheet.hiddenRows.contains(r) || m_groups->collapsed(r) || (m_rowsHidden && own == 0);
    return {own > 0 ? own : m_defaultRowStyle,
            collapsed ? RowHidden::Collapsed : m_filtered->contains(r) ? RowHidden::Filtered : RowHidden::No};
}

void OdsTableWriter::appendRowLook(QByteArray& out, const Sheet& sheet, int r) const {
    const auto [style, hidden] = rowLook(sheet, r);
    if (style > 0)
        out += R"( table:style-name="ro)" + QByteArray::number(style) + '"';
    if (hidden == RowHidden::Collapsed)
        out += R"( table:visibility="collapse")";
    else if (hidden == RowHidden::Filtered)
        out += R"( table:visibility="filter")";
}

void OdsTableWriter::appendRepeat(QByteArray& out, const char* attribute, int count) {
    if (count <= 1)
        return;
    out += ' ';
    out += attribute;
    out += "=\"" + QByteArray::number(count) + '"';
}

void OdsTableWriter::writeCell(QByteArray& out, const Cell& cell, bool covered, std::pair<int, int> spans,
                               const QString* comment, int repeat, SpillAreas::Area spill,
                               const QString& validation, bool styledColumn, const CellFormat& shownFormat) {
    const char* element = covered ? "table:covered-table-cell" : "table:table-cell";
    out += '<';
    out += element;
    appendRepeat(out, "table:number-columns-repeated", repeat);
    if (!validation.isEmpty())
        appendAttribute(out, "table:content-validation-name", validation);
    // Over a column of a look of its own, a look of the cell's own (plain
    // too) states every property; a cell of no look of its own names no
    // style and shows its column's.
    if (const int style = m_styles.cellStyle(cell.formatPointer(), styledColumn))
        out += R"( table:style-name=")" +
               (validation.isEmpty() ? "ce" + QByteArray::number(style)
                                     : OdsStyleWriter::validatedStyleName(style, validation)) +
               '"';
    if (spans.first > 1 || spans.second > 1) {
        out += R"( table:number-columns-spanned=")" + QByteArray::number(spans.first) +
               R"(" table:number-rows-spanned=")" + QByteArray::number(spans.second) + '"';
    }
    // Each cell by its type: "00123" stays a string, booleans are
    // booleans; an error, which the format has no type for, is its
    // standard code as a string result or, without a formula, as a
    // formula of that code.
    // A formula a stopped calculation may have left is written without the
    // result it shows: the other programs calculate it as the file opens.
    const bool resultWritten = m_formulaResults || !cell.hasFormula() || spill.valuesOnly;
    const CellValue value = resultWritten ? SavedValue::of(cell) : CellValue();
    QString shown = value.text();
    // The formula in the engine's form, or the shape it is written from
    // (converted once for all its cells); charged before it is converted.
    QString formula;
    const OdsFormulaShapes::Shape* shape = nullptr;
    const void* formulaKey = nullptr;
    // A spilling formula no text makes other programs compute alike is saved as its values.
    const bool hasFormula = cell.hasFormula() && !spill.valuesOnly;
    const bool unparsed = hasFormula && spill.formula.isEmpty() && SavedValue::keepsUnparsedText(cell);
    if (hasFormula) {
        const bool linked = m_links && m_links->any();
        if (spill.formula.isEmpty() && !linked && !unparsed)
            shape = m_shapes.of(cell);
        if (shape) {
            formulaKey = shape;
        } else {
            formula = spill.formula.isEmpty() ? cell.formula() : spill.formula;
            if (formula.startsWith(u'='))
                formula.remove(0, 1);
            formulaKey = cell.sharedFormula();
        }
    }
    const qint64 formulaLength = shape ? shape->length() : formula.size();
    // A text is charged each time it is written, however many cells share it.
    if (m_budget && !m_budget->chargeCell(value.isText() ? shown.size() : 0, value.isText() ? shown.constData() : nullptr,
                                          formulaLength, formulaKey)) {
        shown.clear();
        formula.clear();
        shape = nullptr;
    }
    if (shape) {
        formula = shape->at(cell.formulaRow(), cell.formulaColumn());
    } else if (!formula.isEmpty() && unparsed) {
        formula = OpenFormula::unparsedFromEngine(formula);
    } else if (!formula.isEmpty()) {
        const std::optional<QString> kept = m_links ? m_links->formula(formula) : std::optional<QString>(formula);
        formula = kept ? OpenFormula::fromEngine(*kept) : QString();
    }
    // A spilled error is a result of its formula's array, not a formula of
    // its own (which would stand inside the array's range): it is written
    // as LibreOffice writes an error result, a string of an empty value.
    const bool spilledError = value.isError() && !hasFormula && cell.isSpillResult();
    if (value.isError() && !(m_budget && m_budget->passed())) {
        shown = SavedValue::standardErrorCode(value.textValue());
        if (formula.isEmpty() && !spilledError)
            formula = shown;
    }
    if (!formula.isEmpty())
        appendAttribute(out, "table:formula", QStringLiteral("of:=") + formula);
    // A spilling formula is the matrix formula of its whole result.
    if (hasFormula && (spill.spills() || cell.isArrayFormula()))
        out += R"( table:number-matrix-columns-spanned=")" + QByteArray::number(spill.columns) +
               R"(" table:number-matrix-rows-spanned=")" + QByteArray::number(spill.rows) + '"';
    const bool hasText = resultWritten && (!formula.isEmpty() || !shown.isEmpty());
    if (hasText) {
        // Typed and shown by the look the cell shows, its column's where it has none.
        if (value.isNumber()) {
            appendNumber(out, value, shownFormat);
            const QString code = OdsStyleWriter::formatCode(shownFormat);
            if (!code.isEmpty())
                shown = CellTextFormatter::formatCellText(shown, shownFormat.numberFormatId, code,
                                                          m_date1904);
        } else if (value.isBoolean()) {
            out += value.booleanValue() ? R"( office:value-type="boolean" office:boolean-value="true")"
                                        : R"( office:value-type="boolean" office:boolean-value="false")";
        } else {
            out += R"( office:value-type="string")";
            if (spilledError)
                out += R"( office:string-value="")";
        }
    }
    const bool hasComment = comment != nullptr;
    if (!hasText && !hasComment) {
        out += "/>";
        return;
    }
    out += '>';
    if (hasComment) {
        // With the size LibreOffice gives a new note: without one, its reader
        // lays a long note out at no width, a character a line, at length.
        out += R"(<office:annotation xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0")"
               R"( svg:width="2.9cm" svg:height="1.8cm">)";
        appendParagraphs(out, *comment);
        out += "</office:annotation>";
    }
    if (hasText)
        appendParagraphs(out, shown);
    out += "</";
    out += element;
    out += '>';
}

// A number as its format shows it: a date or time as one, a percentage as
// one, anything else as a float.
void OdsTableWriter::appendNumber(QByteArray& out, const CellValue& value, const CellFormat& format) const {
    const QString code = OdsStyleWriter::formatCode(format);
    const double n = value.numberValue();
    const OdsNumberStyle::Shows shows =
        code.isEmpty() ? OdsNumberStyle::Shows::Number : OdsNumberStyle::shows(code);
    if ((shows == OdsNumberStyle::Shows::Time || shows == OdsNumberStyle::Shows::Date) && std::isfinite(n)) {
        const bool dateShown = shows == OdsNumberStyle::Shows::Date;
        if (!dateShown && n >= 0 && n < 1e7) {
            appendAttribute(out, "office:value-type", QByteArray("time"));
            appendAttribute(out, "office:time-value", OdsDates::durationText(n));
            return;
        }
        if (dateShown) {
            if (const auto text = OdsDates::dateText(n, m_date1904 ? SerialDate::k1904Shift : 0)) {
                appendAttribute(out, "office:value-type", QByteArray("date"));
                appendAttribute(out, "office:date-value", *text);
                return;
            }
        }
    }
    out += shows == OdsNumberStyle::Shows::Percent ? R"( office:value-type="percentage")"
                                                   : R"( office:value-type="float")";
    appendAttribute(out, "office:value", value.text());
}
