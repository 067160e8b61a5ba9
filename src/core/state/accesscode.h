#pragma once
// The access code that unlocks the calibration and factory commands. The
// built-in code holds until someone changes it; a changed code is kept in
// the settings file only as a salted SHA-256 hash ("salt:hash", hex), so
// neither the file nor anything the program writes or logs holds the code.

#include <QString>

struct Settings;

namespace accesscode {

// The code that opens the service commands while no other has been set.
inline QString defaultCode() {
    return QStringLiteral("5286304");
}

// A fresh random salt and the hash of salt and code, as stored in the file.
QString hashRecord(const QString& code);
// Whether `record` has the stored form: 16 salt bytes and 32 hash bytes in
// hex, separated by a colon.
bool recordValid(const QString& record);
// Whether `entered` is the code: the stored hash when there is one, else the
// built-in code. Compared exactly, without trimming.
bool matches(const QString& entered, const QString& record);

// Replaces the code: only its hash goes into the settings.
void change(Settings& settings, const QString& code);

} // namespace accesscode
