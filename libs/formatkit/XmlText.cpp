/*
 * Escapes text for XML and reads escaped text back. The writing functions all go through walk(),
 * which cuts the text into unchanged runs and single characters needing treatment; escapeImpl()
 * collects the result as a QString, appendImpl() as UTF-8 bytes. Two flags select the variant:
 * `attribute` also escapes tab and line feed, `encoded` writes forbidden characters as codes
 * instead of dropping them. unescape() and decodeEscapes() are separate single passes that undo
 * references and codes respectively, and no state is kept between calls.
 */
#include "formatkit/XmlText.h"

#include <algorithm>
#include <iterator>

namespace XmlText {

namespace {

bool isHexDigit(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Whether text[i] starts "_xHHHH_".
bool startsEscape(QStringView text, qsizetype i) {
    // The bound covers the closing underscore, the seventh unit, so no index below runs past the
    // end. Only a lower-case "x" counts.
    return i + 6 < text.size() && text[i] == u'_' && text[i + 1] == u'x' &&
           isHexDigit(text[i + 2].unicode()) && isHexDigit(text[i + 3].unicode()) &&
           isHexDigit(text[i + 4].unicode()) && isHexDigit(text[i + 5].unicode()) && text[i + 6] == u'_';
}

// Calls `plain(run)` for runs that need no change and `special(unit)` for
// each character that needs escaping. Forbidden characters are skipped, or,
// when `encoded`, passed to `coded(unit)` like an underscore that starts an
// escape sequence.
template <typename Plain, typename Special, typename Coded>
void walk(QStringView text, bool attribute, bool encoded, Plain&& plain, Special&& special, Coded&& coded) {
    // For "a<b" the "<" at index 1 flushes "a", moves runStart to 2 and goes to `special`; the
    // final flush passes "b".
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            plain(text.mid(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'' &&
            (!encoded || c != u'_' || !startsEscape(text, i)))
            continue;
        // A valid pair stays in the run, and skipping its low half keeps that from being judged as
        // unpaired. A lone surrogate matches none of the tests that continue and is dropped or
        // coded below.
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (c >= 0xE000 && c != 0xFFFE && c != 0xFFFF)
            continue;
        if (!attribute && (c == u'\t' || c == u'\n'))
            continue;
        // The run before the character must go out first, or the output would change order.
        flush(i);
        runStart = i + 1;
        // Tested before `encoded`, so a carriage return becomes "&#13;" in both modes and never
        // "_x000D_".
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'\t' || c == u'\n' ||
            c == u'\r')
            special(c);
        else if (encoded)
            coded(c); // a forbidden character or an underscore starting "_xHHHH_"
        // otherwise the character is forbidden and dropped
    }
    flush(n);
}

const char* entityFor(char16_t c) {
    switch (c) {
    case u'&':
        return "&amp;";
    case u'<':
        return "&lt;";
    case u'>':
        return "&gt;";
    case u'"':
        return "&quot;";
    case u'\'':
        return "&apos;";
    case u'\t':
        return "&#9;";
    case u'\n':
        return "&#10;";
    case u'\r':
        return "&#13;";
    }
    // Not reached from walk(), which passes `special` only the eight characters above.
    return "";
}

void appendCode(QByteArray& out, char16_t c) {
    static const char hex[] = "0123456789ABCDEF";
    // Four hexadecimal digits, highest first: U+000B gives "_x000B_" and an underscore "_x005F_".
    // The array has no terminator, so its size is exactly the seven bytes to append.
    const char code[] = {'_',         'x', hex[(c >> 12) & 15], hex[(c >> 8) & 15], hex[(c >> 4) & 15],
                         hex[c & 15], '_'};
    out.append(code, sizeof code);
}

QString escapeImpl(QStringView text, bool attribute, bool encoded) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    walk(
        text, attribute, encoded, [&](QStringView run) { out += run; },
        [&](char16_t c) { out += QLatin1String(entityFor(c)); },
        [&](char16_t c) {
            QByteArray code;
            appendCode(code, c);
            out += QLatin1String(code);
        });
    return out;
}

void appendRun(QByteArray& out, QStringView run) {
    // Most runs are ASCII: copy them without a temporary conversion.
    const qsizetype start = out.size();
    // One byte per unit is right as long as the run is ASCII. At the first other character the
    // array is cut back to what was copied and the rest converted at once: "aé" shrinks from 2
    // bytes to 1, then gains two. walk() keeps surrogate pairs whole within a run, so the
    // conversion never meets half of one.
    out.resize(start + run.size());
    char* dst = out.data() + start;
    for (qsizetype i = 0; i < run.size(); ++i) {
        const char16_t c = run[i].unicode();
        if (c >= 0x80) {
            out.resize(start + i);
            out += run.mid(i).toUtf8();
            return;
        }
        dst[i] = char(c);
    }
}

void appendImpl(QByteArray& out, QStringView text, bool attribute, bool encoded) {
    walk(
        text, attribute, encoded, [&](QStringView run) { appendRun(out, run); },
        [&](char16_t c) { out += entityFor(c); }, [&](char16_t c) { appendCode(out, c); });
}

} // namespace

