#pragma once

#include "io/xlsx/XlsxSheetNames.h"
#include "model/Sheet.h"

class XlsxXmlText;

// A worksheet's data validations as the format writes them: each rule by its
// kind, operator and bounds (a rule of numbers, lengths or dates without
// bounds gets a lower bound every entry meets), its messages and its range.
namespace XlsxValidations {

// The dataValidations element of the sheet's rules; nothing without a rule to write.
void append(XlsxXmlText& x, const Sheet& sheet, const XlsxSheetNames& names);

} // namespace XlsxValidations
