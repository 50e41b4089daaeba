#pragma once

#include "formatkit/InputBudget.h"
#include "formatkit/XmlEventReader.h"
#include "formula/FormulaRuns.h"
#include "io/ImportLimits.h"
#include "io/TextCells.h"
#include "io/ods/OdsAttributes.h"
#include "io/ods/OdsAutoFilters.h"
#include "io/ods/OdsCalculationSettings.h"
#include "io/ods/OdsCellAttributes.h"
#include "io/ods/OdsDrawings.h"
#include "io/ods/OdsNumberStyleReader.h"
#include "io/ods/OdsParsedRow.h"
#include "io/ods/OdsStyleReader.h"
#include "io/ods/OdsTableColumns.h"
#include "io/ods/OdsTableRows.h"
#include "io/ods/OdsValidationReader.h"
#include "io/ods/OdsValidations.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QMap>
#include <QString>
#include <atomic>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Reads the styles and content parts of an OpenDocument spreadsheet into
// sheets, names and the workbook's settings; a copy of it reads a piece of
// a table's rows apart, to be placed in order by the one it was copied from.
class OdsContentHandler : public XmlEventReader::Handler {
public:
    using ParsedRow = OdsParsedRow;
    using CellRow = OdsParsedRow::CellRow;
    using RowMerge = OdsParsedRow::RowMerge;
    using ValidationRun = OdsParsedRow::ValidationRun;
    using MatrixStart = OdsParsedRow::MatrixStart;

private:
    struct RowRun {
        CellRow cells;
        qint64 count = 0;
        qint64 styledCells = 0; // empty cells of a look of their own, in one copy
    };

    struct CellRun {
        Cell cell;
        qint64 count = 0;
    };

public:
    XmlEventReader* reader = nullptr;
    QList<Sheet> sheets;
    // The copies of other documents' sheets the file keeps for the formulas
    // that read them, each named by the document's address and the sheet
    // ("'file:///rates.ods'#Rates"), in the order read.
    QList<Sheet> otherDocumentTables;
    // Set once a formula read refers to another document's cells: shared
    // with the copies that read rows apart.
    std::shared_ptr<std::atomic<bool>> readsOtherDocuments = std::make_shared<std::atomic<bool>>(false);
    QList<NamedRange> names;
    bool date1904 = false; // the null date is 1 January 1904
    OdsCalculationSettings calculation; // what the file's criteria mean
    bool structureProtected = false;
    std::optional<PasswordVerifier> structureKey;
    qint64 conditionalFormats = 0; // the tables' conditional formats, which are not read
    OdsAutoFilters::Reader autoFilters; // database ranges with filter buttons
    OdsDrawings::Counts drawn;     // the tables' drawn objects, which are not read
    QString failure;
    // The input's budget of cells, elements (merges, comments) and characters
    // of text, shared with the copies that read rows apart.
    std::shared_ptr<InputBudget> budget = std::make_shared<InputBudget>();

    // A copy that reads a piece of rows apart, from where this one stands
    // between rows of a table: the rows go to `out`, unplaced.
    OdsContentHandler rowsReader(std::vector<ParsedRow>* out) const;

    // The rows a piece of rows read apart spans, wherever it begins. Past
    // the last row of a sheet this runs on, where placing the rows fails.
    static qint64 rowsSpanned(const std::vector<ParsedRow>& rows);

    // Shares the formulas of a piece's rows read apart, as acceptRow() would
    // place them from `start` on.
    void shareFormulas(std::vector<ParsedRow>& rows, qint64 start);

    // A row read apart was shared at another row than it is placed at (a
    // fault of this reader): the content is read again whole.
    bool misplaced() const { return m_misplaced; }

    // Between two rows of a table, where a piece of rows read apart continues.
    bool betweenRows() const;

    // The cells of the texts met lately, handed by a thread from one piece of
    // rows it reads to the next: a piece is charged for its texts as if read
    // alone, but needs not decode again those a piece before met.
    void useTexts(TextCells&& texts) {
        m_texts = std::move(texts);
        m_texts.countAnew();
    }
    TextCells takeTexts() { return std::move(m_texts); }

