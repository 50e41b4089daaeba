/*
 * Turns the texts typed for a named range into a record, and a record back into the text that
 * shows what it refers to. make() answers in three ways: a record, a message saying why the name
 * cannot be made, or nothing when the reference text reads as no cells. It changes nothing in the
 * document, so storing the record and dropping the replaced one are left to the caller. The two
 * directions depend on each other, since make() recognises an untouched formula by comparing the
 * typed text with referenceText().
 */
#include "tools/NamedRangeInput.h"

#include "formula/FormulaAdjuster.h"
#include "formula/FormulaTokenizer.h"
#include "tools/ToolInput.h"

#include <QRegularExpression>

namespace NamedRangeInput {

namespace {

constexpr qsizetype kMaxNameLength = 255;

bool isNameStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'\\';
}

bool isNamePart(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'\\';
}

// "R1C1", "r2c", "C" and "R" read as references in the row-and-column style.
bool looksLikeRowColumnReference(const QString& name) {
    // The pattern is anchored at both ends, so "R2", "RC" and "c10" are caught while "Rate" and
    // "Cost" pass.
    static const QRegularExpression pattern(QStringLiteral("^(R\\d*C?\\d*|C\\d*)$"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern.match(name).hasMatch();
}

} // namespace

QString invalidNameMessage() {
    return QStringLiteral("Names start with a letter or underscore, hold only letters, digits, "
                          "underscores and periods, and cannot look like a cell reference.");
}

QString duplicateNameMessage() {
    return QStringLiteral("A name with this text already exists in this scope.");
}

bool isValidName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength || !isNameStart(name.front()))
        return false;
    if (!std::all_of(name.begin(), name.end(), isNamePart))
        return false;
    if (looksLikeRowColumnReference(name))
        return false;
    // A name the formula reader would take for anything but a name.
    const QList<Token> tokens = FormulaTokenizer(name).tokenize();
    // The whole name must come out as one token, of the kind the tokenizer gives a word that is no
    // reference or literal; otherwise a formula using the name would be read differently.
    return tokens.size() == 1 && tokens.front().kind == Token::Kind::FunctionName;
}

std::optional<std::variant<NamedRange, QString>> make(const LumeraDocument& document, const QString& name,
                                                      const QString& refersTo, const QString& scope,
                                                      const QString& activeSheet, const NamedRange* replacing) {
    const std::optional<QString> sheetName = scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
    // A name is taken only within the same scope, whatever its case, so the workbook and a sheet
    // may each have a "Rate". The record being replaced does not count, which lets it keep its own
    // name.
    const auto taken = [&]() -> bool {
        for (const NamedRange& existing : document.namedRanges) {
            if ((!replacing || existing.id != replacing->id) && existing.scope() == sheetName &&
                existing.name.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    };
    // A formula name (from a file) renamed or moved to another scope keeps
    // its formula as it is.
    if (replacing && replacing->formula && refersTo.trimmed() == referenceText(*replacing)) {
        if (!isValidName(name))
            return invalidNameMessage();
        if (taken())
            return duplicateNameMessage();
        NamedRange record = *replacing;
        // The copy carries the replaced record's id, so it gets a fresh one to stay distinct from
        // it.
        record.id = freshRecordId();
        record.name = name;
        record.sheetName = sheetName;
        record.workbookScope = false;
        return record;
    }
    // A sheet before the last "!" ("Spending!$D$2:$D$33", "'Q1 costs'!A1:B2")
    // names the sheet the range lies on.
    const ToolInput::SheetPrefixed typed = ToolInput::splitSheet(refersTo);
    const std::optional<QString>& typedSheet = typed.sheet;
    // The forms are tried from the narrowest: two corners, then whole rows or columns, then a
    // single cell. Text with a colon that failed the first two is not tried as a cell.
    std::optional<QRect> cells = ToolInput::parseRange(typed.rest.toString().toUpper());
    if (!cells)
        cells = ToolInput::parseWholeLines(typed.rest);
    // One cell ("$P$5"): a rate or a threshold, the commonest name.
    if (!cells && !typed.rest.contains(u':')) {
        if (const std::optional<CellPosition> cell = LumeraDocument::parseCellRef(typed.rest))
            cells = QRect(cell->col, cell->row, 1, 1);
    }
    // This comes before the name check, so when both texts are bad the caller hears about the
    // reference first.
    if (!cells)
        return std::nullopt;
    if (!isValidName(name))
        return invalidNameMessage();
    std::optional<QString> rangeSheet;
    if (typedSheet) {
        for (const Sheet& sheet : document.sheets) {
            // Takes the workbook's own spelling, so "costs!A1" is stored under "Costs" if the
            // sheet is called that.
            if (sheet.name.compare(*typedSheet, Qt::CaseInsensitive) == 0)
                rangeSheet = sheet.name;
        }
        if (!rangeSheet)
            return QStringLiteral("The workbook has no sheet named \"%1\".").arg(*typedSheet);
    }
    if (taken())
        return duplicateNameMessage();
    NamedRange record;
    record.name = name;
    record.sheetName = sheetName;
    if (sheetName && rangeSheet && rangeSheet->compare(*sheetName, Qt::CaseInsensitive) != 0) {
        // Scoped to one sheet, naming cells of another: only a formula says that.
        const auto corner = [](int col, int row) {
            return u'$' + LumeraDocument::columnLetter(col) + u'$' + QString::number(row + 1);
        };
        // Whole lines keep their short form with both ends made absolute, so A:C becomes $A:$C,
        // while other ranges get four anchors, like $A$1:$B$2. The anchors keep the formula on the
        // same cells wherever it is used.
        QString range = ToolInput::wholeLinesText(*cells);
        if (range.isNull())
            range = corner(cells->left(), cells->top()) + u':' + corner(cells->right(), cells->bottom());
        else
            range = u'$' + range.replace(u':', QStringLiteral(":$"));
        record.formula = FormulaAdjuster::quotedSheetName(*rangeSheet) + u'!' + range;
        return record;
    }
    if (!sheetName) {
        // For a workbook name, sheetName says where the cells lie and workbookScope says that it
        // is not the scope. A typed sheet wins over the active one; with neither, both fields keep
        // their defaults.
        const QString onSheet = rangeSheet.value_or(activeSheet);
        if (!onSheet.isEmpty()) {
            record.sheetName = onSheet;
            record.workbookScope = true;
        }
    }
    record.startCol = cells->left();
    record.startRow = cells->top();
    // QRect's right and bottom are its last column and row, so the stored ends are inclusive and a
    // single cell has equal start and end.
    record.endCol = cells->right();
    record.endRow = cells->bottom();
    return record;
}

// A change to how a formula is written here must keep make()'s comparison working, or renaming a
// formula name would have its text parsed as a range. A single cell comes out as a pair, like
// P5:P5.
QString referenceText(const NamedRange& name) {
    if (name.formula)
        return u'=' + *name.formula;
    QString range = ToolInput::wholeLinesText(QRect(QPoint(name.startCol, name.startRow), QPoint(name.endCol, name.endRow)));
    if (range.isNull())
        range = LumeraDocument::cellLabel(name.startCol, name.startRow) + u':' +
                LumeraDocument::cellLabel(name.endCol, name.endRow);
    // A sheet's own name shows its sheet in the scope badge; a workbook name
    // says here which sheet its range lies on.
    if (name.workbookScope && name.sheetName)
        return FormulaAdjuster::quotedSheetName(*name.sheetName) + u'!' + range;
    return range;
}

} // namespace NamedRangeInput
