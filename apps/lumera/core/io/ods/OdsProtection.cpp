/*
 * Translates sheet protection between OpenDocument attributes and the model's password verifier
 * and options. The password key and the permissions are handled apart, each by a reading and a
 * writing function; the permissions share one table, so both ways cover the same set. Attributes
 * are matched by local name when read but written with fixed prefixes. A key in a form not handled
 * here gives no verifier on reading and no attributes on writing.
 */
#include "io/ods/OdsProtection.h"

#include <QString>

namespace OdsProtection {

namespace {

constexpr std::string_view kSha1 = "http://www.w3.org/2000/09/xmldsig#sha1";
constexpr std::string_view kSha256 = "http://www.w3.org/2000/09/xmldsig#sha256";
constexpr std::string_view kSha256Alt = "http://www.w3.org/2001/04/xmlenc#sha256";

// An attribute by its local name, under whatever prefix the file gave it.
std::optional<std::string_view> attribute(const XmlEventReader::Attributes& a, std::string_view local) {
    for (int i = 0, n = a.count(); i < n; ++i) {
        const std::string_view name = a.nameAt(i);
        // "loext:sort" and a bare "sort" both match the local name "sort"; the first match wins.
        const size_t colon = name.rfind(':');
        if ((colon == std::string_view::npos ? name : name.substr(colon + 1)) == local)
            return a.valueAt(i);
    }
    return std::nullopt;
}

bool isTrue(const XmlEventReader::Attributes& a, std::string_view local) {
    // A missing attribute is an empty optional, which never equals "true", so it counts as false,
    // as does a value like "TRUE" or "1".
    return attribute(a, local) == std::optional<std::string_view>("true");
}

QString text(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

struct Permission {
    const char* attribute; // local name, with the prefix written
    const char* written;
    bool SheetProtectionOptions::*allow;
};

// A row added here is both read and written; the two names must agree after the prefix, or the
// option would not survive a save and reload.
constexpr Permission kPermissions[] = {
    {"select-protected-cells", "loext:select-protected-cells",
     &SheetProtectionOptions::allowSelectLockedCells},
    {"select-unprotected-cells", "loext:select-unprotected-cells",
     &SheetProtectionOptions::allowSelectUnlockedCells},
    {"insert-columns", "loext:insert-columns", &SheetProtectionOptions::allowInsertColumns},
    {"insert-rows", "loext:insert-rows", &SheetProtectionOptions::allowInsertRows},
    {"delete-columns", "loext:delete-columns", &SheetProtectionOptions::allowDeleteColumns},
    {"delete-rows", "loext:delete-rows", &SheetProtectionOptions::allowDeleteRows},
    {"format-cells", "lumera:format-cells", &SheetProtectionOptions::allowFormatCells},
    {"format-columns", "lumera:format-columns", &SheetProtectionOptions::allowFormatColumns},
    {"format-rows", "lumera:format-rows", &SheetProtectionOptions::allowFormatRows},
    {"sort", "lumera:sort", &SheetProtectionOptions::allowSort},
    {"auto-filter", "lumera:auto-filter", &SheetProtectionOptions::allowAutoFilter},
    {"edit-objects", "lumera:edit-objects", &SheetProtectionOptions::allowEditObjects},
};

} // namespace

std::optional<PasswordVerifier> readKey(const XmlEventReader::Attributes& a) {
    const auto key = attribute(a, "protection-key");
    if (!key || key->empty())
        return std::nullopt;
    // Without an algorithm the key is SHA-1.
    const std::string_view algorithm = attribute(a, "protection-key-digest-algorithm").value_or(kSha1);
    if (attribute(a, "protection-key-digest-algorithm-2"))
        return std::nullopt; // a hash of another hash: not one this reader checks
    // No salt and a spin count of 0 is the form keyAttributes() looks for when it writes SHA-1
    // back.
    if (algorithm == kSha1)
        return PasswordVerifier::iterated(u"SHA-1", text(*key), u"", 0);
    // Both URIs give the same verifier, so a key read under kSha256Alt is written back under
    // kSha256.
    if (algorithm == kSha256 || algorithm == kSha256Alt)
        return PasswordVerifier::utf8Digest(u"SHA-256", text(*key));
    return std::nullopt;
}

QByteArray keyAttributes(const std::optional<PasswordVerifier>& v) {
    if (!v)
        return {};
    const auto attributes = [&v](std::string_view algorithm) {
        // The leading space lets the result be appended to an open tag.
        return QByteArray(R"( table:protection-key=")") + v->hash().toBase64() +
               R"(" table:protection-key-digest-algorithm=")" +
               QByteArray(algorithm.data(), algorithm.size()) + '"';
    };
    // The attributes carry just the hash and its algorithm, so a salt or spin count would be lost
    // and the password could not be checked after reloading.
    if (v->kind() == PasswordVerifier::Kind::Iterated && v->algorithm() == u"SHA-1" && v->salt().isEmpty() &&
        v->spinCount() == 0)
        return attributes(kSha1);
    if (v->kind() == PasswordVerifier::Kind::Utf8Digest && v->algorithm() == u"SHA-256")
        return attributes(kSha256);
    // The salted, iterated hash has no place in the format.
    return {};
}

SheetProtectionOptions readOptions(const XmlEventReader::Attributes& a) {
    SheetProtectionOptions o;
    // Every option in the table is overwritten, so an absent attribute turns it off whatever its
    // default.
    for (const Permission& p : kPermissions)
        o.*p.allow = isTrue(a, p.attribute);
    return o;
}

QByteArray optionsElement(const SheetProtectionOptions& o) {
    QByteArray out = "<loext:table-protection";
    // Options that are off are left out, since readOptions() takes absence as false; with none on,
    // the bare element is still written.
    for (const Permission& p : kPermissions)
        if (o.*p.allow)
            out += QByteArray(" ") + p.written + R"(="true")";
    out += "/>";
    return out;
}

} // namespace OdsProtection
