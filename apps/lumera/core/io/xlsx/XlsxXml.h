#pragma once

#include "formatkit/InputBudget.h"
#include "formatkit/XmlEventReader.h"
#include "formatkit/XmlText.h"

#include <QString>
#include <charconv>
#include <optional>
#include <string_view>
#include <vector>

// Small readers for the texts of SpreadsheetML parts, shared by the XLSX
// import's part readers.
namespace XlsxXml {

// A validation rule of numbers, text lengths or dates needs a bound in the
// format: one without is written with a lower bound every entry of its kind
// meets, and such a bound reads back as none.
inline constexpr double kNoLowerNumber = -9.99999999999999e307;
inline constexpr double kNoLowerLength = 0;
inline constexpr double kNoLowerDate = 0; // before the first day of either date system

// In a sheet whose rows are hidden unless listed (zeroHeight), the height
// of a row shown without one of its own, when the file gives no default:
// what the format's default font fills, in points.
inline constexpr double kShownRowHeight = 15;

// The element name without its namespace prefix ("x:row" -> "row").
inline std::string_view localName(std::string_view name) {
    const size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// A text of the file: UTF-8, with the "_xHHHH_" forms that carry
// characters XML cannot hold turned back into those characters.
inline QString text(std::string_view utf8) {
    QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return utf8.find("_x") == std::string_view::npos ? s : XmlText::decodeEscapes(s);
}

// The same text written into `out`: ASCII without "_x" forms (as formulas
// mostly are) is copied in, reusing `out`'s room when it holds it alone.
inline void textInto(std::string_view utf8, QString& out) {
    const QLatin1StringView latin1(utf8.data(), qsizetype(utf8.size()));
    if (utf8.find("_x") == std::string_view::npos && QtPrivate::isAscii(latin1))
        out = latin1;
    else
        out = text(utf8);
}

// An attribute's text as above; empty when absent.
inline QString attributeText(const XmlEventReader::Attributes& a, std::string_view name) {
    const auto v = a.value(name);
    return v ? text(*v) : QString();
}

// A whole decimal number, the whole text (optional leading "-"), or none.
inline std::optional<qint64> wholeNumber(std::string_view s) {
    // Up to 18 digits (a style or string index) cannot overflow: read in place.
    const bool negative = !s.empty() && s.front() == '-';
    if (s.size() > size_t(negative) && s.size() <= 18) {
        qint64 v = 0;
        for (size_t i = negative ? 1 : 0; i < s.size(); ++i) {
            const unsigned digit = unsigned(s[i] - '0');
            if (digit > 9)
                return std::nullopt;
            v = v * 10 + qint64(digit);
        }
        return negative ? -v : v;
    }
    qint64 v = 0;
    const char* end = s.data() + s.size();
    const auto [p, ec] = std::from_chars(s.data(), end, v);
    if (ec != std::errc() || p != end || s.empty())
        return std::nullopt;
    return v;
}

// An xsd:boolean: "1" or "true".
inline bool isTrue(std::string_view s) {
    return s == "1" || s == "true";
}

// The text of one rich-text item (a shared string, a comment's text): its plain
// <t> child, or when there is none the text of its runs (<r><t>). Fed the
// events below the item's own element. Given a budget, each piece of text is
// charged to it before it is kept: an item of many long runs is refused as
// it grows, not once it is whole.
class RichTextItem {
public:
    explicit RichTextItem(InputBudget* budget = nullptr) : m_budget(budget) {}
    void clear() {
        m_stack.clear();
        m_plain.clear();
        m_runs.clear();
    }
    // Whether a piece of text passed the budget (what follows is not kept).
    bool passedBudget() const { return m_passed; }
    void startElement(std::string_view name) {
        const Node parent = m_stack.empty() ? Node::Item : m_stack.back();
        Node node = Node::Other;
        if (parent == Node::Item && name == "t")
            node = Node::Plain;
        else if (parent == Node::Item && name == "r")
            node = Node::Run;
        else if (parent == Node::Run && name == "t")
            node = Node::RunText;
        m_stack.push_back(node);
    }
    void endElement() {
        if (!m_stack.empty())
            m_stack.pop_back();
    }
    void text(std::string_view t) {
        if (m_stack.empty() || m_passed)
            return;
        QString* into = m_stack.back() == Node::Plain     ? &m_plain
                        : m_stack.back() == Node::RunText ? &m_runs
                                                          : nullptr;
        if (!into)
            return;
        const QString piece = XlsxXml::text(t);
        if (m_budget && !m_budget->charge(InputBudget::Kind::Characters, piece.size())) {
            m_passed = true;
            return;
        }
        *into += piece;
    }
    const QString& result() const { return m_plain.isEmpty() ? m_runs : m_plain; }

private:
    enum class Node : quint8 { Item, Other, Plain, Run, RunText };
    InputBudget* m_budget = nullptr;
    std::vector<Node> m_stack;
    QString m_plain;
    QString m_runs;
    bool m_passed = false;
};

} // namespace XlsxXml
