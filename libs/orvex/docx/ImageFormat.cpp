/*
 * Recognises a picture by its leading bytes and gives the extension and content type to store it
 * under. The signature test yields an index into one constant table, which also serves the list of
 * formats.
 */
#include "orvex/docx/ImageFormat.h"

#include <cstring>
#include <string_view>

namespace orvex {

namespace {

// The values index kFormats, so both must keep the same order; Jpeg stays first because all()
// promises that. KindCount sizes the table.
enum Kind { Jpeg, Png, Gif, Bmp, Tiff, Emf, Wmf, KindCount };

constexpr ImageFormat kFormats[KindCount] = {
    {"jpeg", "image/jpeg"}, {"png", "image/png"},    {"gif", "image/gif"},    {"bmp", "image/bmp"},
    {"tiff", "image/tiff"}, {"emf", "image/x-emf"}, {"wmf", "image/x-wmf"},
};

// The size is checked before the comparison, so data that is too short, or empty, simply does not
// match.
bool startsWith(const QByteArray& bytes, std::string_view signature, qsizetype at = 0) {
    return bytes.size() >= at + qsizetype(signature.size()) &&
           std::memcmp(bytes.constData() + at, signature.data(), signature.size()) == 0;
}

Kind kindOf(const QByteArray& b) {
    using namespace std::string_view_literals;
    // The sv suffix keeps the full length of a signature, including the zero bytes at which a
    // plain C string would end.
    if (startsWith(b, "\x89PNG\r\n\x1a\n"sv))
        return Png;
    if (startsWith(b, "\xff\xd8\xff"sv))
        return Jpeg;
    if (startsWith(b, "GIF87a"sv) || startsWith(b, "GIF89a"sv))
        return Gif;
    if (startsWith(b, "II*\0"sv) || startsWith(b, "MM\0*"sv))
        return Tiff;
    // An enhanced metafile starts with its header record (type 1) and carries
    // the signature " EMF" at offset 40.
    if (startsWith(b, "\x01\0\0\0"sv) && startsWith(b, " EMF"sv, 40))
        return Emf;
    // A placeable metafile, or a bare one in memory (1) or on disk (2).
    if (startsWith(b, "\xd7\xcd\xc6\x9a"sv) || startsWith(b, "\x01\0\x09\0"sv) || startsWith(b, "\x02\0\x09\0"sv))
        return Wmf;
    // Two letters are a weak signature, so the data must also be long enough for the 14-byte
    // bitmap file header.
    if (startsWith(b, "BM"sv) && b.size() >= 14)
        return Bmp;
    return Jpeg;
}

} // namespace

ImageFormat ImageFormat::of(const QByteArray& bytes) {
    return kFormats[kindOf(bytes)];
}

std::span<const ImageFormat> ImageFormat::all() {
    return kFormats;
}

bool ImageFormat::operator==(const ImageFormat& other) const {
    // Compares the characters, not the pointers. The content type needs no check for table
    // entries, since each extension there has its own.
    return std::strcmp(extension, other.extension) == 0;
}

} // namespace orvex
