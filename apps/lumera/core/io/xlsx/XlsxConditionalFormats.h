#pragma once

#include "io/xlsx/XlsxSheetNames.h"
#include "io/xlsx/XlsxStyleTable.h"
#include "io/xlsx/XlsxXmlText.h"
#include "model/Sheet.h"

// The conditional-formatting elements of a worksheet. Rules on the same range
// share one element; ranges follow the order in which their first rule was
// added, and each rule's priority is its place in the sheet's list, so the
// order of the rules survives. A rule's look is the differential format its
// "dxfId" names in the styles part. Rules whose payload cannot be written
// (a number that is not finite, a colour that is not a valid six-digit text)
// are left out. Bounds given as formulas are written as formulas (sheets
// renamed for the format as `names` says), and a rule kept as a file wrote
// it is written back so.
namespace XlsxConditionalFormats {

void append(XlsxXmlText& x, const Sheet& sheet, const XlsxStyleTable& styles,
            const XlsxSheetNames& names);

// One "cfRule" element; false (and nothing written) when the rule cannot be.
bool appendRule(XlsxXmlText& x, const ConditionalFormatRule& rule, int priority, int dxfId,
                const XlsxSheetNames& names);

} // namespace XlsxConditionalFormats
