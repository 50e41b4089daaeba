#include "model/NumberFormatTokens.h"

#include "formatkit/NumberText.h"

#include <algorithm>

namespace {

using Token = NumberFormatTokens::Token;
using Kind = Token::Kind;

bool startsWithWord(QStringView code, qsizetype at, QStringView word) {
    return code.mid(at, word.size()).compare(word, Qt::CaseInsensitive) == 0;
}

bool isDateLetter(char16_t lower) {
    return lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's';
}

// "[Color9]" to "[Color56]" and numeral systems ("[DBNum1]"): blocks other
// programs read that change nothing shown here.
bool isPaletteOrNumerals(QStringView inner) {
    if (inner.startsWith(u"Color", Qt::CaseInsensitive)) {
        const auto n = NumberText::parseInteger(inner.mid(5));
        return n && *n >= 1 && *n <= 56 && inner.size() <= 7;
    }
    for (const QStringView system : {QStringView(u"DBNum"), QStringView(u"NatNum")})
        if (inner.startsWith(system, Qt::CaseInsensitive)) {
            const auto n = NumberText::parseInteger(inner.mid(system.size()));
            return n && *n >= 0 && *n <= 99;
        }
    return false;
}

} // namespace

bool NumberFormatTokens::Condition::holds(double value) const {
    switch (op) {
    case Op::Less:
        return value < operand;
    case Op::LessEqual:
        return value <= operand;
    case Op::Greater:
        return value > operand;
    case Op::GreaterEqual:
        return value >= operand;
    case Op::Equal:
        return value == operand;
    case Op::NotEqual:
        return value != operand;
    }
    return false;
}

bool NumberFormatTokens::Condition::onlyNegative() const {
    return (op == Op::Less && operand <= 0) || (op == Op::LessEqual && operand < 0) ||
           (op == Op::Equal && operand < 0);
}

// condition := ("<" | "<=" | ">" | ">=" | "=" | "<>") number
std::optional<NumberFormatTokens::Condition> NumberFormatTokens::readCondition(QStringView inner) {
    using Op = Condition::Op;
    Op op;
    qsizetype length = 1;
    if (inner.startsWith(u"<="))
        op = Op::LessEqual, length = 2;
    else if (inner.startsWith(u">="))
        op = Op::GreaterEqual, length = 2;
    else if (inner.startsWith(u"<>"))
        op = Op::NotEqual, length = 2;
    else if (inner.startsWith(u'<'))
        op = Op::Less;
    else if (inner.startsWith(u'>'))
        op = Op::Greater;
    else if (inner.startsWith(u'='))
        op = Op::Equal;
    else
        return std::nullopt;
    const auto operand = NumberText::parse(inner.mid(length).trimmed());
    if (!operand)
        return std::nullopt;
    return Condition{op, *operand};
}

bool NumberFormatTokens::isElapsed(QStringView inner) {
    if (inner.isEmpty())
        return false;
    const QChar unit = inner.front().toLower();
    return (unit == u'h' || unit == u'm' || unit == u's') &&
           std::all_of(inner.begin(), inner.end(), [unit](QChar c) { return c.toLower() == unit; });
}

std::optional<QString> NumberFormatTokens::colourDigits(QStringView name) {
    struct Named {
        QStringView name;
        QStringView digits;
    };
    // The eight named colours, and the same eight as the first palette entries.
    static constexpr Named named[] = {
        {u"Black", u"000000"}, {u"White", u"ffffff"},   {u"Red", u"ff0000"},  {u"Green", u"00ff00"},
        {u"Blue", u"0000ff"},  {u"Yellow", u"ffff00"}, {u"Magenta", u"ff00ff"}, {u"Cyan", u"00ffff"},
    };
    for (const Named& n : named)
        if (name.compare(n.name, Qt::CaseInsensitive) == 0)
            return n.digits.toString();
    if (name.startsWith(u"Color", Qt::CaseInsensitive)) {
        const auto index = NumberText::parseInteger(name.mid(5));
        if (index && *index >= 1 && *index <= 8)
            return named[*index - 1].digits.toString();
    }
    return std::nullopt;
}

