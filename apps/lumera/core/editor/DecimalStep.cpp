#include "editor/DecimalStep.h"

#include <QStringList>

namespace {

bool isPlaceholder(QChar c) {
    return c == u'0' || c == u'#' || c == u'?';
}

// The position just past the last number placeholder of `section` that is
// not quoted, escaped or part of an exponent; -1 when it has none.
qsizetype endOfPlaceholders(const QString& section) {
    qsizetype end = -1;
    bool quoted = false;
    const auto pastPoint = [&] {
        // A point with no decimals yet ("0.") belongs to the number.
        return end >= 0 && end < section.size() && section[end] == u'.' ? end + 1 : end;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i; // the next character is literal (or a padding one)
        } else if (c == u'[') {
            while (i < section.size() && section[i] != u']')
                ++i;
        } else if ((c == u'E' || c == u'e') && i + 1 < section.size() &&
                   (section[i + 1] == u'+' || section[i + 1] == u'-')) {
            return pastPoint();
        } else if (isPlaceholder(c)) {
            end = i + 1;
        }
    }
    return pastPoint();
}

// The number of decimal placeholders ending at `end`, or -1 when the number
// has no decimal point.
qsizetype decimalsBefore(const QString& section, qsizetype end) {
    if (section[end - 1] == u'.')
        return 0;
    qsizetype start = end;
    while (start > 0 && isPlaceholder(section[start - 1]))
        --start;
    return start > 0 && section[start - 1] == u'.' ? end - start : -1;
}

// Splits at ";" outside quotes.
QStringList sectionsOf(const QString& code) {
    QStringList sections;
    QString current;
    bool quoted = false;
    for (const QChar c : code) {
        if (c == u'"')
            quoted = !quoted;
        if (c == u';' && !quoted) {
            sections.append(current);
            current.clear();
        } else {
            current.append(c);
        }
    }
    sections.append(current);
    return sections;
}

QString baseCode(const std::optional<QString>& code, const QString& none) {
    if (!code)
        return none;
    return code->compare(u"General", Qt::CaseInsensitive) == 0 ? QStringLiteral("0") : *code;
}

} // namespace

QString DecimalStep::increased(const std::optional<QString>& code) {
    QStringList sections = sectionsOf(baseCode(code, QStringLiteral("0")));
    for (QString& s : sections) {
        const qsizetype end = endOfPlaceholders(s);
        if (end < 0)
            continue;
        s.insert(end, decimalsBefore(s, end) >= 0 ? QStringLiteral("0") : QStringLiteral(".0"));
    }
    return sections.join(u';');
}

std::optional<QString> DecimalStep::decreased(const std::optional<QString>& code) {
    QStringList sections = sectionsOf(baseCode(code, QStringLiteral("0.00")));
    bool changed = false;
    for (QString& s : sections) {
        const qsizetype end = endOfPlaceholders(s);
        const qsizetype decimals = end < 0 ? -1 : decimalsBefore(s, end);
        if (decimals <= 0)
            continue;
        // With the last decimal gone the point goes too.
        s.remove(decimals == 1 ? end - 2 : end - 1, decimals == 1 ? 2 : 1);
        changed = true;
    }
    if (!changed)
        return std::nullopt;
    return sections.join(u';');
}
