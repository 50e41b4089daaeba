#include "model/TextUnits.h"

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
    if (sameStorage(a, b) || a == b)
        return true;
    return nfc(a) == nfc(b);
}

bool canonicalEqualsIgnoreCase(const QString& a, const QString& b) {
    if (sameStorage(a, b))
        return true;
    return nfc(a).compare(nfc(b), Qt::CaseInsensitive) == 0;
}

QCollator collator(const QLocale& locale) {
    QCollator c(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

int compareCodePoints(QStringView a, QStringView b) {
    // UTF-16 order is code point order up to the first difference; only the
    // characters there decide, read whole when they are surrogate pairs.
    const qsizetype common = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    qsizetype k = std::mismatch(pa, pa + common, pb).first - pa;
    if (k == common)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    if (k > 0 && QChar::isHighSurrogate(pa[k - 1]) &&
        (QChar::isLowSurrogate(pa[k]) || QChar::isLowSurrogate(pb[k])))
        --k;
    const auto codePointAt = [](QStringView s, qsizetype i) -> char32_t {
        if (QChar::isHighSurrogate(s[i].unicode()) && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            return QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
        return s[i].unicode();
    };
    const char32_t ca = codePointAt(a, k);
    const char32_t cb = codePointAt(b, k);
    return ca < cb ? -1 : (ca > cb ? 1 : 0);
}

QString foldedForOrder(const QString& text) {
    return nfc(text).toCaseFolded();
}

int compareIgnoringCase(const QString& a, const QString& b) {
    // Over ASCII only the letters fold. A character outside ASCII, or one
    // that may compose with the character before it, takes the whole way.
    // A longer text whose common part is ASCII follows the shorter one: what
    // it adds cannot fold or compose into anything below an ASCII character.
    if (sameStorage(a, b))
        return 0;
    const auto ascii = [](const QString& s, qsizetype i) { return i >= s.size() || s[i].unicode() < 0x80; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return compareCodePoints(foldedForOrder(a), foldedForOrder(b));
        if (x == y)
            continue;
        x = (x >= u'A' && x <= u'Z') ? x + 32 : x;
        y = (y >= u'A' && y <= u'Z') ? y + 32 : y;
        if (x == y)
            continue;
        if (!ascii(a, i + 1) || !ascii(b, i + 1))
            return compareCodePoints(foldedForOrder(a), foldedForOrder(b));
        return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

QStringView trimBlanks(QStringView text) {
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

QStringView prefixThatCanShow(QStringView text, double width, double fontSize) {
    constexpr double kNarrowestAdvance = 0.05; // of the font size
    constexpr qsizetype kSlack = 8;            // an ellipsis and marks that do not advance
    if (!(width > 0) || !(fontSize > 0))
        return text.first(std::min<qsizetype>(text.size(), kSlack));
    const double fit = width / (fontSize * kNarrowestAdvance);
    if (!(fit < double(text.size())))
        return text;
    qsizetype n = std::min(text.size(), qsizetype(fit) + kSlack);
    if (n < text.size() && n > 0 && text[n - 1].isHighSurrogate())
        --n;
    return text.first(n);
}

QStringView trimSpaces(QStringView text) {
    const auto blank = [](QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}

} // namespace TextUnits
