/*
 * Translates protection settings between SpreadsheetML attributes and the document model. Reading
 * returns plain structs and touches no document; writing takes its values from the Sheet or
 * LumeraDocument and appends one whole element, or nothing when there is no protection. Both
 * directions share the kPermissions table and a pair of verifier helpers, which are passed the
 * attribute names because the two elements spell them differently. The file's attributes forbid
 * while the model's options allow, so values are negated on the way in, and what the writer leaves
 * out must match the reader's fallback.
 */
#include "io/xlsx/XlsxProtection.h"

#include "io/xlsx/XlsxXml.h"
#include "io/xlsx/XlsxXmlText.h"
#include "model/LumeraDocument.h"

namespace XlsxProtection {

namespace {

// An xsd:boolean attribute, or `fallback` when absent or not a boolean.
bool flag(const XmlEventReader::Attributes& a, std::string_view name, bool fallback) {
    const auto v = a.value(name);
    if (!v)
        return fallback;
    if (*v == "1" || *v == "true")
        return true;
    if (*v == "0" || *v == "false")
        return false;
    // Any other spelling counts as absent: sort="yes" gives readSheet its fallback of true, so
    // sorting stays forbidden.
    return fallback;
}

// The verifier named by attributes `prefix`AlgorithmName and the rest, else
// by the old `legacy` attribute.
std::optional<PasswordVerifier> readVerifier(const XmlEventReader::Attributes& a, const char* algorithm,
                                             const char* hash, const char* salt, const char* spins,
                                             const char* legacy) {
    if (a.value(algorithm) && a.value(hash)) {
        // A missing spin count is passed on as 0 and one that is not a whole number as -1;
        // PasswordVerifier::iterated decides whether the parts make a verifier.
        const qint64 spinCount = XlsxXml::wholeNumber(a.valueOr(spins, "0")).value_or(-1);
        if (auto v = PasswordVerifier::iterated(XlsxXml::attributeText(a, algorithm),
                                                XlsxXml::attributeText(a, hash),
                                                XlsxXml::attributeText(a, salt), spinCount))
            return v;
    }
    // Also reached when the newer attributes are present but yield no verifier, so an element
    // carrying both kinds can still use the old one.
    if (const auto old = a.value(legacy))
        return PasswordVerifier::legacy(XlsxXml::text(*old));
    return std::nullopt;
}

// A verifier the format can carry: the iterated hash or the old one.
void appendVerifier(XlsxXmlText& x, const std::optional<PasswordVerifier>& v, const char* algorithm,
                    const char* hash, const char* salt, const char* spins, const char* legacy) {
    // Only attributes are added here, so the caller must have written the element's name and not
    // yet its closing "/>".
    if (!v)
        return;
    switch (v->kind()) {
    case PasswordVerifier::Kind::Iterated:
        x.attr(algorithm, v->algorithm()).attr(hash, v->hashBase64()).attr(salt, v->saltBase64());
        x.attr(spins, qint64(v->spinCount()));
        break;
    case PasswordVerifier::Kind::Legacy:
        x.attr(legacy, v->legacyHex());
        break;
    case PasswordVerifier::Kind::Utf8Digest:
        // The format has no place for this digest (an ODS file's key).
        break;
    }
}

// Ties an attribute to its option through a pointer to member, so one table row serves both
// readSheet and appendSheet. Only attributes whose absence forbids belong in the table; selecting
// and objects are handled apart because their absence allows.
struct Permission {
    const char* attribute;
    bool SheetProtectionOptions::*allow;
};

// In the file an attribute set to 1 forbids the action; absent, these forbid it.
constexpr Permission kPermissions[] = {
    {"formatCells", &SheetProtectionOptions::allowFormatCells},
    {"formatColumns", &SheetProtectionOptions::allowFormatColumns},
    {"formatRows", &SheetProtectionOptions::allowFormatRows},
    {"insertColumns", &SheetProtectionOptions::allowInsertColumns},
    {"insertRows", &SheetProtectionOptions::allowInsertRows},
    {"deleteColumns", &SheetProtectionOptions::allowDeleteColumns},
    {"deleteRows", &SheetProtectionOptions::allowDeleteRows},
    {"sort", &SheetProtectionOptions::allowSort},
    {"autoFilter", &SheetProtectionOptions::allowAutoFilter},
};

} // namespace

SheetProtection readSheet(const XmlEventReader::Attributes& a) {
    SheetProtection p;
    p.isProtected = flag(a, "sheet", false);
    // sort="0" reads as false and becomes allowSort = true; with no sort attribute the fallback
    // true becomes allowSort = false.
    for (const Permission& permission : kPermissions)
        p.options.*permission.allow = !flag(a, permission.attribute, true);
    // Selecting is allowed unless forbidden.
    p.options.allowSelectLockedCells = !flag(a, "selectLockedCells", false);
    p.options.allowSelectUnlockedCells = !flag(a, "selectUnlockedCells", false);
    // Objects are editable unless forbidden.
    p.options.allowEditObjects = !flag(a, "objects", false);
    p.verifier = readVerifier(a, "algorithmName", "hashValue", "saltValue", "spinCount", "password");
    return p;
}

WorkbookProtection readWorkbook(const XmlEventReader::Attributes& a) {
    WorkbookProtection p;
    p.lockStructure = flag(a, "lockStructure", false);
    p.verifier = readVerifier(a, "workbookAlgorithmName", "workbookHashValue", "workbookSaltValue",
                              "workbookSpinCount", "workbookPassword");
    return p;
}

void appendSheet(XlsxXmlText& x, const Sheet& sheet) {
    if (!sheet.isProtected)
        return;
    x.raw("<sheetProtection");
    appendVerifier(x, sheet.protectionPassword, "algorithmName", "hashValue", "saltValue", "spinCount",
                   "password");
    const SheetProtectionOptions& o = sheet.protectionOptions;
    // Objects are named only when locked, since absence lets them be edited. Scenarios are written
    // as locked either way, and readSheet does not look at them.
    x.raw(o.allowEditObjects ? " sheet=\"1\" scenarios=\"1\"" : " sheet=\"1\" objects=\"1\" scenarios=\"1\"");
    // A forbidden action needs no attribute, as its absence already forbids it; an allowed one
    // must be written as "0" or it would read back as forbidden.
    for (const Permission& permission : kPermissions)
        if (o.*permission.allow)
            x.attr(permission.attribute, "0");
    if (!o.allowSelectLockedCells)
        x.attr("selectLockedCells", "1");
    if (!o.allowSelectUnlockedCells)
        x.attr("selectUnlockedCells", "1");
    x.raw("/>");
}

void appendWorkbook(XlsxXmlText& x, const LumeraDocument& document) {
    if (!document.isWorkbookProtected)
        return;
    x.raw("<workbookProtection");
    appendVerifier(x, document.workbookPassword, "workbookAlgorithmName", "workbookHashValue",
                   "workbookSaltValue", "workbookSpinCount", "workbookPassword");
    x.raw(" lockStructure=\"1\"/>");
}

} // namespace XlsxProtection
