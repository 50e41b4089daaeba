#include "DocumentIO.h"

// The package readers and writers the application uses. Each format's code
// registers here as it lands; until then the format fails to open or save.
const SpreadsheetCodecs& SpreadsheetCodecs::builtin() {
    static const SpreadsheetCodecs codecs{
        [](const QByteArray&) -> Result<LumeraDocument> { return FileError::corrupt(); },
        [](const QByteArray&) -> Result<QList<Sheet>> {
            return FileError::reader(QStringLiteral("ODS files cannot be read yet."));
        },
        nullptr,
        nullptr,
    };
    return codecs;
}
