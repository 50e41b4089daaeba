/*
 * Builds an error's message from a fixed English sentence for its kind, followed in most cases by
 * the detail exactly as stored.
 */
#include "formatkit/FormatKitError.h"

QString FormatKitError::description() const {
    switch (kind) {
    case Kind::FileNotFoundInArchive:
        return QStringLiteral("File not found in archive: ") + detail;
    case Kind::XmlParsingFailed:
        return QStringLiteral("XML parsing failed: ") + detail;
    case Kind::InvalidArchive:
        return QStringLiteral("The file is not a valid ZIP archive");
    case Kind::DamagedEntry:
        return QStringLiteral("Damaged entry in archive: ") + detail;
    case Kind::EntryTooLarge:
        return QStringLiteral("Archive entry too large to read: ") + detail;
    case Kind::WriteFailed:
        return QStringLiteral("The archive could not be written: ") + detail;
    case Kind::FileUnreadable:
        return QStringLiteral("The file could not be read: ") + detail;
    }
    // Reached only if kind holds a value outside the enumeration; leaving out a default label lets
    // compilers warn of an unhandled kind.
    return {};
}
