#pragma once

#include <QByteArray>
#include <QString>

// Protection passwords are never kept in the clear. A verifier text holds a
// random salt and a PBKDF2-HMAC-SHA256 key derived from the password:
//   "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>"
namespace PasswordVerifier {

inline constexpr int kIterations = 120000;

QString make(const QString& password, int iterations = kIterations);
// True when `password` matches the verifier; compares in constant time.
bool verify(const QString& password, const QString& verifier);

// PBKDF2 with HMAC-SHA256 (RFC 8018), exposed for its test vector.
QByteArray pbkdf2Sha256(const QByteArray& password, const QByteArray& salt, int iterations, int keyLength);

} // namespace PasswordVerifier
