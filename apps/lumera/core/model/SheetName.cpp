/*
 * Checks a proposed sheet name and shortens one to a given length. The checks run in a fixed order
 * and stop at the first that fails, whose translated message is the answer; a name is valid when
 * there is no message. Shortening applies none of these checks, so its result can still be
 * refused, for example when the cut leaves an apostrophe at the end.
 */
#include "model/SheetName.h"

#include <QCoreApplication>

namespace SheetName {

bool isForbidden(QChar c) {
    switch (c.unicode()) {
    case u'[':
    case u']':
    case u':':
    case u'*':
    case u'?':
    case u'/':
    case u'\\':
        return true;
    default:
        return c.unicode() < 0x20 || c.unicode() == 0x7F || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF;
    }
}

namespace {

bool hasUnpairedSurrogate(const QString& s) {
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i].isHighSurrogate()) {
            if (i + 1 >= s.size() || !s[i + 1].isLowSurrogate())
                return true;
            // Steps over the low half of the pair, which the next pass would otherwise take for a
            // lone one.
            ++i;
        } else if (s[i].isLowSurrogate()) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<QString> problem(const QString& name) {
    if (name.isEmpty())
        return QCoreApplication::translate("SheetName", "A sheet needs a name.");
    if (name.size() > kMaxLength)
        return QCoreApplication::translate("SheetName", "A sheet's name can have at most %1 characters.").arg(kMaxLength);
    // front() and back() need a non-empty name, so the empty check has to come first.
    if (name.front() == u'\'' || name.back() == u'\'')
        return QCoreApplication::translate("SheetName", "A sheet's name cannot begin or end with an apostrophe (').");
    for (QChar c : name) {
        if (isForbidden(c))
            return QCoreApplication::translate("SheetName",
                                               "A sheet's name cannot hold any of [ ] : * ? / \\ or a control character.");
    }
    if (hasUnpairedSurrogate(name))
        return QCoreApplication::translate("SheetName", "A sheet's name cannot hold a broken character.");
    return std::nullopt;
}

bool isValid(const QString& name) {
    return !name.isEmpty() && !problem(name);
}

QString cut(const QString& name, qsizetype length) {
    if (name.size() <= length)
        return name;
    // With a pair at indexes 30 and 31, a cut to 31 keeps 30 units.
    if (length > 0 && name[length - 1].isHighSurrogate())
        --length;
    return name.left(length);
}

} // namespace SheetName
