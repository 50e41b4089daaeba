#pragma once

#include "formatkit/XmlEventReader.h"
#include "formula/FormulaRuns.h"
#include "formula/ParsedFormula.h"
#include "io/xlsx/XlsxRowPiece.h"
#include "io/xlsx/XlsxSheetReader.h"
#include "io/xlsx/XlsxSheetRecords.h"
#include "io/xlsx/XlsxTextMemory.h"
#include "model/Sheet.h"

#include <QList>
#include <QMap>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

class XlsxStyles;
class XlsxCellMetadata;

// Reads a worksheet part: the whole of it into a sheet, or a piece of its
// rows apart into an XlsxRowPiece that a whole reader takes over in order.
class XlsxSheetHandler : public XmlEventReader::Handler {
public:
    using RowPiece = XlsxRowPiece;
    using TextMemory = XlsxTextMemory;
    using Area = XlsxRowPiece::Area;
    using RowOutlines = XlsxRowPiece::RowOutlines;

    enum class Node : quint8 {
        Other,
        Worksheet,
        SheetData,
        Row,
        Cell,
        Value,
        Formula,
        Inline,
        InlineText,
        InlineRun,
        InlineRunText,
        Record, // outside sheetData: the sheet's records read it
    };

    // The elements open around the one being read: a stack that pushes and pops
    // in place, as it does twice for every tag of a sheet.
    class NodeStack {
    public:
        bool empty() const { return m_size == 0; }
        size_t size() const { return m_size; }
        Node back() const { return m_nodes[m_size - 1]; }
        Node operator[](size_t i) const { return m_nodes[i]; }
        void push_back(Node node) {
            if (m_size == m_nodes.size()) [[unlikely]]
                grow();
            m_nodes[m_size++] = node;
        }
        void pop_back() { --m_size; }

    private:
        [[gnu::noinline]] void grow() { m_nodes.resize(2 * m_size + 16); }

        std::vector<Node> m_nodes;
        size_t m_size = 0;
    };

    // A cell's type attribute ("t"), read once at its start tag. Any other
    // type reads as a number.
    enum class ValueType : quint8 { Number, SharedString, InlineString, Text, Boolean, Error, Date };

    // A formula's type attribute; any other type is an ordinary formula.
    enum class FormulaType : quint8 { Normal, Shared, Array };

    // Cells go straight into `sheet`, which is as large as a sheet can be
    // while reading; or, reading a piece of rows alone, into `piece`.
    // Texts met are kept in `memory` when given, else in the handler's own.
    XlsxSheetHandler(const XlsxStyles& styles, const QStringList* sst, XlsxImportBudget& budget, Sheet* sheet,
                     RowPiece* piece = nullptr, TextMemory* memory = nullptr);

    void attach(XmlEventReader* reader) { m_reader = reader; }

    // The workbook's cell metadata: an array formula it marks dynamic is a
    // formula that spills, its range the spilled results it kept.
    void setCellMetadata(const XlsxCellMetadata* metadata) { m_metadata = metadata; }

    // True right inside sheetData, where a piece of rows continues the worksheet.
    bool atRows() const;

    int maxRowNumber = 0;
    int maxColumn = -1; // zero-based; -1 with no cell
    QMap<int, double> rowHeights;
    std::vector<int> hiddenRows; // in file order
    RowOutlines rowOutlines;

    // Rows, cells and their values and formulas are nearly all of a sheet:
    // their tags are told apart by their first bytes; every other tag, and
    // these with a namespace prefix, take the general path.
    void startTag(const char* name, const XmlEventReader::Attributes& a) override;

    void endTag(const char* name) override;

    void startElement(std::string_view qname, const XmlEventReader::Attributes& a) override;

    void endElement(std::string_view qname) override;

    inline void endNode();

    void text(std::string_view t) override;

private:
    void fail(const QString& message) { m_reader->abort(message); }

    // The handler's own steps are inline, defined beside their callers in the
    // .cpp: they fold into the tag handlers that read each cell (those
    // called from one place always do).
    inline void startRow(const XmlEventReader::Attributes& a);

    inline void startCell(const XmlEventReader::Attributes& a);

    [[gnu::always_inline]] inline int cellColumn(const char* ref);

    inline void startFormula(const XmlEventReader::Attributes& a);

    inline bool readContent(Cell& cell);

    enum class FormulaSet { None, Set, Pending, PendingStart };

    [[gnu::always_inline]] inline FormulaSet setFormula(Cell& cell);

    inline void endCell();

