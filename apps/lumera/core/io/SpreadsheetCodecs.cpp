#include "io/DocumentIO.h"
#include "io/ODSReader.h"
#include "io/ODSWriter.h"
#include "io/XLSXWriter.h"
#include "io/XlsxReader.h"

// The package readers and writers the application uses. Each format's code
// registers here as it lands; until then the format fails to open or save.
const SpreadsheetCodecs& SpreadsheetCodecs::builtin() {
    static const SpreadsheetCodecs codecs{
        &XlsxReader::read,
        [](const QByteArray& bytes) { return ODSReader(bytes).parseDocument(); },
        &XLSXWriter::write,
        [](const LumeraDocument& document) { return ODSWriter::write(document); },
    };
    return codecs;
}
