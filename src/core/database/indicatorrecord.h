// SPDX-License-Identifier: MIT
#pragma once
// The 192-byte indicator record: the unit of the in-memory database and of
// both database files. It is kept as its exact byte image, so a record read
// from a file and written back is identical to the byte, stale bytes included;
// fields are read and written through explicit little-endian offsets.

#include <QString>
#include <array>
#include <cstdint>

// A date in three bytes: year from 2000, month, day. Year 0 means no date.
struct RecordDate {
    uint8_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;

    bool isEmpty() const { return year == 0; }
    bool operator==(const RecordDate& o) const {
        return year == o.year && month == o.month && day == o.day;
    }
    bool operator!=(const RecordDate& o) const { return !(*this == o); }
};

// The thinnest pipe wall, in millimetres, that counts as entered.
constexpr double MinWallThickness = 0.1;
// Whether a pipe wall thickness counts as entered: a finite number of at
// least MinWallThickness. Zero (never entered), anything thinner, a negative
// entry and the NaN or infinity of a damaged file all count as none, in the
// table, the figures' charts and the export alike.
bool isWallThickness(double mm);

class IndicatorRecord {
public:
    static constexpr int Size = 192;
    static constexpr int DateCount = 17; // Dates[0..16]
    static constexpr int NoteCapacity = 103;

    // Offsets of the file layout.
    enum Offset : int {
        OffId = 0,
        OffMadeYear = 4,
        OffMadeMonth = 5,
        OffMadeDay = 6,
        OffElementCount = 7,
        OffElementThickness = 8,
        OffInitDate = 10,
        OffDates = 13,
        OffNote = 64,
        OffWallThickness = 168,
        OffSourceSerialNo = 176,
        OffFirstElementThickness = 180,
        OffThicknessStep = 182,
        OffMonolithic = 184,
    };

    using Bytes = std::array<uint8_t, Size>;

    IndicatorRecord() { bytes_.fill(0); }
    static IndicatorRecord fromBytes(const uint8_t* data);
    const Bytes& bytes() const { return bytes_; }
    Bytes& bytes() { return bytes_; }

    uint32_t id() const;
    void setId(uint32_t v);
    uint8_t madeYear() const { return bytes_[OffMadeYear]; }
    void setMadeYear(uint8_t v) { bytes_[OffMadeYear] = v; }
    uint8_t madeMonth() const { return bytes_[OffMadeMonth]; }
    void setMadeMonth(uint8_t v) { bytes_[OffMadeMonth] = v; }
    uint8_t madeDay() const { return bytes_[OffMadeDay]; }
    void setMadeDay(uint8_t v) { bytes_[OffMadeDay] = v; }
    uint8_t elementCount() const { return bytes_[OffElementCount]; }
    void setElementCount(uint8_t v) { bytes_[OffElementCount] = v; }
    uint16_t elementThickness() const;
    void setElementThickness(uint16_t v);
    RecordDate initDate() const { return dateAt(OffInitDate); }
    void setInitDate(RecordDate d) { setDateAt(OffInitDate, d); }
    // k = 0..16; out-of-range k reads as an empty date and writes nothing.
    RecordDate dates(int k) const;
    void setDates(int k, RecordDate d);

    // Note: length byte 0..103, then UTF-8 text.
    int noteLength() const { return bytes_[OffNote]; }
    void setNoteLength(int len);
    QString note() const;
    // Stores the text cut to at most 103 UTF-8 bytes at a character boundary.
    void setNote(const QString& text);

    double wallThickness() const;
    void setWallThickness(double mm);
    // isWallThickness(wallThickness()).
    bool hasWallThickness() const;
    int32_t sourceSerialNo() const;
    void setSourceSerialNo(int32_t v);
    uint16_t firstElementThickness() const;
    void setFirstElementThickness(uint16_t v);
    uint16_t thicknessStep() const;
    void setThicknessStep(uint16_t v);
    uint8_t monolithic() const { return bytes_[OffMonolithic]; }
    void setMonolithic(uint8_t v) { bytes_[OffMonolithic] = v; }

    bool isFree() const { return id() == 0; }
    bool isFilled() const { return id() != 0 && madeYear() != 0; }
    // Clears the fields a new database starts with cleared.
    void clear();

    bool operator==(const IndicatorRecord& o) const { return bytes_ == o.bytes_; }
    bool operator!=(const IndicatorRecord& o) const { return !(*this == o); }

    // Cuts a text to at most maxBytes of UTF-8 without splitting a character.
    static QByteArray utf8Prefix(const QString& text, int maxBytes);

private:
    RecordDate dateAt(int off) const { return {bytes_[off], bytes_[off + 1], bytes_[off + 2]}; }
    void setDateAt(int off, RecordDate d) {
        bytes_[off] = d.year;
        bytes_[off + 1] = d.month;
        bytes_[off + 2] = d.day;
    }
    Bytes bytes_;
};
