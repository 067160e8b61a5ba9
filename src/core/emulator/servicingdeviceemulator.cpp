// SPDX-License-Identifier: MIT
#include "emulator/servicingdeviceemulator.h"

#include "protocol/commands.h"

// The function is judged before the adapter, so an unknown one is "not recognised" even with no
// adapter on the line.
QByteArray ServicingDeviceEmulator::answer(const EmulatorRequest& rq) {
    const uint8_t code = rq[0];
    const uint8_t function = rq[1];
    // The type request (36) failing with 21 gives 69, 164, 0, 21; the status above 128 is what
    // ErrorState::deviceErrorToCode takes as an error.
    auto deviceError = [&](uint8_t number) {
        return emulatorReply(code, uint8_t(ServicingDevice::StatusErrorAbove | function), 0,
                             number);
    };
    constexpr uint8_t NoAnswer = 21;       // no answer from the RS485 device
    constexpr uint8_t AddressRefused = 13; // register address not allowed

    switch (function) {
    case ServicingFunction::AdapterTest:
        return emulatorReply(code, 0, 0, adapterConnected_ ? 0 : 255);
    case ServicingFunction::Version: {
        const uint32_t v = adapterConnected_ ? version() : 0;
        // High byte first: version 130520 is sent as 1, 253, 216.
        return emulatorReply(code, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
    }
    case ServicingFunction::Type:
    case ServicingFunction::ReadParameter:
    case ServicingFunction::WriteParameter:
        break;
    default:
        return notRecognisedReply();
    }
    if (!adapterConnected_) return deviceError(NoAnswer);
    if (function == ServicingFunction::Type) {
        // Only the type request looks at error_; parameters are still read and written while it is
        // set.
        if (error_ != 0) return deviceError(error_);
        return emulatorReply(code, 0, 0, type_);
    }

    // A parameter, named as this device's version names it.
    const bool byLetter = version() < ServicingDevice::FirstNumberedVersion;
    // Signed, so that a byte below 'A' turns negative and is refused below: 'C' gives 2, but a
    // plain 2 sent to a lettered device gives -63.
    const int number = byLetter ? int(rq[2]) - 'A' : int(rq[2]);
    if (number < 0 || number >= ServicingDevice::ParameterCount) return deviceError(AddressRefused);
    if (function == ServicingFunction::ReadParameter)
        return emulatorReply(code, 0, 0, parameters_[static_cast<size_t>(number)]);
    // A write to 10..12 counts from the next request on: 11 put into parameter 10 of version
    // 130520 makes it 110520, and parameters must then be named by letter.
    parameters_[static_cast<size_t>(number)] = rq[3];
    return emulatorReply(code, 0, 0, 0);
}

// The bytes are not held to two digits, as a write may store up to 255; the largest result,
// 2575755, still fits the three reply bytes.
uint32_t ServicingDeviceEmulator::version() const {
    return uint32_t(parameters_[10]) * 10000u + uint32_t(parameters_[11]) * 100u +
           uint32_t(parameters_[12]);
}

bool ServicingDeviceEmulator::setVersion(uint32_t version) {
    // Keeps each part within 0..99, so that version() gives back the same number: 120411 is split
    // into 12, 4 and 11.
    if (version > 999999) return false;
    parameters_[10] = uint8_t(version / 10000);
    parameters_[11] = uint8_t(version / 100 % 100);
    parameters_[12] = uint8_t(version % 100);
    return true;
}

void ServicingDeviceEmulator::setParameter(int number, uint8_t value) {
    if (number < 0 || number >= ServicingDevice::ParameterCount) return;
    parameters_[static_cast<size_t>(number)] = value;
}
