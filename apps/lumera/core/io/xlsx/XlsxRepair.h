#pragma once

#include <QByteArray>

// Some producers write the XML declaration twice at the head of a part, which
// no XML parser accepts. The repair copy rewrites such a package in memory.
namespace XlsxRepair {

// The package with every doubled declaration (the standalone declaration, a
// line feed, the same declaration again) in its XML and relationships parts
// made single, all entries stored, in their order. The input itself when no
// part starts with a doubled declaration, or when the package cannot be read
// or rewritten (the import then reports what it finds).
QByteArray repaired(const QByteArray& package);

} // namespace XlsxRepair
