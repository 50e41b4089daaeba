/*
 * Picks the sentence a user reads for a failed open or save: the failure's own description if it
 * has one, otherwise fixed wording for its kind.
 */
#include "io/FileError.h"

QString FileError::userMessage() const {
    if (!description.isEmpty())
        return description;
    switch (kind) {
    case Kind::ReadCorruptFile:
        return QStringLiteral("The file couldn’t be opened because it isn’t in the correct format.");
    case Kind::ReadInapplicableStringEncoding:
        return QStringLiteral(
            "The file couldn’t be opened because the text encoding of its contents can’t be "
            "determined.");
    case Kind::ReadNoSuchFile:
        return QStringLiteral("The file couldn’t be opened because there is no such file.");
    case Kind::WriteUnknown:
        return QStringLiteral("The file couldn’t be saved.");
    // Has no wording of its own, so it leaves the switch for the general sentence below.
    case Kind::ReaderFailure:
        break;
    }
    return QStringLiteral("The file couldn’t be opened.");
}
