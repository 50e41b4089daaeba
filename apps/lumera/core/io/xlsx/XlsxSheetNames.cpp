/*
 * Chooses the name each sheet is written under and remembers which ones had to change. The
 * constructor does all of this in two passes over the sheets, and afterwards the object is only
 * read. renamed() translates the sheet names found in formulas, while the two quoting functions
 * need no object and only build the text written before "!".
 */
#include "io/xlsx/XlsxSheetNames.h"

#include "formula/FormulaAdjuster.h"

#include "io/UniqueNameSet.h"
#include "model/SheetName.h"

#include <QSet>

namespace {

using SheetName::cut;
using SheetName::isForbidden;
using SheetName::isValid;

// Replaces each character that cannot stay with an underscore, so "a/b" becomes "a_b". A proper
// surrogate pair is copied whole, and half of one on its own counts as forbidden.
QString repaired(const QString& name, int position) {
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        if (c.isHighSurrogate() && i + 1 < name.size() && name[i + 1].isLowSurrogate()) {
            out += c;
            out += name[++i];
        } else if (isForbidden(c) || c.isSurrogate()) {
            out += u'_';
        } else {
            out += c;
        }
    }
    if (!out.isEmpty() && out.front() == u'\'')
        out[0] = u'_';
    // The cut comes before the check of the last character because shortening can leave an
    // apostrophe at the end.
    out = cut(out, XlsxSheetNames::kMaxLength);
    if (!out.isEmpty() && out.back() == u'\'')
        out[out.size() - 1] = u'_';
    if (out.isEmpty())
        out = QStringLiteral("Sheet") + QString::number(position + 1);
    return out;
}

QString folded(const QString& s) {
    return s.toCaseFolded();
}

} // namespace

XlsxSheetNames::XlsxSheetNames(const QList<Sheet>& sheets) {
    // Names that are valid and not taken keep themselves; the rest are repaired
    // afterwards, so a repaired name never takes a name some sheet has already.
    UniqueNameSet used;
    QList<bool> kept(sheets.size(), false);
    m_names.resize(sheets.size());
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        const QString& name = sheets[i].name;
        if (isValid(name) && !used.contains(name)) {
            used.insert(name);
            m_names[i] = name;
            kept[i] = true;
        }
    }
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        if (kept[i])
            continue;
        const QString base = repaired(sheets[i].name, int(i));
        // The base gives up room for the suffix: with " (2)", four characters, at most 27 of the
        // 31 remain for it.
        const QString candidate = used.claim(base, [&](int n) {
            const QString suffix = QStringLiteral(" (%1)").arg(n);
            return cut(base, kMaxLength - suffix.size()) + suffix;
        });
        m_names[i] = candidate;
        const QString& original = sheets[i].name;
        // When several renamed sheets share an original name, the first one answers for it.
        if (!m_renamed.contains(original))
            m_renamed.insert(original, candidate);
        if (!m_renamedFolded.contains(folded(original)))
            m_renamedFolded.insert(folded(original), candidate);
    }
}

std::optional<QString> XlsxSheetNames::renamed(const QString& name) const {
    // The exact spelling goes first: with sheets "Data" and "data", the second is renamed and
    // "data" finds it here, while "DATA" matches the kept sheet below and gives none.
    auto it = m_renamed.constFind(name);
    if (it != m_renamed.constEnd())
        return *it;
    // A formula may spell the name in other case; only a name that no kept
    // sheet carries can mean a renamed one.
    if (m_names.contains(name, Qt::CaseInsensitive))
        return std::nullopt;
    auto f = m_renamedFolded.constFind(folded(name));
    if (f != m_renamedFolded.constEnd())
        return *f;
    return std::nullopt;
}

QString XlsxSheetNames::quoted(const QString& name) {
    return FormulaAdjuster::quotedSheetName(name);
}

QString XlsxSheetNames::quotedSpan(const QString& first, const QString& last) {
    const QString a = quoted(first), b = quoted(last);
    if (!a.startsWith(u'\'') && !b.startsWith(u'\''))
        return a + u':' + b;
    // Built from the raw names, since a and b may carry quotes already: Bob's and Mar give
    // 'Bob''s:Mar'.
    QString both = first + u':' + last;
    both.replace(u'\'', QStringLiteral("''"));
    return u'\'' + both + u'\'';
}
