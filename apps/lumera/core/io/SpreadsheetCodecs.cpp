#include "DocumentIO.h"
#include "ODSReader.h"
#include "ODSWriter.h"
#include "XLSXWriter.h"

// The package readers and writers the application uses. Each format's code
// registers here as it lands; until then the format fails to open or save.
const SpreadsheetCodecs& SpreadsheetCodecs::builtin() {
    static const SpreadsheetCodecs codecs{
        [](const QByteArray&) -> Result<LumeraDocument> { return FileError::corrupt(); },
        [](const QByteArray& bytes) { return ODSReader(bytes).parse(); },
        &XLSXWriter::write,
        [](const QList<Sheet>& sheets) { return ODSWriter::write(sheets); },
    };
    return codecs;
}
