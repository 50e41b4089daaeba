#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/PasswordVerifier.h"
#include "model/SheetRecords.h"

#include <QByteArray>
#include <optional>

// Sheet and workbook protection in ODS, both ways: the protection key in the
// format's own digest forms, and a sheet's permissions on its
// table-protection element (selecting, inserting and deleting in the form
// other programs read; formatting, sorting and filtering in attributes of our
// own namespace, urn:lumera:xmlns:protection:1.0).
namespace OdsProtection {

// The verifier of a protection-key attribute and its digest algorithm; none
// for an algorithm the format has and this reader does not.
std::optional<PasswordVerifier> readKey(const XmlEventReader::Attributes& a);
// The protection-key attributes of `verifier` when the format can carry it
// (the SHA-1 key and the SHA-256 digest); empty otherwise.
QByteArray keyAttributes(const std::optional<PasswordVerifier>& verifier);

// The permissions of a table-protection element.
SheetProtectionOptions readOptions(const XmlEventReader::Attributes& a);
QByteArray optionsElement(const SheetProtectionOptions& options);

} // namespace OdsProtection
