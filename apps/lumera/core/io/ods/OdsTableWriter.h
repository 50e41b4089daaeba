#pragma once

#include "formatkit/OOXMLArchiveWriter.h"
#include "io/SpillAreas.h"
#include "io/ods/OdsFormulaShapes.h"
#include "io/ods/OdsSheetPlan.h"
#include "model/Sheet.h"

#include <QByteArray>
#include <QString>
#include <utility>

class OdsLinkValues;
class OdsNameWriter;
class OdsSaveBudget;
class OdsRowGroups;
class OdsStyleWriter;

// Writes one sheet as a table:table of an OpenDocument spreadsheet's
// content: its columns, then its rows and cells, with runs of equal columns,
// blank rows and blank cells written once with a repeat count, so a sheet
// whose far corner is used stays small. What is written is handed to
// `flush` piece by piece as it fills.
class OdsTableWriter {
public:
    OdsTableWriter(OdsStyleWriter& styles, const OdsNameWriter& names, const OOXMLArchiveWriter::Flush& flush,
                   bool date1904)
        : m_styles(styles), m_names(names), m_flush(flush), m_date1904(date1904) {}

    // The table of `sheet`, named `name`; its validations are written from
    // number validationBase + 1 on.
    void write(QByteArray& out, const Sheet& sheet, const OdsSheetPlan& plan, const QString& name,
               const SpillAreas& spills, int validationBase);

    // What formulas that read other workbooks' cells write in their place
    // (a formula that reads one of which nothing is kept is written as its value).
    void setLinkValues(const OdsLinkValues* links) { m_links = links; }
    // Whether formulas are written with the results they show (the workbook's
    // calculation is complete); without, the other programs calculate them
    // as the file opens.
    void setFormulaResults(bool written) { m_formulaResults = written; }
    // What the texts written are charged to (none: nothing is charged); once
    // it is passed, cells are written without their texts.
    void setBudget(OdsSaveBudget* budget) { m_budget = budget; }

    // Pieces of content are handed on at about this size.
    static constexpr qsizetype kPieceSize = qsizetype(1) << 20;

private:
    void flushFull(QByteArray& out) const;
    static bool isBlank(const Cell& cell);
    int columnStyle(const Sheet& sheet, int c) const;
    static bool columnHidden(const Sheet& sheet, int c);
    void writeColumns(QByteArray& out, const Sheet& sheet, const ColumnRuns<int>& cellStyles) const;
    // How a row is hidden: not, as the author hid it, or by the auto filter.
    enum class RowHidden : quint8 { No, Collapsed, Filtered };
    std::pair<int, RowHidden> rowLook(const Sheet& sheet, int r) const;
    void appendRowLook(QByteArray& out, const Sheet& sheet, int r) const;
    static void appendRepeat(QByteArray& out, const char* attribute, int count);
    void writeCell(QByteArray& out, const Cell& cell, bool covered, std::pair<int, int> spans,
                   const QString* comment, int repeat, SpillAreas::Area spill, const QString& validation,
                   bool styledColumn, const CellFormat& shownFormat);
    void appendNumber(QByteArray& out, const CellValue& value, const CellFormat& format) const;

    OdsStyleWriter& m_styles;
    const OdsNameWriter& m_names;
    const OOXMLArchiveWriter::Flush& m_flush;
    bool m_date1904 = false; // serials count from 1904
    int m_defaultRowStyle = 0; // the style of the table's rows without a height of their own
    bool m_rowsHidden = false; // rows without a height of their own are hidden
    const OdsRowGroups* m_groups = nullptr; // the outline of the table being written
    const QSet<int>* m_filtered = nullptr;  // the rows its auto filter hides
    const QMap<int, double>* m_grown = nullptr; // the plan's rows grown for their text
    const OdsLinkValues* m_links = nullptr;
    OdsSaveBudget* m_budget = nullptr;
    bool m_formulaResults = true;
    OdsFormulaShapes m_shapes;
};
