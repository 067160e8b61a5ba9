// SPDX-License-Identifier: MIT
// Linked into every test program: the machine's own serial ports are never
// listed, opened or written by a test (on a build machine /dev/ttyS0 is often
// the console). A test's search sees only the ports it made itself: the demo
// port, the simulator's pseudo-terminal named with --port, or ports it puts
// in place of the system's list (systemPortsEnvironment).
// The programs a test starts (corrodat-cli, corrodat) inherit the setting.

#include "link/qserialportlink.h"

#include <QtGlobal>

namespace {

void hideTheMachinesPorts() {
    qputenv(QSerialPortLink::SerialPortsVariable, QByteArray());
}

} // namespace

Q_CONSTRUCTOR_FUNCTION(hideTheMachinesPorts)
