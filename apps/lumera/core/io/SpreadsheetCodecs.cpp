#include "io/DocumentIO.h"
#include "io/ods/OdsReader.h"
#include "io/ods/OdsWriter.h"
#include "io/xlsx/XlsxReader.h"
#include "io/xlsx/XlsxWriter.h"

// The package readers and writers the application uses. Each format's code
// registers here as it lands; until then the format fails to open or save.
const SpreadsheetCodecs& SpreadsheetCodecs::builtin() {
    static const SpreadsheetCodecs codecs{
        &XlsxReader::read,
        [](const QByteArray& bytes) { return OdsReader(bytes).parseDocument(); },
        &XlsxWriter::write,
        [](const LumeraDocument& document) { return OdsWriter::write(document); },
    };
    return codecs;
}
