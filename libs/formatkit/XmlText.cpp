#include "XmlText.h"

namespace XmlText {

namespace {

// Calls `plain(run)` for runs that need no change and `special(codePoint)` for
// each character that needs escaping; forbidden characters are skipped.
template <typename Plain, typename Special>
void walk(QStringView text, bool attribute, Plain&& plain, Special&& special) {
    const qsizetype n = text.size();
    qsizetype runStart = 0;
    auto flush = [&](qsizetype end) {
        if (end > runStart)
            plain(text.mid(runStart, end - runStart));
    };
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x20 && c < 0xD800 && c != u'&' && c != u'<' && c != u'>' && c != u'"' && c != u'\'')
            continue;
        if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (c >= 0xE000 && c != 0xFFFE && c != 0xFFFF)
            continue;
        if (!attribute && (c == u'\t' || c == u'\n'))
            continue;
        flush(i);
        runStart = i + 1;
        if (c == u'&' || c == u'<' || c == u'>' || c == u'"' || c == u'\'' || c == u'\t' || c == u'\n' ||
            c == u'\r')
            special(c);
        // anything else here is forbidden and dropped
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
    return "";
}

QString escapeImpl(QStringView text, bool attribute) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    walk(
        text, attribute, [&](QStringView run) { out += run; },
        [&](char16_t c) { out += QLatin1String(entityFor(c)); });
    return out;
}

void appendImpl(QByteArray& out, QStringView text, bool attribute) {
    walk(
        text, attribute, [&](QStringView run) { out += run.toUtf8(); },
        [&](char16_t c) { out += entityFor(c); });
}

} // namespace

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
    return escapeImpl(text, false);
}

QString escapeAttribute(QStringView text) {
    return escapeImpl(text, true);
}

void appendEscaped(QByteArray& out, QStringView text) {
    appendImpl(out, text, false);
}

void appendEscapedAttribute(QByteArray& out, QStringView text) {
    appendImpl(out, text, true);
}

} // namespace XmlText
