#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

class Sheet;

// Text to columns: the texts of one column split at a delimiter and spread
// over that column and the columns to its right, each part trimmed of tabs and
// Unicode spaces (line breaks kept). Cells holding a formula are left as they are.
namespace TextToColumns {

struct Options {
    QString delimiter; // the whole text is the delimiter; empty splits nothing
    bool consecutiveAsOne = false; // drop the empty parts
};

// The parts of `text`, untrimmed: k delimiters give k + 1 parts; with
// consecutiveAsOne the empty ones are dropped (an empty text gives none).
QStringList split(const QString& text, const Options& options);

// The parts of up to `rows` rows of column `col` from row `firstRow` on, up
// to the last row holding anything.
QList<QStringList> preview(const Sheet& sheet, int col, int firstRow, const Options& options, int rows = 5);

// What a run over rows top..bottom (clipped to the grid) of column `col`
// writes: the parts of each row it rewrites, split once.
struct Plan {
    int col = 0;
    QRect written; // the cells written, for the protection check; empty: nothing
    std::vector<std::pair<int, QStringList>> rows;
};
Plan plan(const Sheet& sheet, int col, int top, int bottom, const Options& options);

// Writes the plan's parts, trimmed, growing the grid to the right as they need.
void apply(Sheet& sheet, const Plan& plan);

} // namespace TextToColumns
