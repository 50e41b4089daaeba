#pragma once

#include "formatkit/InputBudget.h"
#include "io/FileError.h"
#include "io/ImportLimits.h"
#include "model/LumeraDocument.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

class OOXMLArchive;
class XlsxStyles;
class XlsxCellMetadata;

// What one XLSX import may build, shared by all its worksheets: the
// input's budget of cells read and characters of text held, cell slots laid
// out in the grid (a row holds slots up to its last cell) and formulas.
// Sheets read in parallel charge the one budget.
struct XlsxImportBudget {
    // A formula takes several times a plain cell's memory: it counts as one
    // and one more for each 64 characters of its text. The first cell of a
    // shared formula is parsed as it is read, and its parsed form takes many
    // times its text: it counts as four and one for each character.
    static constexpr qint64 kMaxFormulas = 10'000'000;
    static constexpr qint64 kFormulaCharactersPerUnit = 64;
    static constexpr qint64 kParsedFormulaWeight = 4;
    // A worksheet part is streamed, never held whole: any one up to
    // freeWorksheetBytes (kFreeWorksheetBytes unless set lower) is read, and a larger one while it holds at
    // least one cell (or unit of formula weight) for each kWorksheetBytesPerUnit bytes read, so that a part
    // that inflates far beyond what its cells need is refused early while every sheet within the cell budget
    // opens.
    static constexpr qint64 kFreeWorksheetBytes = qint64(1) << 30;
    static constexpr qint64 kWorksheetBytesPerUnit = 256;
    // A scenario's cell counts as its texts and kScenarioCellWeight more
    // characters, for the entry that holds them.
    static constexpr qint64 kScenarioCellWeight = 96;

    // The budget of an input of `inputBytes`: the grid's slots as many as its cells.
    explicit XlsxImportBudget(qint64 inputBytes = 0)
        : input(inputBytes), slotsLeft(InputBudget::allowance(InputBudget::Kind::Cells, inputBytes)),
          arrayCellsLeft(slotsLeft.load()) {}

    // Cells read (an array's area filled from its first cell too) and
    // characters of text held (inline strings, scenarios, the shared strings).
    InputBudget input;
    std::atomic<qint64> slotsLeft;
    std::atomic<qint64> formulasLeft{kMaxFormulas};
    // Cells the areas of array formulas cover, each area counted whole
    // (areas that overlap count each time): honest areas are disjoint and
    // hold no more than the cells a workbook may; overlapping ones would be
    // walked again for each formula.
    std::atomic<qint64> arrayCellsLeft;
    qint64 freeWorksheetBytes = kFreeWorksheetBytes;
};

// Streams one worksheet part into a Sheet: cells with their texts, formulas
// and formats, row heights, column widths, frozen panes, merged regions, the
// tab colour, data validations and scenarios. Cells are stored as they are read, each row
// charged to the budget up to its last cell.
class XlsxSheetReader {
public:
    XlsxSheetReader(const XlsxStyles& styles, const QStringList* sharedStrings, XlsxImportBudget& budget);

    // Fills `sheet` (all but its name, hidden flag and comments). A failure
    // is FileError::reader with a description naming what was wrong. Several
    // sheets may be read at once, each from its own archive. A large
    // worksheet's rows are parsed on up to `threads` threads, with the same
    // result as a read on one. The sheet's scenarios go to `scenarios` when
    // it is given, and the count of its auto filter's conditions of kinds the
    // sheet cannot hold to `filterConditionsNotKept`.
    std::optional<FileError> read(const OOXMLArchive& archive, const QString& path, Sheet& sheet,
                                  int threads = 1, QList<Scenario>* scenarios = nullptr,
                                  qint64* filterConditionsNotKept = nullptr);

    // The workbook's cell metadata, which marks array formulas that spill.
    void setCellMetadata(const XlsxCellMetadata* metadata) { m_metadata = metadata; }

private:
    const XlsxCellMetadata* m_metadata = nullptr;
    const XlsxStyles& m_styles;
    const QStringList* m_sharedStrings;
    XlsxImportBudget& m_budget;
};
