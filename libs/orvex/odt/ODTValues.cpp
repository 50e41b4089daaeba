/*
 * Converts attribute text into points, factors and colour digits, and takes prefixes off element
 * names. The converters return none for text they cannot read, which leaves the fallback to the
 * caller.
 */
#include "orvex/odt/ODTValues.h"

#include "formatkit/HexColor.h"
#include "formatkit/NumberText.h"

namespace orvex::ODTValues {

namespace {

QStringView trimmedHorizontal(QStringView text) {
    while (!text.isEmpty() && (text.front() == u' ' || text.front() == u'\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == u' ' || text.back() == u'\t'))
        text.chop(1);
    return text;
}

} // namespace

std::optional<double> length(QStringView text) {
    struct Unit {
        QStringView suffix;
        double points;
    };
    // "2.5cm" loses its suffix and gives 2.5 * 28.3465 = 70.87 points. Without a listed suffix the
    // factor stays 1, so "12" is 12 points.
    static constexpr Unit kUnits[] = {{u"in", 72.0}, {u"cm", 28.3465}, {u"mm", 2.83465}, {u"pt", 1.0}};
    text = trimmedHorizontal(text);
    double factor = 1.0;
    for (const Unit& unit : kUnits) {
        if (text.endsWith(unit.suffix)) {
            text.chop(unit.suffix.size());
            factor = unit.points;
            break;
        }
    }
    const std::optional<double> number = NumberText::parse(text);
    if (!number)
        return std::nullopt;
    return *number * factor;
}

std::optional<QString> color(QStringView text) {
    text = trimmedHorizontal(text);
    if (text.startsWith(u'#'))
        text = text.sliced(1);
    // Counted after the "#" is dropped, so "#FFF" is refused.
    if (text.size() != 6)
        return std::nullopt;
    return HexColor::normalized(text);
}

std::string_view localName(std::string_view qualifiedName) {
    const size_t colon = qualifiedName.rfind(':');
    // A view into the argument, valid no longer than that text.
    return colon == std::string_view::npos ? qualifiedName : qualifiedName.substr(colon + 1);
}

std::optional<double> percentage(QStringView text) {
    // Blanks are not trimmed here, so "115% " gives none.
    if (!text.endsWith(u'%'))
        return std::nullopt;
    const std::optional<double> number = NumberText::parse(text.chopped(1));
    if (!number)
        return std::nullopt;
    return *number / 100.0;
}

} // namespace orvex::ODTValues
