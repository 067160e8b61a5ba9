// SPDX-License-Identifier: MIT
#pragma once
// A small scripted analyzer for the serial tests: it answers the requests
// the exchange makes (identification, serial number, version) and can be
// told to stay silent, cut a reply short or answer with a given text.

#include "protocol/commands.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <map>

// A code no analyzer knows, and a request of it with short time-outs.
constexpr Command UnknownCommand = Command(66);
inline Request unknownCommandRequest() {
    return Request{UnknownCommand, {}, 4, 100, 200};
}

class FakeAnalyzer {
public:
    FakeAnalyzer();

    // The 32-byte identification reply (default: the analyzer's text
    // padded with spaces).
    QByteArray identification;
    quint32 serialNumber = 512;
    // Replies by command code; a command without one gets 0,222,222,222.
    std::map<Command, std::function<QByteArray(const QByteArray& request)>> replies;
    // Silent: answers nothing. cutAfter >= 0: every reply stops after that
    // many bytes.
    bool silent = false;
    int cutAfter = -1;

    QList<QByteArray> requests; // every complete request received

    // One complete reply per complete 4-byte request.
    QByteArray feed(const QByteArray& fromPc);

    static QByteArray identificationPadded(const QByteArray& tail);

private:
    QByteArray pending_;
};
