// SPDX-License-Identifier: MIT
#pragma once
// The configuration of the stationary indicator-servicing device (ОРЛИМ)
// that the analyzer reaches over its RS485 adapter with command 69: the
// analyzer's configuration mode on and off, the adapter test, the device's
// software version and type, the reading of its fourteen one-byte
// parameters and the writing of its network address, exchange speed and
// exchange format.
//
// ServicingDeviceConfig keeps what the configuration window keeps between
// its buttons (the mode as last switched in this run, the last version
// read, the parameters read, the memo's lines); each button is one of its
// operations. The mode flag is the window's record only: nothing asks the
// analyzer whether it is really in configuration mode.

#include "protocol/commands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

class Exchange;
class Operator;

namespace servicingdevice {

using Parameters = std::array<uint8_t, ServicingDevice::ParameterCount>;

// Parameter numbers (the letter codes "A".."N" follow the same order).
namespace Parameter {
constexpr int Address = 0;
constexpr int SpeedHigh = 1;
constexpr int SpeedLow = 2;
constexpr int SerialFirst = 3; // 3..6, most significant first
constexpr int ReleaseYear = 7;
constexpr int ReleaseMonth = 8;
constexpr int ReleaseDay = 9;
constexpr int VersionFirst = 10; // 10..12
constexpr int Format = 13;       // 0 ASCII, 1 RTU
} // namespace Parameter

// The oldest device software that can be configured.
constexpr uint32_t OldestSupportedVersion = 111121;
constexpr int MaxAddress = 255;

// The window's fields and their first values.
QStringList speedList();  // "1200" .. "57600"
QStringList formatList(); // "ASCII", "RTU"
QString defaultAddress(); // "255"
QString defaultSpeed();   // "9600"
QString defaultFormat();  // "ASCII"

// Texts the operations show (also printed by the command-line tool).
QString modeOnText();  // "Режим конфигурирования ОРЛИМ разрешен"
QString modeOffText(); // "Режим конфигурирования ОРЛИМ отменен"
QString adapterConnectedText(); // "Адаптер подключен"
QString writeSucceededText(); // "Конфигурирование завершено успешно."

// 111120 -> "11.11.20": six digits, zero-padded, dotted after the second and
// the fourth.
QString versionText(uint32_t version);
// The name of a device type as the type request answers it; a type the
// program does not know reads "Не определено" like type 0.
QString typeName(uint8_t type);

// The values of a parameter table as the memo shows them.
int networkAddress(const Parameters& p);
int exchangeSpeed(const Parameters& p); // parameter 1 x 256 + parameter 2
uint32_t serialNumber(const Parameters& p);
QString serialNumberText(const Parameters& p);    // at least four digits
QString releaseDateText(const Parameters& p);     // "20/05/2013"
QString softwareVersionText(const Parameters& p); // "13.05.20"
QString formatText(const Parameters& p);          // "RTU" for 1, else "ASCII"
// The six lines the memo gets after a complete read, caption, two tabs,
// value.
QStringList parameterLines(const Parameters& p);

// The fields of "Записать" as typed or chosen.
struct WriteFields {
    QString address = defaultAddress();
    QString speed = defaultSpeed();
    QString format = defaultFormat();
};
// What "Записать" writes.
struct WriteValues {
    uint8_t address = 0;
    uint16_t speed = 0;
    uint8_t format = 0; // 0 for "ASCII", 1 for any other text
};
// The fields as a complete read leaves them: the device's address, speed
// and format. A speed the list does not have is left empty, so that
// "Записать" refuses it rather than write another.
WriteFields fieldsOf(const Parameters& p);
// The question before "Записать" when the fields were not read from the
// device: it names the values that will be written.
QString unreadWriteQuestion(const WriteValues& v);
// The fields checked before anything is sent: the address an integer
// 0..255, the speed one of the list's speeds. A refused field is said with
// a warning that names it; nullopt then.
std::optional<WriteValues> checkWriteFields(Operator& op, const WriteFields& fields);

class ServicingDeviceConfig {
public:
    // The mode as the last successful "Разрешить" or "Запретить" left it;
    // off at first.
    bool modeOn() const { return modeOn_; }
    // The device's software version as last accepted by the version check;
    // it chooses how parameters are named (ServicingDevice::parameterCode).
    uint32_t version() const { return version_; }
    // The device type of the last type line (0 before any).
    uint8_t deviceType() const { return deviceType_; }
    // The values read from the device, by parameter number.
    const Parameters& parameters() const { return parameters_; }
    // The memo under "Данные ОРЛИМ".
    const QStringList& memo() const { return memo_; }
    // Whether the device's address, speed and format are known here: a
    // complete "Считать", or a "Записать" whose values read back the same.
    bool fieldsKnown() const { return fieldsKnown_; }
    // The window's own progress bar.
    int progressPosition() const { return progressPosition_; }
    int progressMaximum() const { return progressMaximum_; }

    // Called whenever the mode, the memo or the progress changes, so that
    // the window shows it while the operation still runs.
    std::function<void()> changed;

    // "Разрешить": leaves indicator programming (39), refuses an analyzer
    // with the old command set, enters configuration mode (69 / 1) and says
    // so. "Запретить": the same, leaving the mode (69 / 2). True when the
    // mode was switched. When 69 / 1 went out but its answer did not come
    // (lost, or stopped by the user), the failure is said and the mode is
    // left again (69 / 2), quietly. Nothing is done while another operation
    // runs.
    bool enable(Exchange& ex, Operator& op);
    bool disable(Exchange& ex, Operator& op);
    // "Проверить": the adapter test, its outcome said either way.
    bool check(Exchange& ex, Operator& op);
    // "Считать": adapter test, version check, the device type into the
    // memo, adapter test and version check again, then parameters 0..13
    // into the table and their lines into the memo. True when all was read.
    bool read(Exchange& ex, Operator& op);
    // "Записать": the fields are checked first (nothing is sent when one is
    // refused); then adapter test, version check and type line, the four
    // parameters written (address, speed high and low, format) and read
    // back. True when every value read back is the one written. Stopped by
    // the user once a write went out, it warns that the device may be
    // written in part and names the fields written, perhaps written and not
    // written ("Устройство ОРЛИМ могло быть записано частично: ...").
    bool write(Exchange& ex, Operator& op, const WriteFields& fields);
    // "Записать" from the window: until the fields are known (fieldsKnown)
    // they may hold their first values, not the device's, and a write
    // would change its address or speed unasked. The question names the
    // values (fields that would be refused pass on to write(), which says
    // so); true to go on.
    bool confirmWrite(Operator& op, const WriteFields& fields) const;

private:
    enum class Announce { FailureOnly, Both };
    bool switchMode(Exchange& ex, Operator& op, bool on);
    bool newCommandSet(Exchange& ex, Operator& op);
    bool adapterTest(Exchange& ex, Operator& op, Announce announce);
    bool checkVersion(Exchange& ex, Operator& op);
    bool typeLine(Exchange& ex, Operator& op);
    std::optional<uint8_t> readParameter(Exchange& ex, Operator& op, int number);
    bool writeParameter(Exchange& ex, Operator& op, int number, uint8_t value);
    void setProgress(int position, int maximum);
    void notify();

    bool modeOn_ = false;
    bool fieldsKnown_ = false;
    uint32_t version_ = 0;
    uint8_t deviceType_ = 0;
    Parameters parameters_{};
    QStringList memo_;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;
};

} // namespace servicingdevice
