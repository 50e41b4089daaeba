#include "TextUnits.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace TextUnits {

namespace {

bool isPlainAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

} // namespace

qsizetype graphemeCount(QStringView text) {
    // ASCII has one grapheme per unit, except CR LF which is one.
    if (isPlainAscii(text)) {
        qsizetype count = text.size();
        for (qsizetype i = 0; i + 1 < text.size(); ++i)
            if (text[i] == u'\r' && text[i + 1] == u'\n')
                --count;
        return count;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QStringList graphemes(QStringView text) {
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    qsizetype next;
    while ((next = finder.toNextBoundary()) != -1) {
        out.append(text.mid(start, next - start).toString());
        start = next;
    }
    return out;
}

qsizetype graphemeOffset(QStringView text, qsizetype index) {
    if (index <= 0)
        return 0;
    if (isPlainAscii(text) && !text.contains(u'\r'))
        return std::min(index, text.size());
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype seen = 0;
    qsizetype pos;
    while ((pos = finder.toNextBoundary()) != -1) {
        if (++seen == index)
            return pos;
    }
    return text.size();
}

QString nfc(const QString& text) {
    return isPlainAscii(text) ? text : text.normalized(QString::NormalizationForm_C);
}

bool canonicalEquals(const QString& a, const QString& b) {
    if (a == b)
        return true;
    return nfc(a) == nfc(b);
}

bool canonicalEqualsIgnoreCase(const QString& a, const QString& b) {
    return nfc(a).compare(nfc(b), Qt::CaseInsensitive) == 0;
}

int compareCodePoints(QStringView a, QStringView b) {
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        char32_t ca = a[i].unicode();
        char32_t cb = b[j].unicode();
        if (QChar::isHighSurrogate(ca) && i + 1 < a.size() && a[i + 1].isLowSurrogate()) {
            ca = QChar::surrogateToUcs4(a[i].unicode(), a[i + 1].unicode());
            ++i;
        }
        if (QChar::isHighSurrogate(cb) && j + 1 < b.size() && b[j + 1].isLowSurrogate()) {
            cb = QChar::surrogateToUcs4(b[j].unicode(), b[j + 1].unicode());
            ++j;
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

} // namespace TextUnits
