// SPDX-License-Identifier: MIT
#pragma once
// The servicing device behind the analyzer's RS485 adapter, which command 69
// reaches. Its fourteen one-byte parameters are named 0..13, or "A".."N" by a
// device whose software version is below 120411; a code it does not take is
// answered as a device error 13 (register address not allowed). Device
// errors come back as 69, 128 + function, 0, error number. The version is
// kept in parameters 10..12 (two decimal digits each), so writing them
// changes the version. Without the adapter, 7 answers 255 in byte 3, 33 a
// version of 0 and the other functions device error 21 (no answer).
//
// Configuration mode (functions 1 and 2) is the analyzer's: it is kept by
// AnalyzerEmulator, which hands the device's own functions on to answer().
#include "emulator/emulatorcommands.h"

#include <QByteArray>

#include <array>
#include <cstdint>

class ServicingDeviceEmulator {
public:
    using Parameters = std::array<uint8_t, 14>;

    void setAdapterConnected(bool on) { adapterConnected_ = on; }
    bool adapterConnected() const { return adapterConnected_; }

    // Parameters 10..12 read as one decimal number (120411 for 12, 4, 11).
    uint32_t version() const;
    // Refused (false) above 999999.
    bool setVersion(uint32_t version);
    uint8_t type() const { return type_; }
    void setType(uint8_t type) { type_ = type; }
    // The type request (36) reports device error `number` instead of the
    // type; 0: no error.
    void setError(uint8_t number) { error_ = number; }
    uint8_t error() const { return error_; }
    Parameters parameters() const { return parameters_; }
    // Parameter 0..13 (by number); others are ignored.
    void setParameter(int number, uint8_t value);

    // The reply to 69 with one of the device's functions (7, 33, 36, 3, 6) in
    // byte 1; "not recognised" for any other function.
    QByteArray answer(const EmulatorRequest& rq);

private:
    bool adapterConnected_ = true;
    uint8_t type_ = 1;
    uint8_t error_ = 0;
    // Address 1, 9600 baud, serial number 1001, made 20.05.13, version
    // 13.05.20, ASCII.
    Parameters parameters_{1, 0x25, 0x80, 0, 0, 0x03, 0xE9, 13, 5, 20, 13, 5, 20, 0};
};
