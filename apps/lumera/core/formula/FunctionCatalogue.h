#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUuid>
#include <optional>

// The groups of the function catalogue, in the order the browser offers them.
// `All` stands for every group at once and is the category of no entry.
enum class FunctionCategory { All, Math, Logical, Text, Lookup, Date, Statistical, Financial, Info };

// One documented function: its name as typed, its signature ("ROUND(number,
// digits)", "PI()", "SUM(number1, number2, ...)"), a one-sentence description
// and its group. The id is drawn afresh each run and identifies list rows only.
struct FunctionDef {
    QUuid id;
    QString name;
    QString signature;
    QString description;
    FunctionCategory category = FunctionCategory::Math;

    // The names between the signature's first "(" and last ")", split at
    // commas (empty pieces dropped) and trimmed of spaces and tabs; the tail
    // "..." is returned like any other name.
    QStringList argumentNames() const;
};

// The fixed, ordered documentation of built-in functions for formula
// assistance (autocomplete, the Insert Function browser, the arguments panel).
// Built once on first use and never changed. It does not decide what the
// evaluator knows: a few entries name functions the evaluator lacks, and many
// evaluator functions have no entry.
class FunctionCatalogue {
public:
    // Every entry, in catalogue order.
    static const QList<FunctionDef>& entries();
    // The entry of that exact (upper-case) name, or none.
    static const FunctionDef* find(QStringView name);

    // The browser's filter, in catalogue order: entries of the category
    // (`All`: any), then, for a non-empty search text, those whose name
    // contains the upper-cased text or whose description contains the text
    // ignoring case. The text is used as typed, blanks included.
    static QList<FunctionDef> filtered(const QString& searchText, FunctionCategory category);

    // Every category, `All` first.
    static QList<FunctionCategory> categories();
    // "All", "Math", "Logical", "Text", "Lookup", "Date", "Statistical",
    // "Financial", "Info".
    static QString categoryName(FunctionCategory category);
    // The category of exactly that name (case-sensitive), or none.
    static std::optional<FunctionCategory> categoryFromName(QStringView name);
};
