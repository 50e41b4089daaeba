/*
 * Makes formula errors, writes them as display text and reads such text back. Kinds without
 * details take their text from one table, while the five made by the named functions below carry
 * details that description() works into a longer text. fromDisplayText() picks those details out
 * by position and accepts them only if description() then gives the very same text, so the wording
 * in the two has to change together.
 */
#include "formula/FormulaError.h"

#include <array>

namespace {

struct FixedText {
    FormulaError::Kind kind;
    QStringView text;
};

// Read in both directions, so each text may stand here only once. A kind that is neither listed
// here nor handled in description() shows as "#VALUE!" and would read back as InvalidValue.
constexpr std::array<FixedText, 9> kFixedTexts = {{
    {FormulaError::DivisionByZero, u"#DIV/0!"},
    {FormulaError::InvalidValue, u"#VALUE!"},
    {FormulaError::InvalidName, u"#NAME?"},
    {FormulaError::InvalidReference, u"#REF!"},
    {FormulaError::InvalidNumber, u"#NUM!"},
    {FormulaError::NotAvailable, u"#N/A"},
    {FormulaError::NullIntersection, u"#NULL!"},
    {FormulaError::CircularReference, u"#CIRC!"},
    {FormulaError::Spill, u"#SPILL!"},
}};

} // namespace

// The details are const once made, so errors can share one block of them, and operator== can take
// a shared block as proof of equality.
FormulaError::FormulaError(Kind kind, Details details)
    : m_kind(kind), m_details(std::make_shared<const Details>(std::move(details))) {}

FormulaError FormulaError::unknownFunction(const QString& name) {
    return FormulaError(UnknownFunction, {name, {}, 0});
}

FormulaError FormulaError::wrongArgumentCount(const QString& function, const QString& expected, qint64 got) {
    return FormulaError(WrongArgumentCount, {function, expected, got});
}

FormulaError FormulaError::typeMismatch(const QString& expected, const QString& got) {
    return FormulaError(TypeMismatch, {expected, got, 0});
}

FormulaError FormulaError::syntaxError(const QString& message) {
    return FormulaError(SyntaxError, {message, {}, 0});
}

FormulaError FormulaError::generic(const QString& message) {
    return FormulaError(Generic, {message, {}, 0});
}

QString FormulaError::description() const {
    switch (m_kind) {
    case UnknownFunction:
        return QStringLiteral("#NAME? (") + detail() + u')';
    case WrongArgumentCount:
        return QStringLiteral("#VALUE! (") + detail() + QStringLiteral(" expects ") + secondDetail() +
               QStringLiteral(" args, got ") + QString::number(gotCount()) + u')';
    case TypeMismatch:
        return QStringLiteral("#VALUE! (expected ") + detail() + QStringLiteral(", got ") + secondDetail() +
               u')';
    // Differs from the generic text only in the character after "#ERROR", which is all that tells
    // the two kinds apart when the text is read back.
    case SyntaxError:
        return QStringLiteral("#ERROR! ") + detail();
    case Generic:
        return QStringLiteral("#ERROR: ") + detail();
    default:
        break;
    }
    for (const FixedText& fixed : kFixedTexts) {
        if (fixed.kind == m_kind)
            return fixed.text.toString();
    }
    return QStringLiteral("#VALUE!");
}

std::optional<FormulaError> FormulaError::fromDisplayText(QStringView text) {
    // Four characters is the length of the shortest text, "#N/A".
    if (text.size() < 4 || text.front() != u'#')
        return std::nullopt;
    for (const FixedText& fixed : kFixedTexts) {
        if (text == fixed.text)
            return FormulaError(fixed.kind);
    }
    std::optional<FormulaError> candidate;
    if (text.startsWith(u"#ERROR! ")) {
        candidate = syntaxError(text.mid(8).toString());
    } else if (text.startsWith(u"#ERROR: ")) {
        candidate = generic(text.mid(8).toString());
    } else if (text.startsWith(u"#NAME? (") && text.endsWith(u')')) {
        // Drops the 8 characters of "#NAME? (" and the closing bracket, 9 in all. The plain
        // "#NAME?" was already matched in the table as InvalidName.
        candidate = unknownFunction(text.mid(8, text.size() - 9).toString());
    } else if (text.startsWith(u"#VALUE! (") && text.endsWith(u')')) {
        const QStringView inner = text.mid(9, text.size() - 10);
        if (inner.startsWith(u"expected ")) {
            const qsizetype got = inner.indexOf(u", got ");
            if (got >= 0)
                candidate = typeMismatch(inner.mid(9, got - 9).toString(), inner.mid(got + 6).toString());
        } else {
            const qsizetype expects = inner.indexOf(u" expects ");
            const qsizetype args = inner.lastIndexOf(u" args, got ");
            // For "SUM expects 1 args, got 3" expects is 3 and args is 13: the name is the first 3
            // characters, the expected count starts at 3 + 9 = 12 and is 13 - 3 - 9 = 1 long, and
            // the number got starts at 13 + 11 = 24. A text without a function name is not taken.
            if (expects > 0 && args > expects) {
                bool ok = false;
                const qint64 count = inner.mid(args + 11).toLongLong(&ok);
                if (ok) {
                    candidate =
                        wrongArgumentCount(inner.left(expects).toString(),
                                           inner.mid(expects + 9, args - expects - 9).toString(), count);
                }
            }
        }
    }
    // Only an exact round trip counts: "#VALUE! (F expects 1 args, got 02)" stays text.
    if (candidate && candidate->description() == text)
        return candidate;
    return std::nullopt;
}

bool FormulaError::operator==(const FormulaError& other) const {
    if (m_kind != other.m_kind)
        return false;
    // Only a shortcut: errors made separately have blocks of their own and are equal when the
    // contents match, as compared below.
    if (m_details == other.m_details)
        return true;
    return detail() == other.detail() && secondDetail() == other.secondDetail() &&
           gotCount() == other.gotCount();
}
