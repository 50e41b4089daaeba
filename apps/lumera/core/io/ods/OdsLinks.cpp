/*
 * Translates formulas and names that read other documents into references to numbered books, and
 * returns those books. One numbering, bookOf, serves three passes in a fixed order: the kept
 * tables, then the cells' formulas sheet by sheet, then the defined names. The books list
 * therefore still grows while formulas are being translated, and a number once given out stays
 * with its address.
 */
#include "io/ods/OdsLinks.h"

#include "formula/ParsedFormula.h"
#include "io/ods/OpenFormula.h"

#include <QHash>

#include <vector>

namespace OdsLinks {

QList<ExternalBook> resolve(QList<Sheet>& sheets, QList<NamedRange>& names, const QList<Sheet>& tables) {
    QList<ExternalBook> books;
    QHash<QString, int> numbers; // address -> book number
    // The number is the list's size after the append, so the first address gets 1 and its book
    // lies at index 0. Hence the "- 1" where a number is used as an index.
    const auto bookOf = [&](const QString& address) {
        auto known = numbers.constFind(address);
        if (known == numbers.cend()) {
            books.append(ExternalBook{address, {}, {}, {}});
            known = numbers.insert(address, int(books.size()));
        }
        return *known;
    };
    for (const Sheet& table : tables) {
        const auto named = OpenFormula::otherDocumentTable(table.name);
        if (!named)
            continue;
        Sheet kept = table;
        kept.name = named->second;
        books[bookOf(named->first) - 1].sheets.append(std::move(kept));
    }

    // Copies of one formula (a row the file repeats) are translated once and
    // share one parse, each read at its own cell, as the reader made them.
    QHash<QString, std::optional<QString>> translated;
    QHash<QString, ParsedFormulaPtr> forms;
    for (Sheet& sheet : sheets) {
        struct Edit {
            int row;
            int col;
            QString formula;
        };
        // Changes are collected during the walk and applied after it, so that no cell is altered
        // while the sheet's cells are being visited.
        std::vector<Edit> edits;
        sheet.forEachStoredCell([&](int row, int col, const Cell& cell) {
            if (!cell.hasFormula())
                return;
            const QString text = cell.formula();
            if (!text.contains(u"'#"))
                return;
            auto known = translated.constFind(text);
            if (known == translated.cend())
                known = translated.insert(text, OpenFormula::otherDocumentsToEngine(text, bookOf));
            // A text that could not be translated is remembered as well, as an empty optional, so
            // its copies are not tried again and their cells keep their formula.
            if (*known)
                edits.push_back({row, col, **known});
        });
        for (const Edit& edit : edits) {
            Cell* cell = sheet.cellPtr(edit.row, edit.col);
            // The array mark is read before the formula is replaced and set again afterwards, so
            // an array formula stays one.
            const bool array = cell->isArrayFormula();
            auto made = forms.constFind(edit.formula);
            // The first cell with a given translated text parses it at its own place; later cells,
            // on other sheets too, take that parse anchored at theirs.
            const ParsedFormulaPtr form = made == forms.cend()
                                              ? *forms.insert(edit.formula, ParsedFormula::parse(edit.formula, edit.row, edit.col))
                                              : (*made)->anchoredAt(edit.row, edit.col);
            cell->setSharedFormula(form.ref(), edit.row, edit.col);
            cell->setArrayFormula(array);
        }
    }

    for (NamedRange& name : names) {
        if (!name.formula || !name.formula->contains(u"'#"))
            continue;
        if (std::optional<QString> engine = OpenFormula::otherDocumentsToEngine(*name.formula, bookOf))
            name.formula = std::move(*engine);
    }
    return books;
}

} // namespace OdsLinks
