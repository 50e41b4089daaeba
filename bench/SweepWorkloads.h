#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <numeric>
#include <optional>
#include <vector>

// The sweep's workloads: a table of `rows` data rows under a header and
// formulas over whole columns of it, each meant to scale at most linearly
// with the rows. Described cell by cell, so that the recalculation benchmark
// builds them in memory and the whole-process benchmark writes them as a file
// without holding them.
//
// Sheet "Data": A ids 1..rows, B an amount ((id * 7919) mod 1000), C one of
// 20 categories ("Cat0".."Cat19"), D the ids descending; the formulas in E;
// for FILTER, F the include list (1 where the amount is above 500, else 0).
// The horizontal lookup reads sheet "Keys" (2 rows of 16,384 columns); the
// cross-sheet workload has a first sheet "Main" reading 200 sheets "S1".."S200".
namespace SweepWorkloads {

enum class Kind {
    SumIfs,
    CountIfs,
    AverageIfs,
    IndexMatch,
    XLookup,
    VLookupApprox,
    HLookupApprox,
    MatchAscending,
    MatchDescending,
    XLookupNextSmaller,
    XLookupNextLarger,
    Unique,
    Sort,
    Filter,
    TextFunctions,
    CrossSheet,
};

struct CellText {
    enum Type { Number, Text, Formula };
    int col = 0;
    Type type = Number;
    QString text; // a formula without its "="
};

// A sheet as a name, a size and the cells of each row (0-based), in column order.
struct SheetPlan {
    QString name;
    qint64 rows = 0;
    int cols = 0;
    std::function<void(qint64 row, std::vector<CellText>& cells)> cellsOf;
};

constexpr int kFormulaColumn = 4; // E
constexpr int kKeyColumns = 16384;
constexpr int kCrossSheets = 200;

inline qint64 amountOf(qint64 id) {
    return (id * 7919) % 1000;
}

// The id looked up by the formula on data row `r`: never the last, so that
// "next larger" always finds one.
inline qint64 lookupId(qint64 r, qint64 rows) {
    return (r * 37) % (rows - 1) + 1;
}

// The threshold of the i-th of the 1,000 conditional aggregates.
inline qint64 threshold(int i, qint64 rows) {
    return qint64(i) * rows / 1000;
}

// The horizontal lookup's value on data row `r`, between two keys of "Keys".
inline double hlookupValue(qint64 r) {
    return double(r % (2 * kKeyColumns - 1)) + 1.5;
}

inline bool lookupEveryTenth(Kind kind) {
    switch (kind) {
    case Kind::IndexMatch:
    case Kind::XLookup:
    case Kind::VLookupApprox:
    case Kind::HLookupApprox:
    case Kind::MatchAscending:
    case Kind::MatchDescending:
    case Kind::XLookupNextSmaller:
    case Kind::XLookupNextLarger:
        return true;
    default:
        return false;
    }
}

// The formula in E of sheet row `row` (0-based) of "Data", if any.
inline std::optional<QString> dataFormula(Kind kind, qint64 rows, qint64 row) {
    const QString last = QString::number(rows + 1);
    if (kind == Kind::SumIfs || kind == Kind::CountIfs || kind == Kind::AverageIfs) {
        if (row >= 1000)
            return std::nullopt;
        const int i = int(row);
        const QString criteria = QStringLiteral("C:C,\"Cat%1\",A:A,\">%2\")").arg(i % 20).arg(threshold(i, rows));
        if (kind == Kind::SumIfs)
            return QStringLiteral("SUMIFS(B:B,") + criteria;
        if (kind == Kind::CountIfs)
            return QStringLiteral("COUNTIFS(") + criteria;
        return QStringLiteral("AVERAGEIFS(B:B,") + criteria;
    }
    if (lookupEveryTenth(kind)) {
        if (row < 1 || row > rows || (row - 1) % 10 != 0)
            return std::nullopt;
        const QString id = QString::number(lookupId(row, rows));
        switch (kind) {
        case Kind::IndexMatch:
            return QStringLiteral("INDEX(B:B,MATCH(%1,A:A,0))").arg(id);
        case Kind::XLookup:
            return QStringLiteral("XLOOKUP(%1,A:A,B:B)").arg(id);
        case Kind::VLookupApprox:
            return QStringLiteral("VLOOKUP(%1.5,A:B,2,TRUE)").arg(id);
        case Kind::HLookupApprox:
            return QStringLiteral("HLOOKUP(%1,Keys!$A$1:$XFD$2,2,TRUE)").arg(QString::number(hlookupValue(row), 'f', 1));
        case Kind::MatchAscending:
            return QStringLiteral("MATCH(%1.5,A:A,1)").arg(id);
        case Kind::MatchDescending:
            return QStringLiteral("MATCH(%1.5,D$2:D$%2,-1)").arg(id, last);
        case Kind::XLookupNextSmaller:
            return QStringLiteral("XLOOKUP(%1.5,A:A,B:B,\"none\",-1)").arg(id);
        case Kind::XLookupNextLarger:
            return QStringLiteral("XLOOKUP(%1.5,A:A,B:B,\"none\",1)").arg(id);
        default:
            return std::nullopt;
        }
    }
    if (kind == Kind::TextFunctions) {
        if (row < 1 || row > rows)
            return std::nullopt;
        const QString n = QString::number(row + 1);
        return QStringLiteral("CONCAT(UPPER(C%1),\"-\",LEFT(A%1,3),\"-\",LEN(C%1&A%1))").arg(n);
    }
    if (row != 0)
        return std::nullopt;
    switch (kind) {
    case Kind::Unique:
        return QStringLiteral("UNIQUE(B2:B") + last + u')';
    case Kind::Sort:
        return QStringLiteral("SORT(B2:B") + last + u')';
    case Kind::Filter:
        return QStringLiteral("FILTER(A2:A%1,F2:F%1)").arg(last);
    default:
        return std::nullopt;
    }
}

inline SheetPlan dataSheet(Kind kind, qint64 rows) {
    return {QStringLiteral("Data"), rows + 1, kind == Kind::Filter ? 6 : 5, [kind, rows](qint64 row, std::vector<CellText>& cells) {
                if (row == 0) {
                    cells.push_back({0, CellText::Text, QStringLiteral("Id")});
                    cells.push_back({1, CellText::Text, QStringLiteral("Amount")});
                    cells.push_back({2, CellText::Text, QStringLiteral("Category")});
                    cells.push_back({3, CellText::Text, QStringLiteral("Down")});
                } else {
                    cells.push_back({0, CellText::Number, QString::number(row)});
                    cells.push_back({1, CellText::Number, QString::number(amountOf(row))});
                    cells.push_back({2, CellText::Text, QStringLiteral("Cat%1").arg(row % 20)});
                    cells.push_back({3, CellText::Number, QString::number(rows + 1 - row)});
                }
                if (const std::optional<QString> formula = dataFormula(kind, rows, row))
                    cells.push_back({kFormulaColumn, CellText::Formula, *formula});
                if (kind == Kind::Filter)
                    cells.push_back(row == 0 ? CellText{5, CellText::Text, QStringLiteral("Keep")}
                                             : CellText{5, CellText::Number, QString::number(int(amountOf(row) > 500))});
            }};
}

// "Keys": odd keys 1, 3, 5, ... across row 1 and three times the column's
// index under them.
inline SheetPlan keysSheet() {
    return {QStringLiteral("Keys"), 2, kKeyColumns, [](qint64 row, std::vector<CellText>& cells) {
                for (int c = 0; c < kKeyColumns; ++c)
                    cells.push_back({c, CellText::Number, QString::number(row == 0 ? 2 * c + 1 : 3 * c)});
            }};
}

// Cross-sheet references: row r (0-based) of "Main" adds a formula's result
// on sheet S(k) to a value on the next sheet, k = r mod 200 + 1, at row
// r / 200 + 1 of theirs; each S sheet has A a value and B = A * its number.
inline qint64 crossRows(qint64 rows) {
    return (rows + kCrossSheets - 1) / kCrossSheets;
}

inline QList<SheetPlan> crossSheets(qint64 rows) {
    QList<SheetPlan> plans;
    plans.append({QStringLiteral("Main"), rows, 1, [](qint64 row, std::vector<CellText>& cells) {
                      const int k = int(row % kCrossSheets) + 1;
                      const qint64 j = row / kCrossSheets + 1;
                      cells.push_back({0, CellText::Formula,
                                       QStringLiteral("S%1!B%2+S%3!A%2").arg(k).arg(j).arg(k % kCrossSheets + 1)});
                  }});
    for (int k = 1; k <= kCrossSheets; ++k)
        plans.append({QStringLiteral("S%1").arg(k), crossRows(rows), 2, [k](qint64 row, std::vector<CellText>& cells) {
                          cells.push_back({0, CellText::Number, QString::number(row + 1 + k)});
                          cells.push_back({1, CellText::Formula, QStringLiteral("A%1*%2").arg(row + 1).arg(k)});
                      }});
    return plans;
}

// The workbook's sheets, the one whose results are checked first.
inline QList<SheetPlan> workbook(Kind kind, qint64 rows) {
    if (kind == Kind::CrossSheet)
        return crossSheets(rows);
    QList<SheetPlan> plans{dataSheet(kind, rows)};
    if (kind == Kind::HLookupApprox)
        plans.append(keysSheet());
    return plans;
}

// The column of the first sheet that holds the results.
inline int resultColumn(Kind kind) {
    return kind == Kind::CrossSheet ? 0 : kFormulaColumn;
}

// The results the first sheet's result column must show, worked out here
// without a spreadsheet: one entry per row from the first, empty where no
// result is expected (numbers as plain decimals, texts as they are).
inline std::vector<QString> expectedResults(Kind kind, qint64 rows) {
    std::vector<QString> out;
    const auto number = [](double v) { return QString::number(v, 'g', 17); };
    switch (kind) {
    case Kind::SumIfs:
    case Kind::CountIfs:
    case Kind::AverageIfs: {
        // sum and count of the rows of id > t in category c, by suffix over ids
        std::vector<double> sum(size_t(rows) + 21, 0);
        std::vector<qint64> count(size_t(rows) + 21, 0);
        for (qint64 id = rows; id >= 1; --id) {
            sum[size_t(id)] = double(amountOf(id)) + sum[size_t(id) + 20];
            count[size_t(id)] = 1 + count[size_t(id) + 20];
        }
        for (int i = 0; i < 1000; ++i) {
            const int c = i % 20;
            qint64 first = threshold(i, rows) + 1;
            while (first % 20 != c)
                ++first;
            const double s = first <= rows ? sum[size_t(first)] : 0;
            const qint64 n = first <= rows ? count[size_t(first)] : 0;
            if (kind == Kind::SumIfs)
                out.push_back(number(s));
            else if (kind == Kind::CountIfs)
                out.push_back(QString::number(n));
            else
                out.push_back(n == 0 ? QStringLiteral("#DIV/0!") : number(s / double(n)));
        }
        return out;
    }
    case Kind::Unique: {
        std::vector<bool> seen(1000, false);
        for (qint64 id = 1; id <= rows; ++id)
            if (!seen[size_t(amountOf(id))]) {
                seen[size_t(amountOf(id))] = true;
                out.push_back(QString::number(amountOf(id)));
            }
        return out;
    }
    case Kind::Sort: {
        std::vector<qint64> counts(1000, 0);
        for (qint64 id = 1; id <= rows; ++id)
            ++counts[size_t(amountOf(id))];
        for (int v = 0; v < 1000; ++v)
            out.insert(out.end(), size_t(counts[size_t(v)]), QString::number(v));
        return out;
    }
    case Kind::Filter:
        for (qint64 id = 1; id <= rows; ++id)
            if (amountOf(id) > 500)
                out.push_back(QString::number(id));
        return out;
    case Kind::CrossSheet:
        for (qint64 r = 0; r < rows; ++r) {
            const qint64 k = r % kCrossSheets + 1, j = r / kCrossSheets + 1, next = k % kCrossSheets + 1;
            out.push_back(QString::number((j + k) * k + (j + next)));
        }
        return out;
    default:
        break;
    }
    out.resize(size_t(rows) + 1);
    for (qint64 row = 1; row <= rows; ++row) {
        if (kind == Kind::TextFunctions) {
            const QString c = QStringLiteral("Cat%1").arg(row % 20);
            out[size_t(row)] = c.toUpper() + u'-' + QString::number(row).left(3) + u'-' +
                               QString::number(c.size() + QString::number(row).size());
            continue;
        }
        if (!dataFormula(kind, rows, row))
            continue;
        const qint64 id = lookupId(row, rows);
        switch (kind) {
        case Kind::IndexMatch:
        case Kind::XLookup:
        case Kind::VLookupApprox:
        case Kind::XLookupNextSmaller:
            out[size_t(row)] = QString::number(amountOf(id));
            break;
        case Kind::XLookupNextLarger:
            out[size_t(row)] = QString::number(amountOf(id + 1));
            break;
        case Kind::HLookupApprox:
            out[size_t(row)] = QString::number(3 * qint64((hlookupValue(row) - 1) / 2));
            break;
        case Kind::MatchAscending: // the header is the whole column's first cell
            out[size_t(row)] = QString::number(id + 1);
            break;
        case Kind::MatchDescending: // the smallest value at least id.5 is id + 1, on data row rows - id
            out[size_t(row)] = QString::number(rows - id);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace SweepWorkloads
