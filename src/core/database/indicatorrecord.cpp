// SPDX-License-Identifier: MIT
#include "database/indicatorrecord.h"

#include <QtEndian>
#include <cmath>
#include <cstring>

// Reads and writes the fields of a record directly in its 192-byte image. Numbers of more than one
// byte go through the little-endian helpers, so the image is the same on any host. Setters touch
// only their own bytes, and whatever they do not overwrite stays in the record and reaches the
// file.
bool isWallThickness(double mm) {
    return std::isfinite(mm) && mm >= MinWallThickness;
}

IndicatorRecord IndicatorRecord::fromBytes(const uint8_t* data) {
    IndicatorRecord r;
    // `data` must point to at least Size readable bytes; nothing here can check that.
    std::memcpy(r.bytes_.data(), data, Size);
    return r;
}

uint32_t IndicatorRecord::id() const {
    return qFromLittleEndian<quint32>(bytes_.data() + OffId);
}
void IndicatorRecord::setId(uint32_t v) {
    qToLittleEndian<quint32>(v, bytes_.data() + OffId);
}

uint16_t IndicatorRecord::elementThickness() const {
    return qFromLittleEndian<quint16>(bytes_.data() + OffElementThickness);
}
void IndicatorRecord::setElementThickness(uint16_t v) {
    qToLittleEndian<quint16>(v, bytes_.data() + OffElementThickness);
}

RecordDate IndicatorRecord::dates(int k) const {
    if (k < 0 || k >= DateCount) return {};
    // For the last date, k = 16, the offset is 13 + 48 = 61, so it fills bytes 61 to 63 and ends
    // right before the note at 64.
    return dateAt(OffDates + 3 * k);
}
void IndicatorRecord::setDates(int k, RecordDate d) {
    if (k < 0 || k >= DateCount) return;
    setDateAt(OffDates + 3 * k, d);
}

void IndicatorRecord::setNoteLength(int len) {
    // Changes the length byte alone; the text bytes behind it stay.
    bytes_[OffNote] = static_cast<uint8_t>(qBound(0, len, NoteCapacity));
}

QString IndicatorRecord::note() const {
    // A damaged file can hold a length of up to 255. The text ends at 64 + 1 + 103 = 168, where
    // the wall thickness begins, so a longer read would run into other fields.
    const int len = qMin<int>(bytes_[OffNote], NoteCapacity);
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes_.data() + OffNote + 1), len);
}

QByteArray IndicatorRecord::utf8Prefix(const QString& text, int maxBytes) {
    QByteArray out;
    for (int i = 0; i < text.size();) {
        // Keep surrogate pairs together.
        const int n = (text.at(i).isHighSurrogate() && i + 1 < text.size()) ? 2 : 1;
        const QByteArray ch = text.mid(i, n).toUtf8();
        // Stops at the first character that does not fit. With 103 bytes and two-byte Cyrillic
        // letters, 51 letters make 102 bytes and the next would make 104, so the result is 102
        // bytes long.
        if (out.size() + ch.size() > maxBytes) break;
        out += ch;
        i += n;
    }
    return out;
}

void IndicatorRecord::setNote(const QString& text) {
    const QByteArray u = utf8Prefix(text, NoteCapacity);
    bytes_[OffNote] = static_cast<uint8_t>(u.size());
    std::memcpy(bytes_.data() + OffNote + 1, u.constData(), static_cast<size_t>(u.size()));
}

double IndicatorRecord::wallThickness() const {
    const quint64 raw = qFromLittleEndian<quint64>(bytes_.data() + OffWallThickness);
    double d;
    // Copies the bit pattern, so a NaN or an odd value from a file survives unchanged;
    // hasWallThickness() judges it.
    std::memcpy(&d, &raw, sizeof d);
    return d;
}
bool IndicatorRecord::hasWallThickness() const {
    return isWallThickness(wallThickness());
}
void IndicatorRecord::setWallThickness(double mm) {
    quint64 raw;
    std::memcpy(&raw, &mm, sizeof raw);
    qToLittleEndian<quint64>(raw, bytes_.data() + OffWallThickness);
}

int32_t IndicatorRecord::sourceSerialNo() const {
    return qFromLittleEndian<qint32>(bytes_.data() + OffSourceSerialNo);
}
void IndicatorRecord::setSourceSerialNo(int32_t v) {
    qToLittleEndian<qint32>(v, bytes_.data() + OffSourceSerialNo);
}
uint16_t IndicatorRecord::firstElementThickness() const {
    return qFromLittleEndian<quint16>(bytes_.data() + OffFirstElementThickness);
}
void IndicatorRecord::setFirstElementThickness(uint16_t v) {
    qToLittleEndian<quint16>(v, bytes_.data() + OffFirstElementThickness);
}
uint16_t IndicatorRecord::thicknessStep() const {
    return qFromLittleEndian<quint16>(bytes_.data() + OffThicknessStep);
}
void IndicatorRecord::setThicknessStep(uint16_t v) {
    qToLittleEndian<quint16>(v, bytes_.data() + OffThicknessStep);
}

// Does not touch the fields from OffSourceSerialNo on, nor the old note text, of which only the
// length is reset. A cleared record therefore need not equal a new one byte for byte.
void IndicatorRecord::clear() {
    setId(0);
    setMadeYear(0);
    setMadeMonth(0);
    setMadeDay(0);
    setElementCount(0);
    setElementThickness(0);
    setInitDate({});
    for (int k = 0; k < DateCount; ++k)
        setDates(k, {});
    setNoteLength(0);
    setWallThickness(0.0);
}
