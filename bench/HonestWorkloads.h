#pragma once

#include "formatkit/NumberText.h"
#include "model/LumeraDocument.h"

#include <QList>
#include <QLocale>
#include <QString>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// Honest work at the sizes people keep: conditional sums and counts by
// SUMPRODUCT, one-cell array formulas and the *IFS functions over a data
// table filled down thousands of rows; two-criteria dashboards; per-row text
// splits (the digit count by MID over ROW(INDIRECT()) and over SEQUENCE);
// keyword counts by SEARCH and FIND; running totals; totals that shrink down
// the rows; windows that slide; running counts and totals per key, as
// criteria functions and as array formulas; lookups over whole columns. Each
// workload builds its workbook in memory (as a new workbook: no file's bytes
// widen its allowances) and knows the value every formula must show, worked
// out here without a spreadsheet; a value that differs, #NUM! from a bound
// included, is a fault. The benchmark runs them at full size, the tests at a
// short one that is still past what the calculation's old shared allowances
// let through.
namespace HonestWorkloads {

struct Workload {
    QString name;
    std::function<LumeraDocument()> build;
    // The fault in a calculated workbook (the first cell that differs and how
    // many do), empty when every formula shows what it must.
    std::function<QString(const LumeraDocument&)> check;
    qint64 formulas = 0;
};

// One expected value: sheet, 0-based row and column, the text it shows.
struct Expected {
    int sheet;
    int row;
    int col;
    QString shown;
    // Above 0: compared as numbers, equal within this much (a total of
    // amounts in cents carries the binary noise of its parts, shown where
    // they cancel).
    double within = 0;
};

inline QString checkAll(const LumeraDocument& doc, const std::vector<Expected>& expected) {
    QString first;
    qint64 wrong = 0;
    for (const Expected& e : expected) {
        const QString shown = doc.sheets.at(e.sheet).cellAt(e.row, e.col).displayValue();
        if (shown == e.shown)
            continue;
        if (bool number = false, expected = false; e.within > 0) {
            const double x = shown.toDouble(&number), want = e.shown.toDouble(&expected);
            if (number && expected && std::fabs(x - want) <= e.within)
                continue;
        }
        if (wrong++ == 0)
            first = QStringLiteral("%1!R%2C%3 shows \"%4\" for \"%5\"")
                        .arg(doc.sheets.at(e.sheet).name)
                        .arg(e.row + 1)
                        .arg(e.col + 1)
                        .arg(shown.left(40), e.shown);
    }
    return wrong == 0 ? QString() : QStringLiteral("%1 of %2 cells differ; %3").arg(wrong).arg(expected.size()).arg(first);
}

// A number as a formula shows it: its shortest text that reads back the same.
inline QString shortest(double x) {
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

inline void put(Sheet& sheet, int row, int col, const QString& text, bool array = false) {
    Cell* cell = sheet.cellPtr(row, col);
    cell->setValue(text);
    if (array)
        cell->setArrayFormula(true);
}

inline qint64 amountOf(qint64 i) {
    return (i * 7919) % 1000;
}

// Data: A the key (1..keys), B an amount, rows 2..dataRows+1. Main: A the
// key of its row; B SUMPRODUCT of the rows of that key, C the same as a
// one-cell array formula {=SUM(IF(..))}, D SUMIF, E COUNTIFS over whole
// columns, F SUMIFS over whole columns, filled down `rows` rows.
inline Workload conditionalSums(qint64 dataRows, int rows) {
    const int keys = 500;
    const auto keyOf = [=](qint64 i) { return i % keys + 1; };
    Workload w;
    w.name = QStringLiteral("ConditionalSums/%1x%2").arg(dataRows).arg(rows);
    w.formulas = qint64(rows) * 5;
    w.build = [=] {
        Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), int(dataRows) + 1, 2);
        put(data, 0, 0, QStringLiteral("Key"));
        put(data, 0, 1, QStringLiteral("Amount"));
        for (qint64 i = 1; i <= dataRows; ++i) {
            put(data, int(i), 0, QString::number(keyOf(i)));
            put(data, int(i), 1, QString::number(amountOf(i)));
        }
        Sheet main = LumeraDocument::newSheet(QStringLiteral("Main"), rows + 1, 6);
        const QString last = QString::number(dataRows + 1);
        for (int r = 1; r <= rows; ++r) {
            const QString n = QString::number(r + 1);
            const QString keyRange = QStringLiteral("Data!$A$2:$A$") + last;
            const QString amounts = QStringLiteral("Data!$B$2:$B$") + last;
            put(main, r, 0, QString::number(r % keys + 1));
            put(main, r, 1, QStringLiteral("=SUMPRODUCT((%1=A%2)*%3)").arg(keyRange, n, amounts));
            put(main, r, 2, QStringLiteral("=SUM(IF(%1=A%2,%3))").arg(keyRange, n, amounts), true);
            put(main, r, 3, QStringLiteral("=SUMIF(%1,A%2,%3)").arg(keyRange, n, amounts));
            put(main, r, 4, QStringLiteral("=COUNTIFS(Data!$A:$A,A%1,Data!$B:$B,\">500\")").arg(n));
            put(main, r, 5, QStringLiteral("=SUMIFS(Data!$B:$B,Data!$A:$A,A%1,Data!$B:$B,\"<=500\")").arg(n));
        }
        return LumeraDocument({main, data});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> sum(keys + 1, 0), high(keys + 1, 0), lowSum(keys + 1, 0);
        for (qint64 i = 1; i <= dataRows; ++i) {
            const qint64 k = keyOf(i), a = amountOf(i);
            sum[size_t(k)] += a;
            if (a > 500)
                ++high[size_t(k)];
            else
                lowSum[size_t(k)] += a;
        }
        std::vector<Expected> expected;
        for (int r = 1; r <= rows; ++r) {
            const size_t k = size_t(r % keys + 1);
            for (int c = 1; c <= 3; ++c)
                expected.push_back({0, r, c, QString::number(sum[k])});
            expected.push_back({0, r, 4, QString::number(high[k])});
            expected.push_back({0, r, 5, QString::number(lowSum[k])});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// How a dashboard cell totals the sales of its product and month.
enum class DashboardForm {
    SumProduct,   // SUMPRODUCT((product=p)*(month=m)*amount)
    ArrayProduct, // {=SUM((product=p)*(month=m)*amount)}
    ArrayIf,      // {=SUM(IF((product=p)*(month=m),amount))}
    Names,        // SUMPRODUCT over the defined names Product, Month and Amount
    SumIfs,       // SUMIFS(amount,product,p,month,m)
    CountIfs,     // COUNTIFS(product,p,month,m): how many sales
    AverageIfs,   // AVERAGEIFS(amount,product,p,month,m)
};

// Sales: A the product ("P0".."P<products-1>"), B the month (1..12), C the
// amount. Dashboard: products down A, months across row 1, and in each cell
// the two-criteria total of its product and month in the form asked.
inline Workload dashboard(qint64 salesRows, int products, DashboardForm form = DashboardForm::SumProduct) {
    const auto productOf = [=](qint64 i) { return (i * 31) % products; };
    const auto monthOf = [](qint64 i) { return (i * 7) % 12 + 1; };
    static const char* const formNames[] = {"",          "ArrayProduct", "ArrayIf",   "Names",
                                            "SumIfs",    "CountIfs",     "AverageIfs"};
    Workload w;
    w.name = QStringLiteral("Dashboard%1/%2x%3").arg(QLatin1String(formNames[int(form)])).arg(salesRows).arg(products * 12);
    w.formulas = qint64(products) * 12;
    w.build = [=] {
        Sheet sales = LumeraDocument::newSheet(QStringLiteral("Sales"), int(salesRows) + 1, 3);
        put(sales, 0, 0, QStringLiteral("Product"));
        put(sales, 0, 1, QStringLiteral("Month"));
        put(sales, 0, 2, QStringLiteral("Amount"));
        for (qint64 i = 1; i <= salesRows; ++i) {
            put(sales, int(i), 0, QStringLiteral("P%1").arg(productOf(i)));
            put(sales, int(i), 1, QString::number(monthOf(i)));
            put(sales, int(i), 2, QString::number(amountOf(i)));
        }
        Sheet board = LumeraDocument::newSheet(QStringLiteral("Dashboard"), products + 1, 13);
        const QString last = QString::number(salesRows + 1);
        const bool named = form == DashboardForm::Names;
        const QString product = named ? QStringLiteral("Product") : QStringLiteral("Sales!$A$2:$A$") + last;
        const QString month = named ? QStringLiteral("Month") : QStringLiteral("Sales!$B$2:$B$") + last;
        const QString amount = named ? QStringLiteral("Amount") : QStringLiteral("Sales!$C$2:$C$") + last;
        for (int m = 1; m <= 12; ++m)
            put(board, 0, m, QString::number(m));
        for (int p = 0; p < products; ++p) {
            put(board, p + 1, 0, QStringLiteral("P%1").arg(p));
            for (int m = 1; m <= 12; ++m) {
                const QString key = QStringLiteral("$A%1").arg(p + 2), when = QString(QChar(u'A' + m)) + QStringLiteral("$1");
                const QString both = QStringLiteral("(%1=%2)*(%3=%4)").arg(product, key, month, when);
                QString formula;
                switch (form) {
                case DashboardForm::SumProduct:
                case DashboardForm::Names:
                    formula = QStringLiteral("=SUMPRODUCT(%1*%2)").arg(both, amount);
                    break;
                case DashboardForm::ArrayProduct:
                    formula = QStringLiteral("=SUM(%1*%2)").arg(both, amount);
                    break;
                case DashboardForm::ArrayIf:
                    formula = QStringLiteral("=SUM(IF(%1,%2))").arg(both, amount);
                    break;
                case DashboardForm::SumIfs:
                    formula = QStringLiteral("=SUMIFS(%1,%2,%3,%4,%5)").arg(amount, product, key, month, when);
                    break;
                case DashboardForm::CountIfs:
                    formula = QStringLiteral("=COUNTIFS(%1,%2,%3,%4)").arg(product, key, month, when);
                    break;
                case DashboardForm::AverageIfs:
                    formula = QStringLiteral("=AVERAGEIFS(%1,%2,%3,%4,%5)").arg(amount, product, key, month, when);
                    break;
                }
                put(board, p + 1, m, formula,
                    form == DashboardForm::ArrayProduct || form == DashboardForm::ArrayIf);
            }
        }
        LumeraDocument doc({board, sales});
        if (named) {
            const char* const names[] = {"Product", "Month", "Amount"};
            for (int c = 0; c < 3; ++c) {
                NamedRange name;
                name.name = QString::fromLatin1(names[c]);
                name.sheetName = QStringLiteral("Sales");
                name.startCol = name.endCol = c;
                name.startRow = 1;
                name.endRow = int(salesRows);
                name.workbookScope = true;
                doc.namedRanges.append(name);
            }
        }
        return doc;
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> total(size_t(products) * 12, 0), count(size_t(products) * 12, 0);
        for (qint64 i = 1; i <= salesRows; ++i) {
            total[size_t(productOf(i) * 12 + monthOf(i) - 1)] += amountOf(i);
            ++count[size_t(productOf(i) * 12 + monthOf(i) - 1)];
        }
        const auto shown = [&](size_t at) {
            switch (form) {
            case DashboardForm::CountIfs:
                return QString::number(count[at]);
            case DashboardForm::AverageIfs:
                return count[at] == 0 ? QStringLiteral("#DIV/0!")
                                      : NumberText::format(double(total[at]) / double(count[at]));
            default:
                return QString::number(total[at]);
            }
        };
        std::vector<Expected> expected;
        for (int p = 0; p < products; ++p)
            for (int m = 1; m <= 12; ++m)
                expected.push_back({0, p + 1, m, shown(size_t(p * 12 + m - 1))});
        return checkAll(doc, expected);
    };
    return w;
}

// A description of `length` characters: words and numbers, different for
// each row.
inline QString description(qint64 i, int length) {
    static const char* const words[] = {"pump", "valve", "North", "order", "late", "Filter", "belt", "motor",
                                        "spare", "crate", "urgent", "steel", "ring", "Seal", "hose", "gauge"};
    QString text;
    qint64 x = i * 2654435761 % 1000003;
    while (text.size() < length) {
        x = (x * 48271 + 11) % 2147483647;
        if (x % 3 == 0)
            text += QString::number(x % 9973);
        else
            text += QString::fromLatin1(words[x % 16]);
        text += u' ';
    }
    text.truncate(length);
    return text;
}

// Texts: A descriptions of 300 characters; B counts each one's digits by
// MID over ROW(INDIRECT("1:"&LEN())), C by MID over SEQUENCE(LEN()).
inline Workload digitCounts(int rows) {
    Workload w;
    w.name = QStringLiteral("DigitCounts/%1").arg(rows);
    w.formulas = qint64(rows) * 2;
    w.build = [=] {
        Sheet texts = LumeraDocument::newSheet(QStringLiteral("Texts"), rows + 1, 3);
        for (int r = 1; r <= rows; ++r) {
            const QString n = QString::number(r + 1);
            put(texts, r, 0, description(r, 300));
            put(texts, r, 1, QStringLiteral("=SUMPRODUCT(--ISNUMBER(--MID(A%1,ROW(INDIRECT(\"1:\"&LEN(A%1))),1)))").arg(n));
            put(texts, r, 2, QStringLiteral("=SUMPRODUCT(--ISNUMBER(--MID(A%1,SEQUENCE(LEN(A%1)),1)))").arg(n));
        }
        return LumeraDocument({texts});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        for (int r = 1; r <= rows; ++r) {
            const QString text = description(r, 300);
            const QString digits = QString::number(std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.isDigit(); }));
            expected.push_back({0, r, 1, digits});
            expected.push_back({0, r, 2, digits});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Descriptions: A `descriptions` texts of 260-300 characters. Keywords: A a
// word in lower case, B how many descriptions hold it by SUMPRODUCT over
// SEARCH, C the same by FIND in their lower-case texts.
inline Workload keywordCounts(int descriptions, int keywords) {
    // A word alone, or a word and the first digit of the number after it.
    const auto keywordOf = [](int k) {
        static const char* const words[] = {"pump", "valve", "north", "order", "late", "filter", "belt", "motor",
                                            "spare", "crate", "urgent", "steel", "ring", "seal", "hose", "gauge"};
        const QString word = QString::fromLatin1(words[k % 16]);
        return k < 16 ? word : word + u' ' + QString::number(k / 16 % 10);
    };
    Workload w;
    w.name = QStringLiteral("KeywordCounts/%1x%2").arg(descriptions).arg(keywords);
    w.formulas = qint64(keywords) * 2;
    w.build = [=] {
        Sheet texts = LumeraDocument::newSheet(QStringLiteral("Descriptions"), descriptions + 1, 1);
        for (int r = 1; r <= descriptions; ++r)
            put(texts, r, 0, description(r + 7, 260 + r % 41));
        Sheet words = LumeraDocument::newSheet(QStringLiteral("Keywords"), keywords + 1, 3);
        const QString range = QStringLiteral("Descriptions!$A$2:$A$%1").arg(descriptions + 1);
        for (int k = 1; k <= keywords; ++k) {
            const QString n = QString::number(k + 1);
            put(words, k, 0, keywordOf(k));
            put(words, k, 1, QStringLiteral("=SUMPRODUCT(--ISNUMBER(SEARCH(A%1,%2)))").arg(n, range));
            put(words, k, 2, QStringLiteral("=SUMPRODUCT(--ISNUMBER(FIND(A%1,LOWER(%2))))").arg(n, range));
        }
        return LumeraDocument({words, texts});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<QString> texts;
        for (int r = 1; r <= descriptions; ++r)
            texts.push_back(description(r + 7, 260 + r % 41));
        std::vector<Expected> expected;
        for (int k = 1; k <= keywords; ++k) {
            const QString word = keywordOf(k);
            const auto holding = std::count_if(texts.cbegin(), texts.cend(), [&](const QString& t) {
                return t.contains(word, Qt::CaseInsensitive);
            });
            expected.push_back({0, k, 1, QString::number(holding)});
            expected.push_back({0, k, 2, QString::number(holding)});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Ledger: A an amount, B its running total SUM($A$2:A2) filled down, C
// COUNT($A$2:A2) and D MAX(A$2:A2) beside it.
inline Workload runningTotals(int rows) {
    Workload w;
    w.name = QStringLiteral("RunningTotals/%1").arg(rows);
    w.formulas = qint64(rows) * 3;
    w.build = [=] {
        Sheet ledger = LumeraDocument::newSheet(QStringLiteral("Ledger"), rows + 1, 4);
        for (int r = 1; r <= rows; ++r) {
            const QString n = QString::number(r + 1);
            put(ledger, r, 0, QString::number(amountOf(r) - 500));
            put(ledger, r, 1, QStringLiteral("=SUM($A$2:A%1)").arg(n));
            put(ledger, r, 2, QStringLiteral("=COUNT($A$2:A%1)").arg(n));
            put(ledger, r, 3, QStringLiteral("=MAX(A$2:A%1)").arg(n));
        }
        return LumeraDocument({ledger});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        qint64 total = 0, most = -1000;
        for (int r = 1; r <= rows; ++r) {
            total += amountOf(r) - 500;
            most = std::max(most, amountOf(r) - 500);
            expected.push_back({0, r, 1, QString::number(total)});
            expected.push_back({0, r, 2, QString::number(r)});
            expected.push_back({0, r, 3, QString::number(most)});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// An amount in cents, from -5.00 to 4.99, as text.
inline QString centsText(qint64 cents) {
    const QString sign = cents < 0 ? QStringLiteral("-") : QString();
    const qint64 whole = std::abs(cents) / 100, part = std::abs(cents) % 100;
    if (part == 0)
        return sign + QString::number(whole);
    QString fraction = QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
    if (fraction.endsWith(u'0'))
        fraction.chop(1);
    return sign + QString::number(whole) + u'.' + fraction;
}

inline qint64 centsOf(qint64 i) {
    return amountOf(i) - 500;
}

// What is still to come: A an amount in cents, B the total of its row and
// every row below it SUM(A2:A$n) filled down, C the same of a column of
// whole amounts in D, E their mean AVERAGE(D2:D$n).
inline Workload shrinkingTotals(int rows) {
    Workload w;
    w.name = QStringLiteral("ShrinkingTotals/%1").arg(rows);
    w.formulas = qint64(rows) * 3;
    w.build = [=] {
        Sheet ledger = LumeraDocument::newSheet(QStringLiteral("Ledger"), rows + 1, 5);
        const QString last = QString::number(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            const QString n = QString::number(r + 1);
            put(ledger, r, 0, centsText(centsOf(r)));
            put(ledger, r, 1, QStringLiteral("=SUM(A%1:A$%2)").arg(n, last));
            put(ledger, r, 2, QStringLiteral("=SUM(D%1:D$%2)").arg(n, last));
            put(ledger, r, 3, QString::number(amountOf(r)));
            put(ledger, r, 4, QStringLiteral("=AVERAGE(D%1:D$%2)").arg(n, last));
        }
        return LumeraDocument({ledger});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        qint64 cents = 0, whole = 0;
        for (int r = rows; r >= 1; --r) {
            cents += centsOf(r);
            whole += amountOf(r);
            expected.push_back({0, r, 1, centsText(cents), 1e-6});
            expected.push_back({0, r, 2, QString::number(whole)});
            expected.push_back({0, r, 4, shortest(double(whole) / double(rows - r + 1))});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Windows that slide: A an amount, B the total of the rows from half its
// row to its row SUM(A{(r+1)/2}:A{r}), C the mean of the 30 rows up to its
// own AVERAGE(A{r-29}:A{r}) from the 31st row on.
inline Workload slidingWindows(int rows) {
    Workload w;
    w.name = QStringLiteral("SlidingWindows/%1").arg(rows);
    w.formulas = qint64(rows) * 2;
    w.build = [=] {
        Sheet sheet = LumeraDocument::newSheet(QStringLiteral("Readings"), rows, 3);
        for (int r = 1; r <= rows; ++r) {
            put(sheet, r - 1, 0, QString::number(amountOf(r)));
            put(sheet, r - 1, 1, QStringLiteral("=SUM(A%1:A%2)").arg((r + 1) / 2).arg(r));
            if (r >= 31)
                put(sheet, r - 1, 2, QStringLiteral("=AVERAGE(A%1:A%2)").arg(r - 29).arg(r));
        }
        return LumeraDocument({sheet});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> prefix(size_t(rows) + 1, 0);
        for (int r = 1; r <= rows; ++r)
            prefix[size_t(r)] = prefix[size_t(r) - 1] + amountOf(r);
        std::vector<Expected> expected;
        for (int r = 1; r <= rows; ++r) {
            expected.push_back({0, r - 1, 1, QString::number(prefix[size_t(r)] - prefix[size_t((r + 1) / 2) - 1])});
            if (r >= 31)
                expected.push_back(
                    {0, r - 1, 2, shortest(double(prefix[size_t(r)] - prefix[size_t(r) - 30]) / 30.0)});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// An order list's sheet: A the order, B its customer, C the amount, then
// `formulas` filled down (%1 the row's number), those whose columns are in
// `arrays` as array formulas.
inline Sheet orderList(int rows, const std::function<qint64(qint64)>& customerOf, const QStringList& header,
                       const QStringList& formulas, const QList<int>& arrays = {}) {
    Sheet orders = LumeraDocument::newSheet(QStringLiteral("Orders"), rows + 1, int(header.size()));
    for (int c = 0; c < header.size(); ++c)
        put(orders, 0, c, header[c]);
    for (int r = 1; r <= rows; ++r) {
        const QString n = QString::number(r + 1);
        put(orders, r, 0, QString::number(1000 + r));
        put(orders, r, 1, QStringLiteral("C%1").arg(customerOf(r)));
        put(orders, r, 2, QString::number(amountOf(r)));
        for (int f = 0; f < formulas.size(); ++f)
            put(orders, r, 3 + f, formulas[f].arg(n), arrays.contains(3 + f));
    }
    return orders;
}

// An order list: A the order, B its customer (one of `customers`), C the
// amount; beside it per customer the nth order COUNTIF($B$2:B2,B2), the
// running total SUMIF($B$2:B2,B2,$C$2:C2), the large orders so far
// COUNTIFS($B$2:B2,B2,$C$2:C2,">500"), the running total of the others
// SUMIFS($C$2:C2,$B$2:B2,B2,$C$2:C2,"<=500") and the mean order so far
// AVERAGEIFS($C$2:C2,$B$2:B2,B2), filled down.
inline Workload keyedRunning(int rows, int customers) {
    const auto customerOf = [=](qint64 i) { return (i * 37 + i / 7) % customers; };
    Workload w;
    w.name = QStringLiteral("KeyedRunning/%1x%2").arg(rows).arg(customers);
    w.formulas = qint64(rows) * 5;
    w.build = [=] {
        return LumeraDocument({orderList(
            rows, customerOf,
            {QStringLiteral("Order"), QStringLiteral("Customer"), QStringLiteral("Amount"), QStringLiteral("Nth"),
             QStringLiteral("So far"), QStringLiteral("Large"), QStringLiteral("Small so far"), QStringLiteral("Mean")},
            {QStringLiteral("=COUNTIF($B$2:B%1,B%1)"), QStringLiteral("=SUMIF($B$2:B%1,B%1,$C$2:C%1)"),
             QStringLiteral("=COUNTIFS($B$2:B%1,B%1,$C$2:C%1,\">500\")"),
             QStringLiteral("=SUMIFS($C$2:C%1,$B$2:B%1,B%1,$C$2:C%1,\"<=500\")"),
             QStringLiteral("=AVERAGEIFS($C$2:C%1,$B$2:B%1,B%1)")})});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> count(size_t(customers), 0), total(size_t(customers), 0), large(size_t(customers), 0),
            small(size_t(customers), 0);
        std::vector<Expected> expected;
        for (int r = 1; r <= rows; ++r) {
            const size_t k = size_t(customerOf(r));
            const qint64 a = amountOf(r);
            ++count[k];
            total[k] += a;
            if (a > 500)
                ++large[k];
            else
                small[k] += a;
            expected.push_back({0, r, 3, QString::number(count[k])});
            expected.push_back({0, r, 4, QString::number(total[k])});
            expected.push_back({0, r, 5, QString::number(large[k])});
            expected.push_back({0, r, 6, QString::number(small[k])});
            expected.push_back({0, r, 7, shortest(double(total[k]) / double(count[k]))});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// The same order list with its running figures per customer written as
// array formulas, as recipes copied from the web write them: the running
// total {=SUM(IF($B$2:B2=B2,$C$2:C2))}, the nth order {=SUM(($B$2:B2=B2)*1)}
// and the running total by SUMPRODUCT(($B$2:B2=B2)*$C$2:C2), filled down.
inline Workload keyedArrayForms(int rows, int customers) {
    const auto customerOf = [=](qint64 i) { return (i * 37 + i / 7) % customers; };
    Workload w;
    w.name = QStringLiteral("KeyedArrayForms/%1x%2").arg(rows).arg(customers);
    w.formulas = qint64(rows) * 3;
    w.build = [=] {
        return LumeraDocument({orderList(rows, customerOf,
                                         {QStringLiteral("Order"), QStringLiteral("Customer"), QStringLiteral("Amount"),
                                          QStringLiteral("So far"), QStringLiteral("Nth"), QStringLiteral("So far too")},
                                         {QStringLiteral("=SUM(IF($B$2:B%1=B%1,$C$2:C%1))"),
                                          QStringLiteral("=SUM(($B$2:B%1=B%1)*1)"),
                                          QStringLiteral("=SUMPRODUCT(($B$2:B%1=B%1)*$C$2:C%1)")},
                                         {3, 4})});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> count(size_t(customers), 0), total(size_t(customers), 0);
        std::vector<Expected> expected;
        for (int r = 1; r <= rows; ++r) {
            const size_t k = size_t(customerOf(r));
            ++count[k];
            total[k] += amountOf(r);
            expected.push_back({0, r, 3, QString::number(total[k])});
            expected.push_back({0, r, 4, QString::number(count[k])});
            expected.push_back({0, r, 5, QString::number(total[k])});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Data: A ids 1..dataRows in a shuffled order, B a value of each. Main: A an
// id; B XLOOKUP, C INDEX/MATCH, D VLOOKUP of it over whole columns, E
// COUNTIF of it over a whole column.
inline Workload wholeColumnLookups(qint64 dataRows, int lookups) {
    // A bijection of 1..dataRows: the id on data row i.
    const auto idOf = [=](qint64 i) { return (i * 7919) % dataRows + 1; };
    Workload w;
    w.name = QStringLiteral("WholeColumnLookups/%1x%2").arg(dataRows).arg(lookups);
    w.formulas = qint64(lookups) * 4;
    w.build = [=] {
        Sheet data = LumeraDocument::newSheet(QStringLiteral("Data"), int(dataRows) + 1, 2);
        put(data, 0, 0, QStringLiteral("Id"));
        put(data, 0, 1, QStringLiteral("Value"));
        for (qint64 i = 1; i <= dataRows; ++i) {
            put(data, int(i), 0, QString::number(idOf(i)));
            put(data, int(i), 1, QString::number(3 * idOf(i) + 1));
        }
        Sheet main = LumeraDocument::newSheet(QStringLiteral("Main"), lookups + 1, 5);
        for (int r = 1; r <= lookups; ++r) {
            const QString n = QString::number(r + 1);
            put(main, r, 0, QString::number((qint64(r) * 104729) % dataRows + 1));
            put(main, r, 1, QStringLiteral("=XLOOKUP(A%1,Data!A:A,Data!B:B)").arg(n));
            put(main, r, 2, QStringLiteral("=INDEX(Data!B:B,MATCH(A%1,Data!A:A,0))").arg(n));
            put(main, r, 3, QStringLiteral("=VLOOKUP(A%1,Data!A:B,2,FALSE)").arg(n));
            put(main, r, 4, QStringLiteral("=COUNTIF(Data!A:A,A%1)").arg(n));
        }
        return LumeraDocument({main, data});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        for (int r = 1; r <= lookups; ++r) {
            const qint64 id = (qint64(r) * 104729) % dataRows + 1;
            for (int c = 1; c <= 3; ++c)
                expected.push_back({0, r, c, QString::number(3 * id + 1)});
            expected.push_back({0, r, 4, QStringLiteral("1")});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Books: A a day number, B a description, C an amount, D the balance
// (=D{r-1}+C{r}), E a category, F the month (=MOD(A,12)+1), G a refund on one
// row in ten, the last column, blank on the others: the rows end early, as a
// real ledger's do. Months: A the month 1..12; B SUMPRODUCT of its refunds,
// C the same as a one-cell array formula {=SUM(IF(..))}, D SUMIF, E
// SUMPRODUCT(G*1) over every row.
inline Workload sparseLedger(int rows) {
    const auto dayOf = [](qint64 i) { return 45000 + i / 3; };
    const auto monthOf = [=](qint64 i) { return dayOf(i) % 12 + 1; };
    const auto refundOf = [](qint64 i) -> std::optional<qint64> {
        return i % 10 == 3 ? std::optional<qint64>(amountOf(i) / 10 + 1) : std::nullopt;
    };
    Workload w;
    w.name = QStringLiteral("SparseLedger/%1").arg(rows);
    w.formulas = qint64(rows) * 2 + 48;
    w.build = [=] {
        Sheet books = LumeraDocument::newSheet(QStringLiteral("Books"), rows + 1, 7);
        const char* headers[] = {"Day", "Description", "Amount", "Balance", "Category", "Month", "Refund"};
        for (int c = 0; c < 7; ++c)
            put(books, 0, c, QString::fromLatin1(headers[c]));
        for (qint64 i = 1; i <= rows; ++i) {
            const int r = int(i);
            const QString n = QString::number(i + 1);
            put(books, r, 0, QString::number(dayOf(i)));
            put(books, r, 1, QStringLiteral("Entry %1").arg(i));
            put(books, r, 2, QString::number(amountOf(i) - 300));
            put(books, r, 3, i == 1 ? QStringLiteral("=C2") : QStringLiteral("=D%1+C%2").arg(i).arg(n));
            put(books, r, 4, QStringLiteral("Cat%1").arg(i % 7));
            put(books, r, 5, QStringLiteral("=MOD(A%1,12)+1").arg(n));
            if (const auto refund = refundOf(i))
                put(books, r, 6, QString::number(*refund));
        }
        Sheet months = LumeraDocument::newSheet(QStringLiteral("Months"), 13, 5);
        const QString last = QString::number(rows + 1);
        const QString monthRange = QStringLiteral("Books!$F$2:$F$") + last;
        const QString refunds = QStringLiteral("Books!$G$2:$G$") + last;
        for (int m = 1; m <= 12; ++m) {
            const QString n = QString::number(m + 1);
            put(months, m, 0, QString::number(m));
            put(months, m, 1, QStringLiteral("=SUMPRODUCT((%1=A%2)*%3)").arg(monthRange, n, refunds));
            put(months, m, 2, QStringLiteral("=SUM(IF(%1=A%2,%3))").arg(monthRange, n, refunds), true);
            put(months, m, 3, QStringLiteral("=SUMIF(%1,A%2,%3)").arg(monthRange, n, refunds));
            put(months, m, 4, QStringLiteral("=SUMPRODUCT(Books!G2:G%1*1)").arg(last));
        }
        return LumeraDocument({months, books});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> byMonth(13, 0);
        qint64 all = 0, balance = 0;
        std::vector<Expected> expected;
        for (qint64 i = 1; i <= rows; ++i) {
            balance += amountOf(i) - 300;
            // Every balance and month too: a far sample would miss a cut.
            if (i % 97 == 1 || i == rows) {
                expected.push_back({1, int(i), 3, QString::number(balance)});
                expected.push_back({1, int(i), 5, QString::number(monthOf(i))});
            }
            if (const auto refund = refundOf(i)) {
                byMonth[size_t(monthOf(i))] += *refund;
                all += *refund;
            }
        }
        for (int m = 1; m <= 12; ++m) {
            for (int c = 1; c <= 3; ++c)
                expected.push_back({0, m, c, QString::number(byMonth[size_t(m)])});
            expected.push_back({0, m, 4, QString::number(all)});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Orders: A the product ("Q0".."Q19"), B a quantity, C a price, eight
// computed columns D..K, and L a discount on one row in ten, the last column.
// Report: A the product; B SUMPRODUCT of its discounts, C {=SUM(IF())}, D
// {=MAX(IF())}, E the discounts given, SUMPRODUCT(--(L<>"")), F the sum of
// FILTER over its discounts, G its line totals by SUMPRODUCT over K.
inline Workload sparseSales(int rows) {
    const int products = 20;
    const auto qtyOf = [](qint64 i) { return i % 9 + 1; };
    const auto priceOf = [](qint64 i) { return (i * 37) % 50 + 10; };
    const auto discountOf = [](qint64 i) -> std::optional<qint64> {
        return i % 10 == 7 ? std::optional<qint64>((i * 13) % 40 + 1) : std::nullopt;
    };
    Workload w;
    w.name = QStringLiteral("SparseSales/%1").arg(rows);
    w.formulas = qint64(rows) * 8 + qint64(products) * 6;
    w.build = [=] {
        Sheet orders = LumeraDocument::newSheet(QStringLiteral("Orders"), rows + 1, 12);
        put(orders, 0, 0, QStringLiteral("Product"));
        put(orders, 0, 11, QStringLiteral("Discount"));
        for (qint64 i = 1; i <= rows; ++i) {
            const int r = int(i);
            const QString n = QString::number(i + 1);
            put(orders, r, 0, QStringLiteral("Q%1").arg(i % products));
            put(orders, r, 1, QString::number(qtyOf(i)));
            put(orders, r, 2, QString::number(priceOf(i)));
            put(orders, r, 3, QStringLiteral("=B%1*C%1").arg(n));
            put(orders, r, 4, QStringLiteral("=D%1*2").arg(n));
            put(orders, r, 5, QStringLiteral("=E%1-D%1").arg(n));
            put(orders, r, 6, QStringLiteral("=ROUND(F%1/4,0)").arg(n));
            put(orders, r, 7, QStringLiteral("=IF(B%1>5,\"big\",\"small\")").arg(n));
            put(orders, r, 8, QStringLiteral("=LEN(H%1)").arg(n));
            put(orders, r, 9, QStringLiteral("=G%1+I%1").arg(n));
            put(orders, r, 10, QStringLiteral("=J%1-I%1").arg(n));
            if (const auto discount = discountOf(i))
                put(orders, r, 11, QString::number(*discount));
        }
        Sheet report = LumeraDocument::newSheet(QStringLiteral("Report"), products + 1, 7);
        const QString last = QString::number(rows + 1);
        const QString keys = QStringLiteral("Orders!$A$2:$A$") + last;
        const QString discounts = QStringLiteral("Orders!$L$2:$L$") + last;
        const QString totals = QStringLiteral("Orders!$K$2:$K$") + last;
        for (int p = 0; p < products; ++p) {
            const QString n = QString::number(p + 2);
            put(report, p + 1, 0, QStringLiteral("Q%1").arg(p));
            put(report, p + 1, 1, QStringLiteral("=SUMPRODUCT((%1=A%2)*%3)").arg(keys, n, discounts));
            put(report, p + 1, 2, QStringLiteral("=SUM(IF(%1=A%2,%3))").arg(keys, n, discounts), true);
            put(report, p + 1, 3, QStringLiteral("=MAX(IF(%1=A%2,%3))").arg(keys, n, discounts), true);
            put(report, p + 1, 4, QStringLiteral("=SUMPRODUCT(--(%1<>\"\"))").arg(discounts));
            put(report, p + 1, 5, QStringLiteral("=SUM(FILTER(%3,(%1=A%2)*(%3<>\"\"),0))").arg(keys, n, discounts));
            put(report, p + 1, 6, QStringLiteral("=SUMPRODUCT((%1=A%2)*%3)").arg(keys, n, totals));
        }
        return LumeraDocument({report, orders});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<qint64> sum(products, 0), most(products, 0), total(products, 0);
        qint64 given = 0;
        for (qint64 i = 1; i <= rows; ++i) {
            const size_t p = size_t(i % products);
            const qint64 line = qtyOf(i) * priceOf(i);
            // ROUND halves away from zero: line / 4 rounded.
            total[p] += (line + 2) / 4;
            if (const auto discount = discountOf(i)) {
                sum[p] += *discount;
                most[p] = std::max(most[p], *discount);
                ++given;
            }
        }
        std::vector<Expected> expected;
        for (int p = 0; p < products; ++p) {
            expected.push_back({0, p + 1, 1, QString::number(sum[size_t(p)])});
            expected.push_back({0, p + 1, 2, QString::number(sum[size_t(p)])});
            expected.push_back({0, p + 1, 3, QString::number(most[size_t(p)])});
            expected.push_back({0, p + 1, 4, QString::number(given)});
            expected.push_back({0, p + 1, 5, QString::number(sum[size_t(p)])});
            expected.push_back({0, p + 1, 6, QString::number(total[size_t(p)])});
        }
        return checkAll(doc, expected);
    };
    return w;
}

// Visits: A a visitor's key ("K000".."K<n>"), repeating. Distinct: in each
// row the distinct count SUMPRODUCT(1/COUNTIF(r,r)) over a window of `window`
// rows starting at its own, then MAKEARRAY's sum over a block of its size,
// and the keys starting "K00" in the whole named column Keys by
// SUMPRODUCT(--(LEFT(Keys,3)="K00")).
inline Workload distinctCounts(int visits, int formulas, int window) {
    const auto keyOf = [](qint64 i) { return (i * i + 3 * i) % 53; };
    Workload w;
    w.name = QStringLiteral("DistinctCounts/%1x%2").arg(visits).arg(formulas);
    w.formulas = qint64(formulas) * 2 + 1;
    w.build = [=] {
        Sheet keys = LumeraDocument::newSheet(QStringLiteral("Visits"), visits + 1, 1);
        put(keys, 0, 0, QStringLiteral("Key"));
        for (qint64 i = 1; i <= visits; ++i)
            put(keys, int(i), 0, QStringLiteral("K%1").arg(keyOf(i), 3, 10, QLatin1Char('0')));
        Sheet distinct = LumeraDocument::newSheet(QStringLiteral("Distinct"), formulas + 1, 3);
        for (int r = 0; r < formulas; ++r) {
            const QString range = QStringLiteral("Visits!$A$%1:$A$%2").arg(r + 2).arg(r + 1 + window);
            put(distinct, r, 0, QStringLiteral("=SUMPRODUCT(1/COUNTIF(%1,%1))").arg(range));
            put(distinct, r, 1, QStringLiteral("=SUM(MAKEARRAY(%1,1,LAMBDA(i,j,i*j)))").arg(r % 300 + 1));
        }
        put(distinct, 0, 2, QStringLiteral("=SUMPRODUCT(--(LEFT(Keys,3)=\"K00\"))"));
        LumeraDocument doc({distinct, keys});
        doc.namedRanges.append(NamedRange{.name = QStringLiteral("Keys"), .sheetName = {},
                                          .formula = QStringLiteral("Visits!$A$2:$A$%1").arg(visits + 1), .base = {}});
        return doc;
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        for (int r = 0; r < formulas; ++r) {
            std::vector<bool> seen(53, false);
            qint64 count = 0;
            for (qint64 i = r + 1; i <= qint64(r) + window; ++i) {
                if (i > visits)
                    break;
                if (!seen[size_t(keyOf(i))]) {
                    seen[size_t(keyOf(i))] = true;
                    ++count;
                }
            }
            expected.push_back({0, r, 0, QString::number(count)});
            const qint64 n = r % 300 + 1;
            expected.push_back({0, r, 1, QString::number(n * (n + 1) / 2)});
        }
        qint64 k00 = 0;
        for (qint64 i = 1; i <= visits; ++i)
            k00 += keyOf(i) < 10 ? 1 : 0;
        expected.push_back({0, 0, 2, QString::number(k00)});
        return checkAll(doc, expected);
    };
    return w;
}

// Plain formulas of one row each (=A*2+1 down a column of numbers), to set
// other shapes among `formulas` others.
inline Workload plainRows(int formulas) {
    Workload w;
    w.name = QStringLiteral("PlainRows/%1").arg(formulas);
    w.formulas = formulas;
    w.build = [=] {
        Sheet plain = LumeraDocument::newSheet(QStringLiteral("Plain"), formulas, 2);
        for (int r = 0; r < formulas; ++r) {
            put(plain, r, 0, QString::number(r % 1000));
            put(plain, r, 1, QStringLiteral("=A%1*2+1").arg(r + 1));
        }
        return LumeraDocument({plain});
    };
    w.check = [=](const LumeraDocument& doc) {
        std::vector<Expected> expected;
        for (int r = 0; r < formulas; r += 101)
            expected.push_back({0, r, 1, QString::number((r % 1000) * 2 + 1)});
        return checkAll(doc, expected);
    };
    return w;
}

// Every shape beside the others in one workbook of about `total` formulas:
// each workload's sheets in turn, plain rows making up the rest. Every
// workload is checked on its own sheets.
inline Workload sideBySide(const QList<Workload>& parts, qint64 total) {
    qint64 counted = 0;
    for (const Workload& p : parts)
        counted += p.formulas;
    QList<Workload> all = parts;
    if (counted < total)
        all.append(plainRows(int(total - counted)));
    Workload w;
    w.name = QStringLiteral("SideBySide/%1").arg(total);
    for (const Workload& p : all)
        w.formulas += p.formulas;
    // How many sheets each part's workbook has, as its build found.
    const auto sheetCounts = std::make_shared<std::vector<qsizetype>>();
    w.build = [=] {
        LumeraDocument doc = all.first().build();
        sheetCounts->assign(1, doc.sheets.size());
        for (qsizetype i = 1; i < all.size(); ++i) {
            const LumeraDocument part = all[i].build();
            sheetCounts->push_back(part.sheets.size());
            doc.sheets += part.sheets;
            doc.namedRanges += part.namedRanges;
        }
        return doc;
    };
    w.check = [=](const LumeraDocument& doc) {
        qsizetype first = 0;
        for (qsizetype i = 0; i < all.size(); ++i) {
            // The part's own sheets, shared, not copied.
            const qsizetype sheets = sheetCounts->at(size_t(i));
            const LumeraDocument part(doc.sheets.mid(first, sheets));
            first += sheets;
            if (const QString fault = all[i].check(part); !fault.isEmpty())
                return all[i].name + QStringLiteral(": ") + fault;
        }
        return QString();
    };
    return w;
}

// The workloads at the sizes people keep.
inline QList<Workload> fullSize() {
    using Form = DashboardForm;
    const QList<Workload> shapes = {sparseLedger(40000), sparseSales(15000), distinctCounts(50000, 1000, 400),
                                    digitCounts(2000), keywordCounts(2000, 200), runningTotals(20000),
                                    wholeColumnLookups(50000, 5000)};
    return {conditionalSums(1000, 1000),
            conditionalSums(10000, 3000),
            conditionalSums(100000, 1000),
            conditionalSums(1000000, 1000),
            dashboard(50000, 50),
            dashboard(50000, 50, Form::ArrayProduct),
            dashboard(50000, 50, Form::ArrayIf),
            dashboard(50000, 50, Form::Names),
            dashboard(50000, 50, Form::SumIfs),
            dashboard(50000, 50, Form::CountIfs),
            dashboard(50000, 50, Form::AverageIfs),
            dashboard(100000, 200),
            digitCounts(10000),
            keywordCounts(5000, 600),
            runningTotals(20000),
            wholeColumnLookups(100000, 10000),
            shrinkingTotals(100000),
            shrinkingTotals(1000000),
            slidingWindows(100000),
            slidingWindows(1000000),
            keyedRunning(40000, 2000),
            keyedRunning(100000, 5000),
            keyedRunning(400000, 20000),
            keyedRunning(1000000, 50000),
            keyedArrayForms(10000, 500),
            sparseLedger(40000),
            sparseSales(15000),
            distinctCounts(50000, 2000, 400),
            sideBySide(shapes, 100000),
            sideBySide(shapes, 500000)};
}

// Small enough for the tests; the first four still past what one
// calculation's shared allowances let through before each formula had its own.
inline QList<Workload> shortForm() {
    return {conditionalSums(10000, 1000),
            dashboard(50000, 20),
            digitCounts(4000),
            keywordCounts(5000, 250),
            runningTotals(2000),
            wholeColumnLookups(20000, 2000),
            dashboard(5000, 10, DashboardForm::ArrayIf),
            dashboard(5000, 10, DashboardForm::Names),
            dashboard(5000, 10, DashboardForm::AverageIfs),
            shrinkingTotals(3000),
            slidingWindows(3000),
            keyedRunning(3000, 100),
            keyedArrayForms(1500, 50),
            sparseLedger(40000),
            sparseSales(15000),
            distinctCounts(5000, 300, 400),
            sideBySide({sparseLedger(2000), sparseSales(1000), distinctCounts(2000, 100, 300)}, 100000)};
}

} // namespace HonestWorkloads
