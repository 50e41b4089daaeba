#include "model/TextUnits.h"

#include <QHash>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <utility>

namespace TextUnits {

namespace {

bool isPlainAscii(QStringView text) {
    for (QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// Whether nothing before `c` composes with it or with what follows it, so
// that a text may be composed in stretches cut before it: a character of
// combining class 0 that is no mark and no Hangul jamo (the second parts of
// every composition are marks or jamo).
bool startsStretch(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x300)
        return true;
    return !c.isSurrogate() && c.combiningClass() == 0 && !c.isMark() && !(u >= 0x1100 && u <= 0x11FF);
}

// Qt composes a text in time that grows with the square of its length where
// it composes much (each pair composed moves the rest of the text): a long
// text is composed a stretch of some thousands of characters at a time.
QString composedInStretches(const QString& text) {
    constexpr qsizetype kStretch = 4096;
    if (text.size() <= kStretch)
        return text.normalized(QString::NormalizationForm_C);
    QString out;
    out.reserve(text.size());
    for (qsizetype from = 0; from < text.size();) {
        qsizetype to = std::min(from + kStretch, text.size());
        while (to < text.size() && !startsStretch(text[to]))
            ++to;
        out += text.sliced(from, to - from).normalized(QString::NormalizationForm_C);
        from = to;
    }
    return out;
}

QString composed(const QString& text) {
    return isPlainAscii(text) ? text : composedInStretches(text);
}

QString formOf(const QString& text, Qt::CaseSensitivity cs) {
    return cs == Qt::CaseSensitive ? composed(text) : composed(text).toCaseFolded();
}

std::atomic<ReadCounter> readCounter{nullptr};

// Reports a reading of `characters` in full; false once the counter says
// stop. What is kept (a text's forms) is made all the same, so that nothing
// kept is wrong; only a comparison's answer may be skipped.
bool mayRead(qsizetype characters) {
    const ReadCounter counter = readCounter.load(std::memory_order_relaxed);
    return !counter || counter(characters);
}

// How many units `a` and `b` share at the front, of the first `n`: long
// stretches go by memcmp, many bytes at a step, and only the block that
// differs unit by unit.
qsizetype commonUnits(const char16_t* a, const char16_t* b, qsizetype n) {
    qsizetype i = 0;
    for (const qsizetype block : {qsizetype(1024), qsizetype(32)})
        while (i + block <= n && std::memcmp(a + i, b + i, size_t(block) * sizeof(char16_t)) == 0)
            i += block;
    return std::mismatch(a + i, a + n, b + i).first - a;
}

// -1, 0, 1 by code point, and how many units the two share at the front.
int compareCodePointsCounting(QStringView a, QStringView b, qsizetype& common) {
    const qsizetype shorter = std::min(a.size(), b.size());
    const char16_t* pa = a.utf16();
    const char16_t* pb = b.utf16();
    qsizetype k = commonUnits(pa, pb, shorter);
    common = k;
    if (k == shorter)
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    // UTF-16 order is code point order up to the first difference; only the
    // characters there decide, read whole when they are surrogate pairs.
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

// The facts of long texts, kept by storage. Each entry holds its text, so
// no other text can take its place while it is kept. Texts whose forms are
// equal share a group, found by comparing a new form once with the forms of
// the same hash met before; two groups are ordered once. Bounded: the
// oldest entries go once the texts and forms kept pass kMaxCharacters or
// their number kMaxEntries, and the groups start afresh once the forms they
// keep pass kMaxCharacters. Texts of one group are equal; texts of two
// groups of equal hashes may be too (one met before the groups started
// afresh): only different hashes tell texts apart at once.
class LongTextMemo {
public:
    struct Form {
        QString text;
        size_t hash = 0;
        qint64 group = -1; // texts of equal forms share it
    };

    static LongTextMemo& instance() {
        static LongTextMemo memo;
        return memo;
    }

    // The form of `text` (long), made once.
    Form form(const QString& text, Qt::CaseSensitivity cs) {
        const int f = cs == Qt::CaseSensitive ? 0 : 1;
        {
            std::shared_lock lock(m_mutex);
            if (const Entry* e = find(text); e && e->forms[f])
                return *e->forms[f];
        }
        // Made outside the lock: other threads go on meanwhile.
        mayRead(text.size());
        QString made = formOf(text, cs);
        const size_t hash = qHash(made, 0);
        std::lock_guard lock(m_mutex);
        Entry& e = entry(text);
        if (e.forms[f])
            return *e.forms[f];
        qint64 group = -1;
        for (auto it = m_groups[f].constFind(hash); it != m_groups[f].cend() && it.key() == hash; ++it) {
            const QString& other = it->first;
            if (other.size() != made.size())
                continue;
            if (!sameStorage(other, made)) {
                mayRead(made.size());
                if (other != made)
                    continue;
                made = other; // one copy kept
            }
            group = it->second;
            break;
        }
        if (group < 0) {
            if (m_groupCharacters > kMaxCharacters) {
                m_groups[0].clear();
                m_groups[1].clear();
                m_groupCharacters = 0;
            }
            group = m_nextGroup++;
            m_groups[f].insert(hash, {made, group});
            m_groupCharacters += made.size();
        }
        if (!made.isSharedWith(text))
            m_characters += made.size();
        e.forms[f] = Form{made, hash, group};
        return *e.forms[f];
    }

    std::optional<int> order(qint64 a, qint64 b) {
        std::shared_lock lock(m_mutex);
        const auto it = m_orders.constFind({a, b});
        return it == m_orders.cend() ? std::nullopt : std::optional<int>(*it);
    }
    void noteOrder(qint64 a, qint64 b, int c) {
        std::lock_guard lock(m_mutex);
        if (m_orders.size() >= kMaxOrders)
            m_orders.clear();
        m_orders.insert({a, b}, c);
        m_orders.insert({b, a}, -c);
    }

    bool lineBreak(const QString& text) {
        {
            std::shared_lock lock(m_mutex);
            if (const Entry* e = find(text); e && e->lineBreak)
                return *e->lineBreak;
        }
        const bool holds = text.contains(u'\n');
        std::lock_guard lock(m_mutex);
        Entry& e = entry(text);
        e.lineBreak = holds;
        return holds;
    }

private:
    static constexpr qsizetype kMaxEntries = 4096;
    static constexpr qint64 kMaxCharacters = qint64(48) << 20;
    static constexpr qsizetype kMaxOrders = qsizetype(1) << 16;

    struct Entry {
        QString text;
        std::optional<Form> forms[2]; // as written (canonical), and case-folded
        std::optional<bool> lineBreak;
    };

    const Entry* find(const QString& text) const {
        const auto it = m_entries.constFind(text.constData());
        return it != m_entries.cend() && it->text.size() == text.size() ? &*it : nullptr;
    }
    Entry* find(const QString& text) { return const_cast<Entry*>(std::as_const(*this).find(text)); }

    Entry& entry(const QString& text) {
        if (Entry* e = find(text))
            return *e;
        m_characters += text.size();
        while (!m_order.empty() && (m_entries.size() >= kMaxEntries || m_characters > kMaxCharacters))
            forget(m_order.front());
        m_order.push_back(text.constData());
        Entry& e = m_entries[text.constData()];
        if (!e.text.isNull()) // a text of another length at the same place, no longer kept elsewhere
            m_characters -= e.text.size();
        e = Entry{text, {}, {}};
        return e;
    }

    void forget(const QChar* place) {
        m_order.pop_front();
        const auto it = m_entries.find(place);
        if (it == m_entries.end())
            return;
        m_characters -= it->text.size();
        for (const std::optional<Form>& f : it->forms)
            if (f && !f->text.isSharedWith(it->text))
                m_characters -= f->text.size();
        m_entries.erase(it);
    }

    std::shared_mutex m_mutex; // shared while finding, as most calls do
    QHash<const QChar*, Entry> m_entries;
    std::deque<const QChar*> m_order; // places, oldest first
    QMultiHash<size_t, std::pair<QString, qint64>> m_groups[2];
    QHash<std::pair<qint64, qint64>, int> m_orders;
    qint64 m_nextGroup = 0;
    qint64 m_characters = 0;      // of the entries' texts and the forms they made
    qint64 m_groupCharacters = 0; // of the forms the groups keep
};

} // namespace

void countReadsWith(ReadCounter counter) {
    readCounter.store(counter, std::memory_order_relaxed);
}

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

namespace {

using Form = LongTextMemo::Form;

// The form of a long text as kept; of a short one made now, without its
// hash (none of a group).
Form formOfAny(const QString& text, Qt::CaseSensitivity cs) {
    if (text.size() >= kLongText)
        return LongTextMemo::instance().form(text, cs);
    return Form{formOf(text, cs), 0, -1};
}

// Canonical equality where one text at least is long: two long texts of
// different hashes differ at once, of one group are equal at once; only
// texts of equal hashes in different groups are read again. A short text
// is compared with the long one's form, which differs in length but for
// forms short enough to read.
bool longEquals(const QString& a, const QString& b, Qt::CaseSensitivity cs) {
    const Form fa = formOfAny(a, cs);
    const Form fb = formOfAny(b, cs);
    if (fa.text.size() != fb.text.size())
        return false;
    if (fa.group >= 0 && fb.group >= 0) {
        if (fa.hash != fb.hash)
            return false;
        if (fa.group == fb.group || sameStorage(fa.text, fb.text))
            return true;
    }
    if (fa.text.size() >= kLongText)
        mayRead(fa.text.size());
    return fa.text == fb.text;
}

// The order of the canonical case-folded forms, each long one made once; two
// very long texts are ordered once.
int compareFolded(const QString& a, const QString& b) {
    // Past the counter's budget a long text is not read to order it: the
    // formula asking is past its limit, and its answer is not kept.
    if ((a.size() >= kLongText || b.size() >= kLongText) && !mayRead(0))
        return 0;
    const Form fa = formOfAny(a, Qt::CaseInsensitive);
    const Form fb = formOfAny(b, Qt::CaseInsensitive);
    const bool bothKept = fa.group >= 0 && fb.group >= 0;
    if (bothKept && fa.group == fb.group)
        return 0;
    // An order is kept only where reading again costs more than finding it:
    // texts sharing tens of thousands of characters at the front.
    constexpr qsizetype kOrderKeptFrom = qsizetype(1) << 16;
    const bool mayBeKept = bothKept && std::min(fa.text.size(), fb.text.size()) >= kOrderKeptFrom;
    LongTextMemo& memo = LongTextMemo::instance();
    if (mayBeKept)
        if (const std::optional<int> known = memo.order(fa.group, fb.group))
            return *known;
    qsizetype common = 0;
    const int c = compareCodePointsCounting(fa.text, fb.text, common);
    if (common >= kLongText)
        mayRead(common);
    if (mayBeKept && common >= kOrderKeptFrom)
        memo.noteOrder(fa.group, fb.group, c);
    return c;
}

} // namespace

QString nfc(const QString& text) {
    return text.size() >= kLongText ? LongTextMemo::instance().form(text, Qt::CaseSensitive).text : composed(text);
}

bool canonicalEquals(const QString& a, const QString& b) {
    if (sameStorage(a, b))
        return true;
    if (a.size() >= kLongText || b.size() >= kLongText)
        return longEquals(a, b, Qt::CaseSensitive);
    return a == b || composed(a) == composed(b);
}

bool canonicalEqualsIgnoreCase(const QString& a, const QString& b) {
    if (sameStorage(a, b))
        return true;
    if (a.size() >= kLongText || b.size() >= kLongText)
        return longEquals(a, b, Qt::CaseInsensitive);
    return composed(a).compare(composed(b), Qt::CaseInsensitive) == 0;
}

size_t canonicalHash(const QString& text, Qt::CaseSensitivity cs) {
    return text.size() >= kLongText ? LongTextMemo::instance().form(text, cs).hash : qHash(formOf(text, cs), 0);
}

QString canonicalForm(const QString& text, Qt::CaseSensitivity cs) {
    return formOfAny(text, cs).text;
}

bool holdsLineBreak(const QString& text) {
    return text.size() >= kLongText ? LongTextMemo::instance().lineBreak(text) : text.contains(u'\n');
}

QCollator collator(const QLocale& locale) {
    QCollator c(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    c.setCaseSensitivity(Qt::CaseInsensitive);
    return c;
}

int compareCodePoints(QStringView a, QStringView b) {
    qsizetype common = 0;
    return compareCodePointsCounting(a, b, common);
}

QString foldedForOrder(const QString& text) {
    return canonicalForm(text, Qt::CaseInsensitive);
}

int compareIgnoringCase(const QString& a, const QString& b) {
    // Over ASCII only the letters fold. A character outside ASCII, or one
    // that may compose with the character before it, takes the whole way.
    // A longer text whose common part is ASCII follows the shorter one: what
    // it adds cannot fold or compose into anything below an ASCII character.
    // Two long texts are ordered by their forms, once.
    if (sameStorage(a, b))
        return 0;
    if (a.size() >= kLongText && b.size() >= kLongText)
        return compareFolded(a, b);
    const auto ascii = [](const QString& s, qsizetype i) { return i >= s.size() || s[i].unicode() < 0x80; };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= 0x80 || y >= 0x80)
            return compareFolded(a, b);
        if (x == y)
            continue;
        x = (x >= u'A' && x <= u'Z') ? x + 32 : x;
        y = (y >= u'A' && y <= u'Z') ? y + 32 : y;
        if (x == y)
            continue;
        if (!ascii(a, i + 1) || !ascii(b, i + 1))
            return compareFolded(a, b);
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
