// SPDX-License-Identifier: MIT
#include "state/accesscode.h"

#include "state/settings.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRandomGenerator>

namespace accesscode {

namespace {

// Turns an access code into a salted SHA-256 record and checks entered codes against one. A change
// stores what hashRecord builds from a fresh salt; matches takes that salt back out of the record,
// hashes the entry with it and compares the results. An empty record means the built-in code of
// that kind applies.
constexpr int SaltSize = 16;
constexpr int HashSize = 32; // SHA-256

// Salt first, then the code's UTF-8 bytes: with another order or encoding, records already stored
// would stop matching.
QByteArray hashOf(const QByteArray& salt, const QString& code) {
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(salt);
    hash.addData(code.toUtf8());
    return hash.result();
}

bool isHex(const QString& text, int bytes) {
    // Two digits per byte: 32 characters for the salt, 64 for the hash. Upper-case digits are
    // refused, as toHex writes lower case.
    if (text.size() != bytes * 2) return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !letter) return false;
    }
    return true;
}

// Equal length inputs compared without stopping at the first difference.
bool sameBytes(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

QString defaultCode(Kind kind) {
    switch (kind) {
    case Kind::Programming:
        return QStringLiteral("8420716");
    case Kind::Extended:
        return QStringLiteral("52863048420716");
    case Kind::Service:
        break;
    }
    return QStringLiteral("5286304");
}

QString hashRecord(const QString& code) {
    QByteArray salt(SaltSize, '\0');
    QRandomGenerator* random = QRandomGenerator::system();
    for (int i = 0; i < SaltSize; ++i)
        salt[i] = char(random->bounded(256));
    return QString::fromLatin1(salt.toHex()) + QLatin1Char(':') +
           QString::fromLatin1(hashOf(salt, code).toHex());
}

bool recordValid(const QString& record) {
    const int colon = record.indexOf(QLatin1Char(':'));
    // A valid record has 32 + 1 + 64 = 97 characters. A second colon falls into the hash part and
    // fails isHex.
    return colon >= 0 && isHex(record.left(colon), SaltSize) &&
           isHex(record.mid(colon + 1), HashSize);
}

bool matches(const QString& entered, const QString& record, Kind kind) {
    if (record.isEmpty()) return entered == defaultCode(kind);
    // A damaged record opens nothing; the settings reader never keeps one.
    if (!recordValid(record)) return false;
    const int colon = record.indexOf(QLatin1Char(':'));
    // fromHex skips characters that are not hex, so the check above is what guarantees 16 and 32
    // bytes here.
    const QByteArray salt = QByteArray::fromHex(record.left(colon).toLatin1());
    const QByteArray stored = QByteArray::fromHex(record.mid(colon + 1).toLatin1());
    return sameBytes(hashOf(salt, entered), stored);
}

QString& storedRecord(Settings& settings, Kind kind) {
    switch (kind) {
    case Kind::Programming:
        return settings.programmingCodeHash;
    case Kind::Extended:
        return settings.extendedCodeHash;
    case Kind::Service:
        break;
    }
    return settings.accessCodeHash;
}

const QString& storedRecord(const Settings& settings, Kind kind) {
    // The cast only reuses the switch above, which writes nothing.
    return storedRecord(const_cast<Settings&>(settings), kind);
}

void change(Settings& settings, Kind kind, const QString& code) {
    // Changes the settings in memory only; saveSettings writes them to the file.
    storedRecord(settings, kind) = hashRecord(code);
}

} // namespace accesscode
