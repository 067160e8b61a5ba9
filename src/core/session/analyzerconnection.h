// SPDX-License-Identifier: MIT
#pragma once
// The program's link to the analyzer, put together once at start: the real
// clock, the system's serial ports (plus those named on the command line),
// the driver and the exchange. The main window owns one, and so does each
// run of corrodat-cli that talks to the analyzer.

#include "emulator/analyzeremulator.h"
#include "link/clock.h"
#include "link/emulatedlink.h"
#include "link/portrouter.h"
#include "link/qserialportlink.h"
#include "link/serialdriver.h"
#include "protocol/exchange.h"

#include <QStringList>
#include <functional>
#include <memory>

class ErrorState;
struct Settings;
class Operator;

// The operator shows what the exchange and its driver report as it happens:
// the progress of a reply, a block that did not leave the port, a port that
// would not close, a serial number the search could not read. Every
// exchange the program talks through is attached once, before its first
// request.
void attachOperator(Exchange& ex, Operator& op);

class AnalyzerConnection {
public:
    // Name of the port served by the built-in analyzer, and the seed of its
    // set of indicators.
    static constexpr const char* DemoPortName = "DEMO";
    static constexpr quint32 DemoSeed = 2012;

    struct Options {
        QStringList ports;        // --port PATH: ports the system does not list
        bool demo = false;        // --demo: a port "DEMO" served by the built-in analyzer
        QString serialLog;        // --serial-log FILE: traffic log
        QString lastPort;         // where the analyzer was found last: searched first
        bool oldProtocol = false; // the old command set only
        // The system's port list is read at once; a window that shows first
        // and reads it a moment later (driver().refreshPortList()) starts
        // sooner.
        bool listPortsNow = true;
        // Only the ports named here (ports, then the demo port) are
        // searched, in that order: neither the system's ports nor the last
        // port are opened.
        bool namedPortsOnly = false;
        // A search window shows the search, and the search pauses for it
        // (Exchange::setSearchWindowPauses); off where there is none.
        bool searchWindow = true;
        // The search tests each port before it tries it
        // (Exchange::setPortTestsFirst); off in the command-line tool.
        bool testPortsFirst = true;
        // The clock the exchange and the demo port run on; null: the real
        // clock. Tests give a virtual one, so that the demo analyzer's line
        // time and the prescribed pauses cost no wall time.
        Clock* clock = nullptr;
    };

    // The options of a run: the command line's ports, demo port and traffic
    // log, the last port and command set of the settings.
    static Options optionsFor(const QStringList& ports, bool demo, const QString& serialLog,
                              const Settings& settings);

    AnalyzerConnection(ErrorState& errors, Operator& op, const Options& options);
    ~AnalyzerConnection();

    Exchange& exchange() { return *exchange_; }
    SerialDriver& driver() { return *driver_; }
    Clock& clock() { return clock_; }
    // The built-in analyzer behind the demo port; null without --demo.
    AnalyzerEmulator* demoAnalyzer() { return demo_.get(); }
    // Everything the user should be told about the set-up (the traffic log
    // that did not open, refused ports), one line each.
    QStringList problems() const;
    // Where a problem of the set-up that comes up later is told (the traffic
    // log that could not be written), one line, as it happens; the exchange
    // goes on.
    void setLaterProblemHandler(std::function<void(const QString&)> show) {
        showLaterProblem_ = std::move(show);
    }

private:
    RealClock realClock_;
    Clock& clock_;
    QSerialPortLink systemPorts_;
    std::unique_ptr<AnalyzerEmulator> demo_;
    std::unique_ptr<EmulatedLink> demoLink_;
    PortRouter router_;
    std::unique_ptr<SerialDriver> driver_;
    std::unique_ptr<Exchange> exchange_;
    QString logProblem_;
    QStringList warnings_;
    std::function<void(const QString&)> showLaterProblem_;
};
