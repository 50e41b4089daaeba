#pragma once

#include <QByteArray>
#include <span>

namespace orvex {

// The kind of a picture, told by the signature of its bytes, with the file
// extension and content type a package stores it under. Bytes of no known
// kind are stored as JPEG, as they always were.
struct ImageFormat {
    const char* extension;   // "png"
    const char* contentType; // "image/png"

    static ImageFormat of(const QByteArray& bytes);
    // Every kind `of` can give, JPEG first.
    static std::span<const ImageFormat> all();

    bool operator==(const ImageFormat& other) const;
};

} // namespace orvex