    // The default cell style's font, the workbook's default.
    std::optional<QString> defaultFontName() const { return m_styles.defaultFontName(); }
    std::optional<double> defaultFontSize() const { return m_styles.defaultFontSize(); }

    // Cell styles holding conditions, a conditional format each.
    qint64 conditionalStyles() const { return m_styles.conditionalStyles(); }

    // Cell elements read so far.
    qint64 cellElements() const { return m_cellElements; }
    // The row the next row read in the table being read is placed at.
    qint64 rowPosition() const { return m_rowPosition; }

    void startElement(std::string_view name, const XmlEventReader::Attributes& raw) override;

    void endElement(std::string_view name) override;

    void text(std::string_view text) override;

private:
    // The handler's own steps are inline, defined beside their callers in the
    // .cpp: they fold into the tag handlers that read each cell (those
    // called from one place always do).
    inline void fail(const QString& message);
    inline void chargeStyle();
    // Charges a validation rule's text; fails the read once the budget runs out.
    inline void chargeRuleText(qint64 text);

    // ---- Tables, columns, rows ----

    static bool isExternalCopy(std::optional<std::string_view> name);
    inline void startTable(const OdsAttributes& a);

    [[gnu::always_inline]] inline void startRow(const OdsAttributes& a);

    inline void endRow();

public:
    // Places a row read in the table being read, below the rows before it.
    // False once the content fails.
    bool acceptRow(ParsedRow&& parsed);

private:
    inline void endTable();

    inline bool charge(qint64 cells);
    inline bool store(qint64 cells);

    inline bool chargeFormulaCopies(const ParsedRow& parsed, qint64 count);

    inline bool chargeRecords(const ParsedRow& parsed, qint64 count);

    static bool styled(const Cell& cell) { return cell.formatPointer() != CellFormat::defaultFormat(); }

    inline static bool reachesRowEnd(qint64 end, bool last);

    // The same for a run of empty rows: the grid's last row, or, for the
    // table's last run, the last row of a grid of 65,536.
    static bool reachesTableEnd(qint64 end, bool last) { return end >= kMaxRows || (last && end == 65536); }

    inline void appendEmpty(const Cell& cell, qint64 count);

    inline void placeRows(const CellRow& cells, qint64 count);

    inline void placeCopies(CellRow& cells, qint64 start, qint64 count);

    inline void shareFormulas(ParsedRow& parsed, qint64 row);
    // Whether the formula `text` of the cell being read is the one above it
    // one row down (in a piece of rows); it is noted as the column's last.
    inline bool readsAsAbove(std::string_view text, bool matrix);

    // ---- Cells ----

    [[gnu::always_inline]] inline void startCell(const OdsCellAttributes& a, bool covered);

    [[gnu::always_inline]] inline const CellFormat* cellFormatNamed(std::string_view name);

    inline void showDate(Cell& cell) const;

    // A paragraph after a text's first holds a line break, and reading one
    // costs far more: it counts as this many characters of the file's text,
    // so that cells of millions of empty paragraphs are refused long before
    // all are read.
    static constexpr qint64 kLineWeight = 64;

    inline void startParagraph();

    inline void appendText(std::string_view utf8);

    inline void appendSpaces(qint64 count);

    [[gnu::always_inline]] inline void endCell();

    [[gnu::always_inline]] inline void pendEmptyCells();

    int m_ignoreDepth = 0;

    OdsNumberStyleReader m_numberStyles;
    OdsStyleReader m_styles;
    // The cell style cells named last, looked up once for a run of them.
    QByteArray m_lastStyleName;
    const CellFormat* m_lastStyleFormat = nullptr;
    // The row style rows named last, and its height.
    QByteArray m_lastRowStyleName;
    OdsStyleReader::RowHeight m_lastRowStyleHeight;

