#pragma once

#include <string_view>

// Names of the XML of an OpenDocument package.
namespace OdsXml {

// A qualified name without its prefix.
inline std::string_view localName(std::string_view qualified) {
    const size_t colon = qualified.rfind(':');
    return colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
}

} // namespace OdsXml
