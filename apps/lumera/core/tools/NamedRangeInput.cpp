#include "tools/NamedRangeInput.h"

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
    return tokens.size() == 1 && tokens.front().kind == Token::Kind::FunctionName;
}

std::optional<std::variant<NamedRange, QString>> make(const LumeraDocument& document, const QString& name,
                                                      const QString& refersTo, const QString& scope,
                                                      const QString& activeSheet) {
    const std::optional<QRect> cells = ToolInput::parseRange(refersTo.toUpper());
    if (!cells)
        return std::nullopt;
    if (!isValidName(name))
        return invalidNameMessage();
    const std::optional<QString> sheetName = scope.isEmpty() ? std::nullopt : std::optional<QString>(scope);
    for (const NamedRange& existing : document.namedRanges) {
        if (existing.scope() == sheetName && existing.name.compare(name, Qt::CaseInsensitive) == 0)
            return duplicateNameMessage();
    }
    NamedRange record;
    record.name = name;
    record.sheetName = sheetName;
    if (!sheetName && !activeSheet.isEmpty()) {
        record.sheetName = activeSheet;
        record.workbookScope = true;
    }
    record.startCol = cells->left();
    record.startRow = cells->top();
    record.endCol = cells->right();
    record.endRow = cells->bottom();
    return record;
}

QString referenceText(const NamedRange& name) {
    if (name.formula)
        return u'=' + *name.formula;
    return LumeraDocument::cellLabel(name.startCol, name.startRow) + u':' +
           LumeraDocument::cellLabel(name.endCol, name.endRow);
}

} // namespace NamedRangeInput