    // Sheet
    bool m_inTable = false;
    QString m_sheetName;
    bool m_tableHidden = false;
    bool m_otherDocumentTable = false; // the table is a copy of another document's sheet
    bool m_tableProtected = false;
    std::optional<PasswordVerifier> m_tableKey;
    SheetProtectionOptions m_tableOptions;
    Sheet m_grid; // the table's rows placed so far, in a grid of the limits
    qint64 m_placedRows = 0;
    qint64 m_storedCells = 0; // cells of the rows placed, each distinct row once (its copies share it)
    FormulaRuns m_formulaRuns;
    QList<RowRun> m_pendingRows; // empty rows whose place depends on what follows
    qint64 m_rowPosition = 0;
    OdsTableColumns m_columns;
    OdsTableRows m_rows;
    OdsStyleReader::RowHeight m_rowHeight; // of the row being read
    bool m_rowHidden = false;
    struct Matrix {
        qint64 top = 0, left = 0, bottom = 0, right = 0;
    };
    QList<Matrix> m_matrices; // matrix formulas of the table
    QList<qsizetype> m_openMatrices; // those that may reach the row being placed
    qint64 m_matrixCells = 0;        // the areas of the workbook's matrix formulas, each whole

    void spillCachedValues(CellRow& cells);
    bool spreadMatrices();
    qint64 m_columnCount = 0;
    QList<MergedRegion> m_merges;
    QMap<QString, QString> m_comments;

    // Row
    bool m_inRow = false;
    qint64 m_rowRepeat = 1;
    CellRow m_row;
    QList<CellRun> m_pendingCells; // empty cells whose place depends on what follows
    qint64 m_cellPosition = 0;
    qint64 m_rowContentCells = 0;
    qint64 m_rowStyledCells = 0;
    QList<RowMerge> m_rowMerges;
    QList<std::pair<qint64, QString>> m_rowComments;
    QList<ValidationRun> m_rowValidations;
    QList<MatrixStart> m_rowMatrices;
    qint64 m_rowSpaces = 0; // spaces text:s added to the row's texts
    qint64 m_rowText = 0;   // characters of the row's texts and notes
    qint64 m_rowCellElements = 0;
    qint64 m_rowFormulaCopyBytes = 0;
    OdsDrawings::Counts m_rowDrawn;
    // The drawn object being passed over, if any.
    OdsDrawings m_drawings;

    // Reading a piece of rows apart: where its rows go, and the element depth inside the piece.
    std::vector<ParsedRow>* m_pieceRows = nullptr;
    int m_pieceLevel = 0;
    // The last formula read in each column of a piece and the row it was
    // read in, counted from the piece's first, and the current row's
    // formulas read as the one above them (ParsedRow::likeAbove).
    struct FormulaAbove {
        std::string text;
        qint64 row = -2;
    };
    std::vector<FormulaAbove> m_formulasAbove;
    qint64 m_pieceRowNumber = 0;
    std::vector<std::pair<qint64, std::string>> m_rowLikeAbove;
    bool m_misplaced = false;

    // Validations: those of the file by name, and the element reading them.
    OdsValidations::Collector m_validations;
    OdsValidationReader m_validationReader;

    // Cell
    bool m_inCell = false;
    bool m_inP = false;
    bool m_inAnnotation = false;
    bool m_hasAnnotation = false;
    Cell m_cell;
    qint64 m_cellRepeat = 1;
    bool m_cellOwnStyle = false; // the cell names a style (else it takes its column's)
    QString m_cellValidation;
    qint64 m_colSpan = 1;
    qint64 m_rowSpan = 1;
    std::optional<CellValue> m_typedValue;
    std::optional<std::string> m_stringValue;
    bool m_stringType = false; // the cell's value type is a string
    int m_defaultFormatId = 0;
    std::string m_text; // UTF-8
    qint64 m_textUnits = 0;
    int m_paragraphs = 0;
    std::string m_annotation; // UTF-8
    qint64 m_annotationUnits = 0;
    int m_annotationParagraphs = 0;
    TextCells m_texts;

    // Whole file
    qint64 m_gridCells = 0;
    qint64 m_expandedSpaces = 0;
    qint64 m_cellElements = 0;
    qint64 m_formulaCopyBytes = 0;
};
