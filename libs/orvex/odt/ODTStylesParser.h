#pragma once

#include "formatkit/XmlEventReader.h"
#include "orvex/model/CharacterStyle.h"
#include "orvex/model/ParagraphStyle.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

namespace orvex {

// One named or automatic OpenDocument style: the paragraph and text
// properties the model can hold, on top of the defaults, and its parent.
struct ParsedODTStyle {
    ParagraphStyle paragraphStyle;
    CharacterStyle characterStyle;
    std::optional<QString> parentStyleName;

    bool operator==(const ParsedODTStyle&) const = default;
};

using ODTStyleTable = QHash<QString, ParsedODTStyle>; // by style:name, whatever the family

// Reads the style:style elements of a styles or content part. Elements are
// known by local name, attributes by their usual prefixed names. A later style
// of the same name replaces an earlier one. A value that does not parse leaves
// its field as it was. Usable alone over a part, or fed events by another
// reader that meets styles on its way.
class ODTStylesParser : public XmlEventReader::Handler {
public:
    // The styles read before the end or the first XML error.
    static ODTStyleTable parse(const QByteArray& part);

    void startElement(std::string_view name, const XmlEventReader::Attributes& attributes) override;
    void endElement(std::string_view name) override;

    ODTStyleTable& styles() { return m_styles; }

private:
    ODTStyleTable m_styles;
    std::optional<QString> m_name;
    std::optional<QString> m_parent;
    ParsedODTStyle m_current;
    bool m_inStyle = false;
};

} // namespace orvex
