#pragma once

#include "model/Sheet.h"
#include "formula/Token.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Rewrites the references in formula text, token by token: text inside string
// literals, function names (LOG10, ATAN2) and numbers (1E10) never moves, and
// everything but the rewritten references is kept exactly as written. Serves
// paste, fill, sort, row and column edits and sheet deletion.
//
// A formula is tokenized once, so one source can be rewritten for many
// targets cheaply (fill).
class FormulaAdjuster {
public:
    // One end of a reference as written.
    struct Corner {
        int col = 0;
        int row = 0;
        bool absCol = false;
        bool absRow = false;
        bool operator==(const Corner&) const = default;
    };
    // A reference or a range: `sheet` is the sheet name (unquoted, empty for
    // none), `lastSheet` the last sheet of a range of sheets ("Jan:Mar!B5";
    // empty for any other); for a single reference end == start.
    struct Reference {
        QString sheet;
        QString lastSheet;
        Corner start;
        Corner end;
        bool isRange = false;
        // "B:B" and "1:3": written without rows (columns); their other
        // coordinate spans the sheet and is marked absolute, so it never moves.
        bool wholeColumns = false;
        bool wholeRows = false;
    };
    // The new reference, or none for "#REF!" in its place.
    using Rewriter = std::function<std::optional<Reference>(const Reference&)>;

    explicit FormulaAdjuster(const QString& formula);

    // Relative parts move by the distances; "$" parts stay. A reference moved
    // off the sheet (before A or row 1, past XFD or row 1,048,576) becomes
    // "#REF!". The leading "=" is kept when there is one.
    QString shifted(int rowDelta, int colDelta) const;
    // Relative parts move by the distances, wrapping around the sheet's edges
    // (left of A is XFD, above row 1 is row 1,048,576), as a defined name's
    // relative references read from another cell.
    QString wrapped(int rowDelta, int colDelta) const;
    // Whether a reference has a part without "$".
    bool hasRelativeParts() const;
    // Whether a reference names no sheet.
    bool hasReferenceWithoutSheet() const;
    // A name's formula written at `base` as read from the cell (col, row).
    static QString nameFormulaAt(const QString& formula, const NameBase& base, int col, int row) {
        return FormulaAdjuster(formula).wrapped(row - base.row, col - base.col);
    }
    // The nearest cell from which the formula, written at `base`, reads the
    // same cells without wrapping around the sheet's edges (each relative
    // part taken the shorter way round), and the formula written there.
    std::pair<NameBase, QString> unwrappedBase(const NameBase& base) const;
    // Whether shifted(rowDelta, colDelta) keeps every reference on the sheet
    // (writes no "#REF!").
    bool shiftKeepsReferences(int rowDelta, int colDelta) const;
    // Whether shifted(rowDelta, colDelta) would give `text`, found without
    // building it (a filled column compares each cell's text this way).
    bool shiftedEquals(int rowDelta, int colDelta, QStringView text) const;
    // The references as written, in the order they stand.
    QList<Reference> references() const;
    // Every reference passed through the rewriter; unchanged ones keep their text.
    QString rewritten(const Rewriter& rewriter) const;

    static QString adjustReferences(const QString& formula, int rowDelta, int colDelta) {
        return FormulaAdjuster(formula).shifted(rowDelta, colDelta);
    }

    // The references qualified by `sheetName` (any case, quoted or not) lose
    // their qualifier to "#REF!" ("Data!A1:A3" becomes "#REF!A1:A3"); none when
    // the formula names no such reference. A range of sheets that ends at it
    // ends at its neighbour inside the range instead, by the sheets' order
    // before the deletion (`order`, the names); without one it is "#REF!" too.
    std::optional<QString> withoutSheet(const QString& sheetName, const QStringList& order = {}) const;

    // Runs withoutSheet over every formula of the remaining sheets (their
    // cells' and their rules'); a cell whose formula changed shows
    // "#REF!" until it is recalculated, or its parse error when the new
    // text does not parse. `before` holds the sheets as they
    // stood before the deletion.
    static void cleanupReferencesToDeletedSheet(const QString& sheetName, QList<Sheet>& sheets,
                                                const QList<Sheet>& before = {});

    // The references and names qualified by `from` (any case, quoted or not)
    // name `to` instead, quoted as needed; none when the formula names none.
    std::optional<QString> withSheetRenamed(const QString& from, const QString& to) const;
    // Runs withSheetRenamed over every formula of the sheets (their cells' and
    // their rules'); results stay.
    static void renameSheetReferences(const QString& from, const QString& to, QList<Sheet>& sheets);

    // A sheet name as a formula writes it before "!": quoted, inner quotes
    // doubled, unless it is a plain identifier that reads as nothing else
    // (a cell such as AB12, an R1C1 form, TRUE or FALSE).
    static QString quotedSheetName(const QString& name);
    // A range of sheets as a formula writes it before "!", each name as
    // quotedSheetName() writes it: "Jan:Mar", "'Jan 1':'Mar 1'".
    static QString quotedSheetSpan(const QString& first, const QString& last);

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype sheetEnd = 0; // end of the "Sheet!" qualifier (== begin without one)
        Reference ref;
        bool bothQualified = false; // a range of sheets written "'Jan 1'!B5:'Mar 1'!B5"
    };

    // A name in a sheet's scope as written ("Summary!Local", "'My Sheet'!Local").
    struct QualifiedName {
        qsizetype begin = 0;
        qsizetype sheetEnd = 0; // after the "!"
        QString sheet;
    };
    // One piece of the text replaced.
    struct Edit {
        qsizetype begin = 0;
        qsizetype end = 0;
        QString text;
    };
    // The references' rewrites as edits, in the order they stand.
    QList<Edit> edits(const Rewriter& rewriter) const;
    QString applied(const QList<Edit>& edits) const;

    static QString cornerText(const Corner& c, const Reference& ref);
    // cornerText's characters into `out` (room for 16); returns their count.
    static qsizetype writeCorner(const Corner& c, const Reference& ref, char16_t* out);
    static std::optional<Corner> moved(Corner c, int rowDelta, int colDelta);
    // Rewrites the formulas of the sheets that `rewrite` changes.
    template <typename F> static void rewriteFormulas(QList<Sheet>& sheets, F&& rewrite);

    QString m_text;
    qsizetype m_bodyStart = 0; // after a leading "="
    QList<Span> m_spans;
    QList<QualifiedName> m_names;
};
