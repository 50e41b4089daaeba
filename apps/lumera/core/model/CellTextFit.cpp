#include "model/CellTextFit.h"

#include "formatkit/NumberText.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>
#include <optional>

namespace CellTextFit {

namespace {

constexpr int kMaxScientificDecimals = 5; // "1.23457E+11", as other programs show General
// Room is compared with this much give: the grid measures in pixels and the
// page in points, and a text exactly as wide as its room fits in both.
constexpr double kSlack = 1e-6;

// "1.2300" -> "1.23", "5.0" -> "5": no zeros at the end of the decimals.
void dropTrailingZeros(QString& digits) {
    if (!digits.contains(u'.'))
        return;
    while (digits.endsWith(u'0'))
        digits.chop(1);
    if (digits.endsWith(u'.'))
        digits.chop(1);
}

// "1.23450e+04" -> "1.2345E+04": no trailing zeros in the mantissa, a capital E.
QString scientificText(double value, int decimals) {
    const std::optional<QString> raw = NumberText::formatScientificShown(value, decimals);
    if (!raw)
        return {};
    const qsizetype e = raw->indexOf(u'e');
    if (e < 0)
        return *raw;
    QString mantissa = raw->left(e);
    dropTrailingZeros(mantissa);
    QString exponent = raw->mid(e + 1);
    const QChar sign = exponent.isEmpty() ? u'+' : exponent.front();
    if (sign == u'+' || sign == u'-')
        exponent.remove(0, 1);
    while (exponent.size() > 2 && exponent.startsWith(u'0'))
        exponent.remove(0, 1);
    return mantissa + u'E' + (sign == u'-' ? u'-' : u'+') + exponent.rightJustified(2, u'0');
}

// The significant digits a form shows: its mantissa's digits from the first
// that is not zero.
int significantDigits(const QString& form) {
    int count = 0;
    for (QChar c : form) {
        if (c == u'E')
            break;
        if (c.isDigit() && (count > 0 || c != u'0'))
            ++count;
    }
    return count;
}

QString hashesThatFit(double width, const Measure& measure) {
    QString hashes = QStringLiteral("###");
    while (!hashes.isEmpty() && measure(hashes) > width + kSlack)
        hashes.chop(1);
    return hashes;
}

} // namespace

bool fits(const QString& text, double width, const Measure& measure) {
    constexpr qsizetype kMeasuredWhole = 64;
    for (qsizetype n = kMeasuredWhole; n < text.size(); n *= 2)
        if (measure(text.left(n)) > width + kSlack)
            return false;
    return measure(text) <= width + kSlack;
}

namespace {

// The most characters a line `width` wide can show in a font `size` high: no
// character is narrower than this part of its font's size (zero-width marks
// aside, which only ever show on a wider one). None without room or size.
std::optional<qsizetype> mostShown(double width, double size) {
    constexpr double kNarrowest = 0.05;
    if (!(width > 0) || !(size > 0))
        return std::nullopt;
    return qsizetype(std::min(width / (size * kNarrowest), 1e9)) + 2;
}

} // namespace

QString lineStart(const QString& text, double width, double size) {
    const std::optional<qsizetype> most = mostShown(width, size);
    if (!most || text.size() <= *most)
        return text;
    return text.first(text.at(*most - 1).isHighSurrogate() ? *most - 1 : *most);
}

QString boxStart(const QString& text, double width, double height, double size) {
    const std::optional<qsizetype> perLine = mostShown(width, size);
    if (!perLine || !(height > 0))
        return lineStart(text, width, size);
    const qsizetype lines = qsizetype(std::min(height / size, 1e5)) + 1;
    qsizetype most = std::min<qsizetype>(*perLine * lines, text.size());
    // A line break ends a line however short it is.
    qsizetype breaks = 0;
    for (qsizetype i = 0; i < most; ++i)
        if (text.at(i) == u'\n' && ++breaks == lines) {
            most = i;
            break;
        }
    if (most == text.size())
        return text;
    return text.first(most > 0 && text.at(most - 1).isHighSurrogate() ? most - 1 : most);
}

QString wrappable(const QString& text, double width, double size) {
    const std::optional<qsizetype> most = mostShown(width, size);
    if (!most)
        return text;
    const qsizetype keep = *most;
    if (text.size() <= keep)
        return text;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    QString out;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype to = breaks.toNextBoundary();
        if (to <= from)
            to = text.size();
        // A stretch ends in the blanks after its word: those stay.
        qsizetype body = to;
        while (body > from && text.at(body - 1).isSpace())
            --body;
        if (body - from > keep) {
            qsizetype end = from + keep;
            if (text.at(end - 1).isHighSurrogate())
                --end;
            out += QStringView(text).sliced(from, end - from);
            out += QStringView(text).sliced(body, to - body);
        } else {
            out += QStringView(text).sliced(from, to - from);
        }
        from = to;
    }
    return out;
}

QString wrappedPart(const QString& text, double room, const Measure& height) {
    constexpr qsizetype kFirstPart = 512;
    for (qsizetype length = kFirstPart; length < text.size(); length *= 2) {
        const QString part = text.first(length);
        const double h = height(part);
        if (!(h > 0))
            break; // nothing laid out: the text goes whole
        if (h > room)
            return part;
    }
    return text;
}

QStringList shorterGeneralForms(double value, const QString& shown) {
    QStringList forms;
    if (!std::isfinite(value))
        return forms;
    // Fewer decimals, while the number keeps a significant digit.
    if (!shown.contains(u'e') && !shown.contains(u'E')) {
        const qsizetype dot = shown.indexOf(u'.');
        for (int d = dot < 0 ? -1 : int(shown.size() - dot - 2); d >= 0; --d) {
            const std::optional<QString> fixed = NumberText::formatFixedShown(value, d);
            if (!fixed)
                break;
            const std::optional<double> back = NumberText::parse(*fixed);
            if (value != 0 && (!back || *back == 0))
                break;
            // As General writes a number: no zeros at the end of its decimals.
            QString form = *fixed;
            dropTrailingZeros(form);
            if (!forms.contains(form) && form != shown)
                forms << form;
        }
    }
    for (int d = kMaxScientificDecimals; d >= 0; --d) {
        const QString scientific = scientificText(value, d);
        if (!scientific.isEmpty() && !forms.contains(scientific) && scientific != shown)
            forms << scientific;
    }
    return forms;
}

QString fitted(const CellLook& look, double width, const Measure& measure) {
    if (look.content == CellLook::Content::Text || look.text.isEmpty() || fits(look.text, width, measure))
        return look.text;
    if (look.content == CellLook::Content::GeneralNumber) {
        // Of the forms that fit, the one that shows the most of the number.
        QString best;
        for (const QString& form : shorterGeneralForms(look.number, look.text))
            if (significantDigits(form) > significantDigits(best) && measure(form) <= width + kSlack)
                best = form;
        if (!best.isEmpty())
            return best;
    }
    return hashesThatFit(width, measure);
}

} // namespace CellTextFit
