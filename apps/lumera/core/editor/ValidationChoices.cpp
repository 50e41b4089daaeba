/*
 * Turns what a list rule holds into the strings its dropdown offers. The longer read asks
 * ValidationFormulas::listSource whether the items are a source at all, and hands them back
 * untouched when they are not. A source is shifted to the cell entered and given to blockOf, which
 * resolves it to a block whose stored cells are then read; text that is no plain reference goes to
 * computed instead. Nothing is kept between calls, and a source that cannot be read comes back as
 * a problem text with no values.
 */
#include "editor/ValidationChoices.h"

#include "formula/FormulaArray.h"
#include "formula/FormulaTokenizer.h"
#include "formula/ValidationFormulas.h"
#include "model/GridLimits.h"
#include "model/LumeraDocument.h"

#include <QCoreApplication>

namespace ValidationChoices {

namespace {

// Cells a source names: a sheet (-1 for none the workbook has) and a block.
struct Block {
    int sheet = -1;
    int top = 0, left = 0, bottom = 0, right = 0;
};

int sheetNamed(const LumeraDocument& document, const QString& name) {
    for (int i = 0; i < document.sheets.size(); ++i)
        if (document.sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// A name in the scope of sheet `sheetIndex`, else the workbook's.
const NamedRange* nameNamed(const LumeraDocument& document, int sheetIndex, const QString& name) {
    const QString sheetName = sheetIndex >= 0 && sheetIndex < document.sheets.size()
                                  ? document.sheets[sheetIndex].name
                                  : QString();
    // The first workbook-wide match is only remembered and the loop goes on, since a name scoped
    // to the sheet may stand later in the list and wins over it. The pointer returned leads into
    // document.namedRanges.
    const NamedRange* workbook = nullptr;
    for (const NamedRange& n : document.namedRanges) {
        if (n.name.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        const std::optional<QString> scope = n.scope();
        if (!scope)
            workbook = workbook ? workbook : &n;
        else if (scope->compare(sheetName, Qt::CaseInsensitive) == 0)
            return &n;
    }
    return workbook;
}

// NoCells means the text is a reference whose target cannot be found, which read reports as a
// problem. NotAReference is no failure: it sends the source on to computed.
enum class Read { Cells, NoCells, NotAReference };

// The block formula text names: a reference, a range or a defined name
// (itself one of these, followed a few levels deep).
Read blockOf(const LumeraDocument& document, int sheetIndex, QStringView text, Block& block, int depth = 0) {
    text = text.trimmed();
    if (text.startsWith(u'='))
        text = text.mid(1).trimmed();
    const QList<Token> tokens = FormulaTokenizer(text).tokenize();
    // One broken reference anywhere decides the answer, even inside a longer formula, so such a
    // source is reported and never computed.
    for (const Token& t : tokens)
        if (t.kind == Token::Kind::RefError)
            return Read::NoCells;
    // Only a SheetCellRef token brings its own sheet name; other references are on the sheet the
    // text is read for. An unknown name gives -1, which the returns below turn into NoCells.
    const auto sheetOf = [&](const Token& t) {
        return t.kind == Token::Kind::SheetCellRef ? sheetNamed(document, t.text) : sheetIndex;
    };
    // Rows and columns count from 0, so a whole column ends at kMaxRows - 1 and a whole row at
    // kMaxColumns - 1.
    const auto bottomOf = [](const Token& t) { return t.wholeColumn ? kMaxRows - 1 : t.row; };
    const auto rightOf = [](const Token& t) { return t.wholeRow ? kMaxColumns - 1 : t.col; };
    if (tokens.size() == 1 && tokens[0].isReference()) {
        block = {sheetOf(tokens[0]), tokens[0].row, tokens[0].col, bottomOf(tokens[0]), rightOf(tokens[0])};
        return block.sheet < 0 ? Read::NoCells : Read::Cells;
    }
    if (tokens.size() == 3 && tokens[0].isReference() && tokens[1].kind == Token::Kind::Colon &&
        tokens[2].isReference()) {
        const Token& a = tokens[0];
        const Token& b = tokens[2];
        // Corners may be written in either order: rows 9 and 2 give top 2 and bottom 9. The sheet
        // comes from the first corner alone, as in "Sheet2!$A$1:$A$5", where the second has none.
        block = {sheetOf(a), std::min(a.row, b.row), std::min(a.col, b.col), std::max(bottomOf(a), bottomOf(b)),
                 std::max(rightOf(a), rightOf(b))};
        return block.sheet < 0 ? Read::NoCells : Read::Cells;
    }
    if (tokens.size() == 1 && tokens[0].kind == Token::Kind::FunctionName) {
        QString name = tokens[0].text;
        int scope = sheetIndex;
        // "Sheet2!Choices" is looked up as Choices in the scope of Sheet2. The last "!" is the one
        // split at, so an earlier one stays in the sheet's name.
        if (const qsizetype bang = name.lastIndexOf(u'!'); bang > 0) {
            scope = sheetNamed(document, name.left(bang));
            name = name.mid(bang + 1);
        }
        const NamedRange* n = scope < 0 ? nullptr : nameNamed(document, scope, name);
        if (!n)
            return Read::NoCells;
        // The limit ends names that lead back to themselves: depths 0 to 7 are followed, and a
        // formula name met at depth 8 gives NoCells. A name whose formula is no reference passes
        // NotAReference up, so the source is computed.
        if (n->formula)
            return depth < 8 ? blockOf(document, scope, *n->formula, block, depth + 1) : Read::NoCells;
        block = {n->sheetName ? sheetNamed(document, *n->sheetName) : scope,
                 std::min(n->startRow, n->endRow), std::min(n->startCol, n->endCol),
                 std::max(n->startRow, n->endRow), std::max(n->startCol, n->endCol)};
        return block.sheet < 0 ? Read::NoCells : Read::Cells;
    }
    return Read::NotAReference;
}

// A source that is a formula, computed at the place: the non-empty values it
// gives, element by element.
Choices computed(const LumeraDocument& document, int sheetIndex, const QString& source, const Place& place) {
    const ValidationFormulas::Value computed =
        ValidationFormulas::valueAt(document, sheetIndex, source, place.anchor.row, place.anchor.col,
                                    place.cell.row, place.cell.col, true);
    const auto problem = [&](const QString& what) {
        return Choices{{},
                       QCoreApplication::translate("ValidationChoices", "The list's source “%1” gives %2 here.")
                           .arg(computed.written, what)};
    };
    if (!computed.problem.isEmpty())
        return problem(computed.problem);
    const FormulaValue& value = computed.value;
    if (value.isError())
        return problem(value.description());
    Choices out;
    // Blanks, errors inside an array and values with empty text are left out one by one; only an
    // error as the whole result is a problem. Duplicates stay.
    const auto add = [&](const FormulaValue& v) {
        if (!v.isEmpty() && !v.isError())
            if (QString t = v.asText(); !t.isEmpty())
                out.values.append(std::move(t));
    };
    if (!value.isArray()) {
        add(value);
        return out;
    }
    // Rows past those stored are alike (blanks, mostly): their one row once.
    const FormulaArray& array = value.arrayValue();
    for (const FormulaValue& v : array.heldValues())
        add(v);
    if (array.hasTail())
        for (const FormulaValue& v : array.row(array.heldRows()))
            add(v);
    return out;
}

} // namespace

Choices read(const LumeraDocument& document, int sheetIndex, const DataValidationRule& rule, const CellAddress& cell) {
    // A rule may have been stored from any corner, so the smaller column and row are taken: one
    // running from D9 to B2 is anchored at B2. CellAddress takes the column first.
    return read(document, sheetIndex, rule.validationType.listValues,
                Place{cell, CellAddress{std::min(rule.startCol, rule.endCol), std::min(rule.startRow, rule.endRow)}});
}

Choices read(const LumeraDocument& document, int sheetIndex, const QStringList& items,
             const std::optional<Place>& place) {
    ValidationType list;
    list.listValues = items;
    const std::optional<QString> source = ValidationFormulas::listSource(list);
    if (!source)
        return {items, {}};
    // A reference read at the cell entered: "$D2:$F2" over a rule from row 2
    // is "$D5:$F5" in row 5.
    const Place at = place.value_or(Place{});
    const QString here = ValidationFormulas::at(*source, at.anchor.row, at.anchor.col, at.cell.row, at.cell.col);
    Block block;
    switch (blockOf(document, sheetIndex, here, block)) {
    case Read::NotAReference:
        // The source goes in as written, with the anchor and the cell beside it, and not as the
        // text already shifted in `here`.
        return computed(document, sheetIndex, *source, at);
    case Read::NoCells: {
        const QString written = u'=' + here;
        return {{},
                QCoreApplication::translate("ValidationChoices", "The list's source “%1” names no cells of this workbook.")
                    .arg(written)};
    }
    case Read::Cells:
        break;
    }
    // A block of blank cells gives an empty list with an empty problem, which tells it apart from
    // a source that failed.
    Choices out;
    // Only stored cells are visited, so a range of the whole grid costs what the sheet holds.
    document.sheets[block.sheet].forEachStoredCellIn(block.top, block.left, block.bottom, block.right,
                                                     [&](int, int, const Cell& cell) {
                                                         QString text = cell.displayValue();
                                                         if (!text.isEmpty())
                                                             out.values.append(std::move(text));
                                                     });
    return out;
}

// The problem text is dropped here, so an empty result does not tell a blank source from a failed
// one.
QStringList values(const LumeraDocument& document, int sheetIndex, const QStringList& items) {
    return read(document, sheetIndex, items).values;
}

} // namespace ValidationChoices
