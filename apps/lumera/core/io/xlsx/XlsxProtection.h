#pragma once

#include "formatkit/XmlEventReader.h"
#include "model/PasswordVerifier.h"
#include "model/SheetRecords.h"

#include <optional>

class LumeraDocument;
class Sheet;
class XlsxXmlText;

// Sheet and workbook protection in SpreadsheetML, both ways: the protected
// flags, the sheet's permissions and the password verifier (the salted,
// iterated hash, or the old 16-bit one a file may carry instead).
namespace XlsxProtection {

struct SheetProtection {
    bool isProtected = false;
    SheetProtectionOptions options;
    std::optional<PasswordVerifier> verifier;
};

struct WorkbookProtection {
    bool lockStructure = false;
    std::optional<PasswordVerifier> verifier;
};

// The attributes of a sheetProtection element.
SheetProtection readSheet(const XmlEventReader::Attributes& a);
// The attributes of a workbookProtection element.
WorkbookProtection readWorkbook(const XmlEventReader::Attributes& a);

// The sheetProtection element of a protected sheet; nothing otherwise.
void appendSheet(XlsxXmlText& x, const Sheet& sheet);
// The workbookProtection element of a workbook whose structure is protected.
void appendWorkbook(XlsxXmlText& x, const LumeraDocument& document);

} // namespace XlsxProtection