// walk() applies the same ranges to UTF-16 units with tests of its own, so a change here has to be
// matched there.
bool isAllowed(char32_t cp) {
    if (cp < 0x20)
        return cp == 0x9 || cp == 0xA || cp == 0xD;
    if (cp < 0xD800)
        return true;
    if (cp < 0xE000)
        return false;
    if (cp < 0x10000)
        return cp != 0xFFFE && cp != 0xFFFF;
    return cp <= 0x10FFFF;
}

QString escape(QStringView text) {
    return escapeImpl(text, false, false);
}

QString escapeAttribute(QStringView text) {
    return escapeImpl(text, true, false);
}

QString unescape(QStringView text) {
    static const std::pair<QStringView, char16_t> entities[] = {
        {u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
    QString out;
    out.reserve(text.size());
    // What has been written is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<".
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') {
            out += text[i];
            continue;
        }
        const QStringView rest = text.mid(i);
        const auto entity = std::find_if(std::begin(entities), std::end(entities),
                                         [&](const auto& e) { return rest.startsWith(e.first); });
        if (entity != std::end(entities)) {
            out += QChar(entity->second);
            // One less than the length, since the loop adds the last step.
            i += entity->first.size() - 1;
            continue;
        }
        // "&#NN;" or "&#xHH;"
        const qsizetype semicolon = rest.indexOf(u';');
        // At least one character must stand between "&#" and the semicolon. The upper bound leaves
        // room for the largest code point, as "&#x10FFFF;" has its semicolon at index 9.
        if (rest.startsWith(u"&#") && semicolon > 2 && semicolon <= 10) {
            const bool hex = rest[2] == u'x' || rest[2] == u'X';
            bool ok = false;
            // In "&#xE9;" the semicolon is at 5, so two digits are read from index 3, giving 233.
            // With no digits, as in "&#x;", the conversion fails and the text stays as it is.
            const uint code = rest.mid(hex ? 3 : 2, semicolon - (hex ? 3 : 2)).toUInt(&ok, hex ? 16 : 10);
            if (ok && isAllowed(char32_t(code))) {
                out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
                i += semicolon;
                continue;
            }
        }
        // An "&" that starts no accepted reference is copied alone and the following characters by
        // later rounds, so "&#0;" comes out unchanged.
        out += text[i];
    }
    return out;
}

void appendEscaped(QByteArray& out, QStringView text) {
    appendImpl(out, text, false, false);
}

void appendEscapedAttribute(QByteArray& out, QStringView text) {
    appendImpl(out, text, true, false);
}

void appendEncoded(QByteArray& out, QStringView text) {
    appendImpl(out, text, false, true);
}

// Tab and line feed still become "&#9;" and "&#10;" here; only forbidden characters and ambiguous
// underscores get a code.
void appendEncodedAttribute(QByteArray& out, QStringView text) {
    appendImpl(out, text, true, true);
}

QString encode(QStringView text) {
    return escapeImpl(text, false, true);
}

QString decodeEscapes(QStringView text) {
    if (!text.contains(u"_x"))
        return text.toString();
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (startsEscape(text, i)) {
            // The digits were checked by startsEscape(), so the conversion cannot fail, and four
            // of them fit one unit. There is no isAllowed() test, because bringing back forbidden
            // characters is the purpose. Stepping past the whole sequence makes "_x005F_x0041_"
            // yield "_x0041_" and not "A".
            out += QChar(char16_t(text.mid(i + 2, 4).toUInt(nullptr, 16)));
            i += 6;
        } else {
            out += text[i];
        }
    }
    return out;
}

} // namespace XmlText
