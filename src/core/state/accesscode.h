// SPDX-License-Identifier: MIT
#pragma once
// The access codes: the service code that unlocks the calibration and
// factory commands, and the two codes of indicator programming (the plain
// one, and the extended one that also allows element-by-element
// programming). Each built-in code holds until someone changes it; a changed
// code is kept in the settings file only as a salted SHA-256 hash
// ("salt:hash", hex), so neither the file nor anything the program writes or
// logs holds the code.

#include <QString>

struct Settings;

namespace accesscode {

enum class Kind { Service, Programming, Extended };

// The code of each kind while no other has been set.
QString defaultCode(Kind kind);
// The service code's.
inline QString defaultCode() {
    return defaultCode(Kind::Service);
}

// A fresh random salt and the hash of salt and code, as stored in the file.
QString hashRecord(const QString& code);
// Whether `record` has the stored form: 16 salt bytes and 32 hash bytes in
// hex, separated by a colon.
bool recordValid(const QString& record);
// Whether `entered` is the code of that kind: the stored hash when there is
// one, else the built-in code. Compared exactly, without trimming.
bool matches(const QString& entered, const QString& record, Kind kind);
// The service code's.
inline bool matches(const QString& entered, const QString& record) {
    return matches(entered, record, Kind::Service);
}

// Where the settings keep the record of each kind.
QString& storedRecord(Settings& settings, Kind kind);
const QString& storedRecord(const Settings& settings, Kind kind);

// Replaces the code of that kind: only its hash goes into the settings.
void change(Settings& settings, Kind kind, const QString& code);
inline void change(Settings& settings, const QString& code) {
    change(settings, Kind::Service, code);
}

} // namespace accesscode
