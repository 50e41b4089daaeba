#pragma once

#include <QByteArray>
#include <QStringView>
#include <span>

// Whether stored markup may be written back into a part as it stands. The
// fragment is parsed inside a wrapper element that declares the prefixes of the
// part it goes into; it must be well-formed there and use only prefixes that
// the wrapper or its own elements declare. Nothing is loaded from outside and
// the usual depth cap holds.
namespace orvex::XmlFragment {

struct Prefix {
    const char* name; // "w"
    const char* uri;
};

bool isWellFormed(QStringView fragment, std::span<const Prefix> declared);
// A whole document (one root element, no declaration needed) under the same
// rules, declaring its prefixes itself.
bool isWellFormedDocument(QStringView document);

// The prefixes the root of a WordprocessingML body part declares.
std::span<const Prefix> documentPrefixes();

} // namespace orvex::XmlFragment
