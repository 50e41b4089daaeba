#pragma once

#include "formatkit/XmlEventReader.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

// Reads a piece of whole rows cut from a content part, as the XML reader
// would read it wrapped in an element "w", when the piece holds only the
// plain forms the common writers use: tags of ASCII names with attributes in
// double quotes, text, and the five predefined and numeric character
// references, all in well-formed UTF-8. The piece is checked whole first:
// anything else (another reference, a comment, a literal carriage return, a
// duplicated attribute, a tag left open) hands the handler nothing, and the
// caller gives the piece to the XML reader, which reads it or names its fault.
//
// The handler meets the same events in the same order as from the XML
// reader: names and values decoded and NUL-terminated, whitespace in
// attribute values normalised, each text whole before the next tag. They
// come measured, through startElement() and endElement() (and attributes
// whose lengths are known), never through startTag() and endTag().
// Rows read this way cost a fraction of the general parse. A piece of more
// than a few megabytes (a row of that size) is left to the XML reader.
class OdsRowScanner {
public:
    // Hands the piece's events to `handler`, stopping once `reader` (the
    // reader the handler aborts through) has failed; nesting deeper than
    // `maxDepth`, counting "w", is left to the XML reader. False, nothing
    // handed, where the piece is not of the plain forms.
    bool read(std::string_view piece, XmlEventReader& reader, XmlEventReader::Handler& handler, int maxDepth);

private:
    // An event of the piece: a name or text at `at` in m_decoded, and a start
    // tag's attributes from `pairs` in m_pairs (offsets in m_decoded too, a
    // name's and a value's, up to kNoPair).
    struct Event {
        enum Kind : std::uint8_t { Start, End, Text };
        Kind kind;
        std::uint32_t at;
        std::uint32_t size;  // of the name or text, in bytes
        std::uint32_t pairs; // a start tag's first pair
    };
    static constexpr std::uint32_t kNoPair = 0xFFFFFFFF;

    bool scan(std::string_view piece, int maxDepth);
    // Appends the decoded text of `raw` (no "<") to m_decoded; in an attribute
    // value tabs and line feeds read as spaces. False where the XML reader
    // would fail.
    bool decode(std::string_view raw, bool attribute);
    std::uint32_t put(std::string_view name);
    // Whether the attributes of the start tag whose pairs begin at `first`
    // (the last pair not yet closed) give the cell's value as the reader
    // takes it, so that its shown text says nothing more.
    bool givesValue(std::uint32_t first) const;
    // The name or value of pair entry `p`, once its length is kept.
    std::string_view written(std::size_t p) const;
    std::uint32_t offset() const { return std::uint32_t(m_out - m_decoded.get()); }

    // Names, values and texts, each NUL-terminated, written at m_out.
    std::unique_ptr<char[]> m_decoded;
    std::size_t m_capacity = 0;
    char* m_out = nullptr;
    bool m_blanks = false; // the piece holds a tab or line feed
    std::vector<std::uint32_t> m_pairs;
    std::vector<std::uint32_t> m_pairSizes; // the length of each entry of m_pairs
    std::vector<Event> m_events;
    struct Open {
        std::uint32_t at;
        std::uint32_t size;
    };
    std::vector<Open> m_open; // the elements open while scanning
};