    inline void endRow();

public:
    // Takes over a piece of rows read apart, in the worksheet's order: its
    // cells go into the sheet as if read here. False when the budget ran out.
    bool takeOver(RowPiece& piece);

    // Hands what a piece of rows defined for the pieces after it to the piece.
    void finishPiece();

    // The limit of the import this worksheet ran past, if it did: a read
    // in pieces that fails so needs no second read to name it.
    const std::optional<QString>& budgetFailure() const { return m_budgetFailure; }

    // Cells and formula weight charged for this worksheet so far.
    qint64 chargedUnits() const { return m_chargedCells + m_chargedFormulas; }

    // Gives back to the budget what this reader charged.
    void refund();

    // The cells of an array formula's range that the worksheet leaves out
    // are its results too, blank until it is calculated, so the formula
    // keeps its whole range. The failure when the budget runs out.
    std::optional<QString> fillArrays();

    // Everything but the cells, which are in the sheet already.
    void fillSheet(Sheet& sheet) const;

    // The sheet's own scenarios, in file order.
    const QList<Scenario>& scenarios() const;
    // The auto filter's conditions the sheet cannot hold (XlsxSheetRecords).
    qint64 filterConditionsNotKept() const;

    // In a sheet whose rows are hidden unless listed, the height of a listed
    // row that gives none; none in other sheets. Known once the rows begin,
    // and given to a piece of rows before it is read.
    std::optional<double> shownRowHeight() const { return m_shownRowHeight; }
    void setShownRowHeight(std::optional<double> height) { m_shownRowHeight = height; }

private:
    inline std::optional<QString> charge(int row, qint64 cells, qint64 formulas, int width, qint64 text);

    inline std::optional<QString> chargeText(qint64 text, const QString& failure = {});

    XmlEventReader* m_reader = nullptr;
    const XlsxStyles& m_styles;
    const QStringList* m_sst;
    XlsxImportBudget& m_budget;
    Sheet* m_sheet;
    RowPiece* m_piece;
    NodeStack m_stack;
    std::unique_ptr<XlsxSheetRecords> m_records; // none for a piece of rows
    std::optional<double> m_shownRowHeight;
    std::unique_ptr<TextMemory> m_ownMemory;
    TextMemory& m_memory;

    int m_row = -1;
    int m_col = -1;
    int m_rowWidth = 0; // of the row being read
    int m_lastRowStored = -1;
    qint64 m_chargedCells = 0;
    qint64 m_chargedPositions = 0;
    qint64 m_chargedFormulas = 0;
    qint64 m_chargedText = 0;
    qint64 m_chargedArrayCells = 0; // or, for a piece of rows, the cells its array areas cover
    std::optional<QString> m_budgetFailure;
    bool m_rowKnown = false;  // a numbered row was read
    qint64 m_rowCells = 0;    // cells of the row being read, not yet charged
    qint64 m_rowFormulas = 0; // and the weight of their formulas
    qint64 m_rowText = 0;     // and the characters of their inline strings
    std::vector<Cell> m_scratch;
    std::vector<RowPiece::Item> m_scratchItems;
    std::vector<int> m_scratchSet;
    ValueType m_valueType = ValueType::Number;
    std::optional<qint64> m_style;
    std::string m_value;
    bool m_hasValue = false; // a "v" element, however empty
    std::string m_formula;
    QString m_formulaText; // decoded, its room reused from formula to formula
    std::string m_inlinePlain;
    std::string m_inlineRuns;
    bool m_hasFormula = false;
    FormulaType m_formulaType = FormulaType::Normal;
    const XlsxCellMetadata* m_metadata = nullptr;
    bool m_dynamicArray = false; // the cell's metadata marks a dynamic array
    std::vector<Area> m_arrays; // array formulas' ranges
    // The ranges by bands of the rows they span (band = row >> kArrayBandShift),
    // the tallest apart, so a cell meets only the ranges near its row.
    static constexpr int kArrayBandShift = 6;
    static constexpr int kTallArrayBands = 256;
    std::unordered_map<int, std::vector<size_t>> m_arrayBands;
    std::vector<size_t> m_tallArrays;

    std::optional<QString> addArray(const Area& area);
    void clearArrays();
    inline bool insideArray() const;
    std::optional<qint64> m_sharedIndex;
    std::unordered_map<qint64, ParsedFormulaPtr> m_sharedFormulas;
    FormulaRuns m_formulaRuns;
    std::vector<std::string> m_columnLetters; // by column, made as cells name them
};
