// SPDX-License-Identifier: MIT
#include "fakeanalyzer_helper.h"

// Plays the analyzer's side of the line: feed splits incoming bytes into 4-byte requests and
// answers from the identification text, the replies table or a fixed fallback. The identification
// is 26 bytes of text plus a tail, cut or space-padded to 32.
QByteArray FakeAnalyzer::identificationPadded(const QByteArray& tail) {
    QByteArray id = QByteArray("CORRODAT FOR MVR V16.10.01") + tail;
    id = id.left(32);
    while (id.size() < 32)
        id.append(' ');
    return id;
}

FakeAnalyzer::FakeAnalyzer() {
    identification = identificationPadded(QByteArray(6, ' '));
    replies[Command::SerialNumber] = [this](const QByteArray&) {
        // The number goes into the last three bytes, high byte first: 512 gives 00 00 02 00.
        QByteArray r(4, '\0');
        r[1] = char(serialNumber >> 16);
        r[2] = char(serialNumber >> 8);
        r[3] = char(serialNumber);
        return r;
    };
    replies[Command::Version] = [](const QByteArray&) { return QByteArray::fromHex("00180a01"); };
}

QByteArray FakeAnalyzer::feed(const QByteArray& fromPc) {
    pending_ += fromPc;
    QByteArray out;
    // An incomplete request waits in pending_ for the next call: 3 bytes, then 5, make two
    // requests.
    while (pending_.size() >= 4) {
        const QByteArray request = pending_.left(4);
        pending_.remove(0, 4);
        requests << request;
        if (silent) continue;
        QByteArray reply;
        const Command command = Command(quint8(request[0]));
        if (command == Command::Identification && request == QByteArray::fromHex("ff0000ff"))
            reply = identification;
        else if (replies.count(command))
            reply = replies[command](request);
        else
            reply = QByteArray::fromHex("00dedede");
        if (cutAfter >= 0) reply = reply.left(cutAfter);
        out += reply;
    }
    return out;
}