QList<NumberFormatTokens::Section> NumberFormatTokens::read(QStringView code, std::optional<Problem>* problem) {
    QList<Section> sections(1);
    bool closed = false; // the current section ended early (a quote or bracket left open)
    const auto fault = [problem](Problem::Kind kind, QString text = QString()) {
        if (problem && !*problem)
            *problem = Problem{kind, std::move(text)};
    };
    const auto add = [&sections](Kind kind, QString text) {
        Section& s = sections.last();
        s.tokens.append({kind, std::move(text)});
    };
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code[i];
        if (c == u';') {
            if (sections.size() == 4)
                fault(Problem::Kind::TooManySections);
            sections.append(Section());
            closed = false;
            continue;
        }
        Section& section = sections.last();
        section.empty = false;
        if (closed)
            continue;
        const char16_t lower = c.toLower().unicode();
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            if (close < 0) {
                // The rest of the code is the open literal: no section follows.
                fault(Problem::Kind::OpenQuote);
                break;
            }
            if (close > i + 1)
                add(Kind::Literal, code.mid(i + 1, close - i - 1).toString());
            i = close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            if (i + 1 >= code.size()) {
                fault(Problem::Kind::NothingAfter, QString(c));
                continue;
            }
            ++i;
            add(c == u'\\' ? Kind::Literal : c == u'_' ? Kind::Space : Kind::Fill, QString(code[i]));
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = code.indexOf(u';', i + 1);
            if (close < 0 || (end >= 0 && end < close)) {
                fault(Problem::Kind::OpenBracket);
                closed = true;
                continue;
            }
            const QStringView inner = code.mid(i + 1, close - i - 1);
            i = close;
            if (inner.startsWith(u'$')) {
                QStringView symbol = inner.mid(1);
                const qsizetype dash = symbol.indexOf(u'-');
                if (dash >= 0)
                    symbol = symbol.left(dash);
                add(Kind::Currency, symbol.toString());
            } else if (auto condition = readCondition(inner)) {
                section.condition = condition;
            } else if (isElapsed(inner)) {
                add(Kind::Elapsed, inner.toString());
            } else if (colourDigits(inner)) {
                section.colour = inner.toString();
            } else if (!isPaletteOrNumerals(inner)) {
                fault(Problem::Kind::UnknownBracket, inner.toString());
            }
        } else if (c == u']') {
            fault(Problem::Kind::StrayBracket);
            continue;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            add(Kind::Digit, QString(c));
        } else if (c == u'.') {
            add(Kind::DecimalPoint, QString(c));
        } else if (c == u',') {
            add(Kind::Comma, QString(c));
        } else if (c == u'%') {
            add(Kind::Percent, QString(c));
        } else if (c == u'/') {
            add(Kind::Slash, QString(c));
        } else if (c == u'@') {
            add(Kind::TextValue, QString(c));
        } else if (lower == u'g' && startsWithWord(code, i, u"General")) {
            add(Kind::General, code.mid(i, 7).toString());
            i += 6;
        } else if (lower == u'a' && startsWithWord(code, i, u"AM/PM")) {
            add(Kind::AmPm, code.mid(i, 5).toString());
            i += 4;
        } else if (lower == u'a' && startsWithWord(code, i, u"A/P")) {
            add(Kind::AmPm, code.mid(i, 3).toString());
            i += 2;
        } else if (lower == u'e' && i + 1 < code.size() && (code[i + 1] == u'+' || code[i + 1] == u'-')) {
            add(Kind::Exponent, code.mid(i, 2).toString());
            ++i;
        } else if (isDateLetter(lower)) {
            qsizetype end = i + 1;
            while (end < code.size() && code[end].toLower().unicode() == lower)
                ++end;
            add(Kind::DateCode, code.mid(i, end - i).toString());
            i = end - 1;
        } else {
            if (c.isLetter())
                fault(Problem::Kind::UnknownLetter, QString(c));
            add(Kind::Literal, QString(c));
        }
    }
    return sections;
}
