#pragma once

#include <QString>
#include <optional>

// The one rule for a sheet's name, which both file formats' programs hold: 1
// to 31 characters (UTF-16 units), none of []:*?/\ or a control character, no
// apostrophe at either end. A rename is refused by it with its message; names
// the application makes (a new sheet, a duplicate) keep within it.
namespace SheetName {

inline constexpr int kMaxLength = 31;

bool isForbidden(QChar c);
bool isValid(const QString& name);

// Why `name` cannot name a sheet, as the user reads it; none when it can.
std::optional<QString> problem(const QString& name);

// `name` cut to at most `length` UTF-16 units, never inside a surrogate pair.
QString cut(const QString& name, qsizetype length);

} // namespace SheetName
