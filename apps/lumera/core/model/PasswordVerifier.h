#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>

// A protection password is never kept in the clear: a sheet or workbook holds
// this verifier, in the form spreadsheet files carry it, so protection made
// here asks for its password in other programs and theirs asks for it here.
//
// Made here: SHA-512 over a random 16-byte salt and the password in UTF-16LE,
// then 100,000 rounds of hashing the hash with the round's 32-bit
// little-endian number. Read from files as well: the same form with another
// hash or none of the salt and rounds (the ODS SHA-1 key), the SHA-256 digest
// of the UTF-8 password (the ODS SHA-256 key) and the old 16-bit XLSX hash.
class PasswordVerifier {
public:
    enum class Kind {
        Iterated,   // salt, password in UTF-16LE, rounds
        Utf8Digest, // one digest of the password in UTF-8
        Legacy,     // the old 16-bit XLSX hash
    };

    // Passwords are cut to this many UTF-16 units (after normalising).
    static constexpr int kMaxLength = 255;
    static constexpr quint32 kSpinCount = 100000;
    // Rounds beyond this are refused when read: verifying would hang.
    static constexpr qint64 kMaxSpinCount = 10000000;

    // A new verifier of `password` with a fresh salt from the system generator.
    static PasswordVerifier make(const QString& password, quint32 spinCount = kSpinCount);
    // From a file's fields ("SHA-512", base64 hash and salt, rounds); none
    // when they cannot verify anything: an unknown hash, a hash of the wrong
    // size, damaged base64 or too many rounds.
    static std::optional<PasswordVerifier> iterated(QStringView algorithm, QStringView hashBase64,
                                                    QStringView saltBase64, qint64 spinCount);
    static std::optional<PasswordVerifier> utf8Digest(QStringView algorithm, QStringView hashBase64);
    // The old hash, four hexadecimal digits.
    static std::optional<PasswordVerifier> legacy(QStringView hex);

    // The password as verifiers see it: canonically composed (NFC) and cut to
    // kMaxLength without splitting a character.
    static QString normalized(QStringView password);

    // True when `password` matches. The normalised form is tried first, then
    // the text as typed (for files made by programs that do not normalise).
    // Hashes are compared in constant time; the copies made are wiped.
    bool verify(const QString& password) const;

    Kind kind() const { return m_kind; }
    // The file's name of the hash: "SHA-512", "SHA-256", "SHA-1", ...
    QString algorithm() const { return m_algorithm; }
    QByteArray hash() const { return m_hash; }
    QByteArray salt() const { return m_salt; }
    quint32 spinCount() const { return m_spinCount; }
    QString hashBase64() const { return QString::fromLatin1(m_hash.toBase64()); }
    QString saltBase64() const { return QString::fromLatin1(m_salt.toBase64()); }
    // The old hash as four upper-case hexadecimal digits (Legacy only).
    QString legacyHex() const;

    bool operator==(const PasswordVerifier&) const = default;

private:
    PasswordVerifier() = default;
    QByteArray compute(QStringView password) const;

    Kind m_kind = Kind::Iterated;
    QString m_algorithm;
    QByteArray m_hash;
    QByteArray m_salt;
    quint32 m_spinCount = 0;
};
