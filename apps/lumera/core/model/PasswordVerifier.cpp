/*
 * Builds password verifiers and checks typed passwords against them. One factory makes a fresh
 * verifier and the others read one from a file's fields; the kind they set decides how compute()
 * turns a password into bytes comparable with m_hash. make() and verify() both pass the text
 * through normalized() before compute(), so a password set here and one typed later take the same
 * path. Where a file supplies a digest, its size must fit the named algorithm before a verifier is
 * returned.
 */
#include "model/PasswordVerifier.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

namespace {

// Must stay a multiple of 4: make() fills the salt as 32-bit words.
constexpr int kSaltBytes = 16;

std::optional<QCryptographicHash::Algorithm> hashNamed(QStringView name) {
    if (name.compare(u"SHA-512", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha512;
    if (name.compare(u"SHA-384", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha384;
    if (name.compare(u"SHA-256", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha256;
    if (name.compare(u"SHA-1", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Sha1;
    if (name.compare(u"MD5", Qt::CaseInsensitive) == 0)
        return QCryptographicHash::Md5;
    return std::nullopt;
}

// Strict base64: anything else is a damaged field, not an empty one.
std::optional<QByteArray> base64(QStringView text) {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return decoded.decoded;
}

// Writes the low byte first by hand, so the hash input is the same on a big-endian machine: "A"
// (0x0041) gives 41 00.
QByteArray utf16le(QStringView text) {
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        out[2 * i] = char(unit & 0xFF);
        out[2 * i + 1] = char(unit >> 8);
    }
    return out;
}

// Meant for a buffer nobody else shares: fill() detaches a shared one first and would leave the
// other copy as it was.
void wipe(QByteArray& bytes) {
    bytes.fill('\0');
}

void wipe(QString& text) {
    text.fill(QChar(0));
}

// Differences are gathered with OR and judged after the loop, so the time taken does not tell
// where the first mismatch lies. Only unequal lengths return early.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// The old hash: each character rotated left within 15 bits by its place.
quint16 legacyHash(QStringView password) {
    quint16 hash = 0;
    for (qsizetype i = 0; i < password.size(); ++i) {
        quint16 v = password[i].unicode() & 0x7FFF;
        // The character at index i turns i % 15 + 1 places, so index 14 makes a full turn and
        // index 15 starts over at one. For "a" alone: 0x61 turns to 0xC2, the length makes it
        // 0xC3, and the constant gives 0xCE88.
        for (qsizetype k = 0; k <= i % 15; ++k)
            v = quint16(((v << 1) & 0x7FFF) | (v >> 14));
        hash ^= v;
    }
    hash ^= quint16(password.size());
    hash ^= 0xCE4B;
    return hash;
}

} // namespace

QString PasswordVerifier::normalized(QStringView password) {
    // Composing never lengthens a text by more than this; the cut before it
    // keeps a pasted megabyte from being normalised whole.
    QString text = password.left(qsizetype(kMaxLength) * 4).toString().normalized(QString::NormalizationForm_C);
    if (text.size() > kMaxLength) {
        qsizetype end = kMaxLength;
        // If the last unit kept is the first half of a surrogate pair, its partner lies past the
        // cut; dropping it leaves 254 units instead of half a character.
        if (text[end - 1].isHighSurrogate())
            --end;
        text.truncate(end);
    }
    return text;
}

PasswordVerifier PasswordVerifier::make(const QString& password, quint32 spinCount) {
    PasswordVerifier v;
    v.m_kind = Kind::Iterated;
    v.m_algorithm = QStringLiteral("SHA-512");
    v.m_salt.resize(kSaltBytes);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(v.m_salt.data()), kSaltBytes / 4);
    v.m_spinCount = spinCount;
    QString text = normalized(password);
    // compute() reads the kind, algorithm, salt and spin count from the object, so all four are
    // set before this call.
    v.m_hash = v.compute(text);
    wipe(text);
    return v;
}

std::optional<PasswordVerifier> PasswordVerifier::iterated(QStringView algorithm, QStringView hashBase64,
                                                           QStringView saltBase64, qint64 spinCount) {
    const auto hashKind = hashNamed(algorithm);
    const auto hash = base64(hashBase64);
    const auto salt = base64(saltBase64);
    // The spin count is checked as a 64-bit number, before the narrowing to quint32 below could
    // wrap it. Zero rounds are accepted: the verifier is then the single hash of salt and
    // password.
    if (!hashKind || !hash || !salt || spinCount < 0 || spinCount > kMaxSpinCount)
        return std::nullopt;
    if (hash->size() != QCryptographicHash::hashLength(*hashKind))
        return std::nullopt;
    PasswordVerifier v;
    v.m_kind = Kind::Iterated;
    // Upper case makes verifiers read from "sha-512" and "SHA-512" compare equal, as operator==
    // compares the stored name.
    v.m_algorithm = algorithm.toString().toUpper();
    v.m_hash = *hash;
    v.m_salt = *salt;
    v.m_spinCount = quint32(spinCount);
    return v;
}

std::optional<PasswordVerifier> PasswordVerifier::utf8Digest(QStringView algorithm, QStringView hashBase64) {
    const auto hashKind = hashNamed(algorithm);
    const auto hash = base64(hashBase64);
    if (!hashKind || !hash || hash->size() != QCryptographicHash::hashLength(*hashKind))
        return std::nullopt;
    PasswordVerifier v;
    v.m_kind = Kind::Utf8Digest;
    v.m_algorithm = algorithm.toString().toUpper();
    v.m_hash = *hash;
    return v;
}

std::optional<PasswordVerifier> PasswordVerifier::legacy(QStringView hex) {
    bool ok = false;
    const uint value = hex.toUInt(&ok, 16);
    if (!ok || hex.isEmpty() || hex.size() > 4 || value > 0xFFFF)
        return std::nullopt;
    PasswordVerifier v;
    v.m_kind = Kind::Legacy;
    v.m_hash = QByteArray(2, '\0');
    // High byte first, the order compute() uses for this kind and legacyHex() prints. Shorter
    // input is padded: "4B" is stored as 00 4B and written back as "004B".
    v.m_hash[0] = char(value >> 8);
    v.m_hash[1] = char(value & 0xFF);
    return v;
}

QString PasswordVerifier::legacyHex() const {
    if (m_kind != Kind::Legacy || m_hash.size() != 2)
        return QString();
    return QString::fromLatin1(m_hash.toHex()).toUpper();
}

QByteArray PasswordVerifier::compute(QStringView password) const {
    if (m_kind == Kind::Legacy) {
        const quint16 h = legacyHash(password);
        QByteArray out(2, '\0');
        out[0] = char(h >> 8);
        out[1] = char(h & 0xFF);
        return out;
    }
    const auto algorithm = hashNamed(m_algorithm);
    if (!algorithm)
        return QByteArray();
    if (m_kind == Kind::Utf8Digest) {
        QByteArray bytes = password.toUtf8();
        QByteArray out = QCryptographicHash::hash(bytes, *algorithm);
        wipe(bytes);
        return out;
    }
    QCryptographicHash h(*algorithm);
    QByteArray bytes = utf16le(password);
    h.addData(m_salt);
    h.addData(bytes);
    wipe(bytes);
    QByteArray digest = h.result();
    char round[4];
    for (quint32 i = 0; i < m_spinCount; ++i) {
        // The round number, counted from 0, follows the previous digest as four bytes, lowest
        // first: round 258 adds 02 01 00 00.
        round[0] = char(i & 0xFF);
        round[1] = char((i >> 8) & 0xFF);
        round[2] = char((i >> 16) & 0xFF);
        round[3] = char((i >> 24) & 0xFF);
        h.reset();
        h.addData(digest);
        h.addData(QByteArrayView(round, 4));
        const QByteArrayView next = h.resultView();
        // The view points into the hasher's own buffer, so the bytes are copied out before the
        // next reset. Both sides have the algorithm's length, so the digest is overwritten in
        // place.
        std::copy(next.begin(), next.end(), digest.begin());
    }
    return digest;
}

bool PasswordVerifier::verify(const QString& password) const {
    QString composed = normalized(password);
    QByteArray actual = compute(composed);
    bool match = sameBytes(actual, m_hash);
    wipe(actual);
    // The second attempt costs a full run of rounds, so it is made only when normalising changed
    // the text. A password longer than kMaxLength is tried in its normalised, cut form alone.
    if (!match && composed != password && password.size() <= kMaxLength) {
        actual = compute(password);
        match = sameBytes(actual, m_hash);
        wipe(actual);
    }
    wipe(composed);
    return match;
}
