// SPDX-License-Identifier: MIT
#include "session/analyzerconnection.h"

#include "errors/errorcodes.h"
#include "link/portname.h"
#include "operator.h"
#include "state/settings.h"

#include <QDateTime>
#include <QDir>

// Builds the serial side of the program: ports are gathered behind one router, the driver works on
// the router and the exchange on the driver. The constructor first collects the named ports and
// the optional demo analyzer, then creates driver and exchange, then connects their signals to the
// operator, and passes on the remaining options last. Problems met on the way do not stop
// construction; they are kept as texts for problems(). The signal handlers hold references to the
// operator and the error state, so both must outlive the exchange.
void attachOperator(Exchange& ex, Operator& op) {
    SerialDriver& driver = ex.driver();
    ErrorState& errors = driver.errors();
    QObject::connect(&ex, &Exchange::progressChanged, &ex,
                     [&op](int position, int maximum) { op.progress(position, maximum); });
    QObject::connect(&ex, &Exchange::serialNumberFailed, &ex,
                     [&errors, &op] { errors.showLastError(op); });
    QObject::connect(&driver, &SerialDriver::sendNotFinished, &ex,
                     [&errors, &op] { errors.showLastErrorBox(op, 0); });
    QObject::connect(&driver, &SerialDriver::closeFailed, &ex,
                     [&op](const QString& message) { op.standardBox(message, 0); });
}

// A clock given in the options replaces the real one for the driver, the demo emulator and its
// link alike, so all three run on the same time.
AnalyzerConnection::AnalyzerConnection(ErrorState& errors, Operator& op, const Options& options)
    : clock_(options.clock ? *options.clock : realClock_) {
    for (const QString& p : options.ports) {
        // An empty result means the name is usable. A rejected name costs only that port: the loop
        // goes on, and the reason is kept as a warning.
        const QString problem = portNameProblem(p);
        if (!problem.isEmpty()) {
            warnings_ << QStringLiteral("Порт не добавлен: ") + problem + QLatin1Char('.');
            continue;
        }
        // "sim/port" means the same file to the program as to the shell
        // that started it.
        systemPorts_.addExtraPort(resolvePortPath(p, QDir::currentPath()));
    }
    if (options.namedPortsOnly) systemPorts_.replaceSystemPorts({});
    router_.setSystemLink(&systemPorts_);
    if (options.demo) {
        // Listed after the system's ports; it answers at the line rate like a
        // real analyzer behind an adapter.
        demo_ = std::make_unique<AnalyzerEmulator>();
        demo_->seed(DemoSeed);
        // Its clock runs on the program's clock and reads the computer's time.
        demo_->setClock(&clock_);
        demo_->setClockDateTime(QDateTime::currentDateTime());
        // A blank indicator waits on its cable for programming.
        demo_->indicator().setConnected(true);
        // The link's callback holds this plain pointer while demo_ keeps ownership, so the
        // emulator must stay alive as long as the link can deliver bytes.
        AnalyzerEmulator* emu = demo_.get();
        demoLink_ = std::make_unique<EmulatedLink>(
            QString::fromLatin1(DemoPortName), clock_,
            [emu](const QByteArray& bytes) { return emu->feed(bytes); });
        demoLink_->setRealTime(true);
        router_.addLink(demoLink_.get());
    }
    driver_ = std::make_unique<SerialDriver>(router_, clock_, errors);
    exchange_ = std::make_unique<Exchange>(*driver_);
    // Connected before the port list is refreshed, so that messages raised from there on reach the
    // operator.
    attachOperator(*exchange_, op);
    if (options.listPortsNow) driver_->refreshPortList();
    if (!options.serialLog.isEmpty()) {
        QString why;
        if (!exchange_->setTrafficLog(options.serialLog, &why))
            logProblem_ = QStringLiteral("Журнал обмена %1 не открыт: %2. Обмен идёт без журнала.")
                              .arg(QDir::toNativeSeparators(options.serialLog), why);
        // Said once: the log is closed after its first failed line.
        QObject::connect(
            exchange_.get(), &Exchange::trafficLogFailed, exchange_.get(),
            [this, name = options.serialLog](const QString& why) {
                // Looked up when the signal arrives, not when it is connected, so the handler may
                // be set after construction. Until then a failure is dropped here.
                if (!showLaterProblem_) return;
                showLaterProblem_(
                    QStringLiteral("Журнал обмена %1 не записан: %2. Дальше обмен идёт без "
                                   "журнала.")
                        .arg(QDir::toNativeSeparators(name), why));
            });
    }
    // With named ports only, the remembered port is withheld, as it may not be one of those named.
    exchange_->setLastPort(options.namedPortsOnly ? QString() : options.lastPort);
    exchange_->setSearchWindowPauses(options.searchWindow);
    exchange_->setPortTestsFirst(options.testPortsFirst);
    exchange_->setOldProtocol(options.oldProtocol);
}

AnalyzerConnection::Options AnalyzerConnection::optionsFor(const QStringList& ports, bool demo,
                                                           const QString& serialLog,
                                                           const Settings& settings) {
    Options o;
    o.ports = ports;
    o.demo = demo;
    o.serialLog = serialLog;
    o.lastPort = lastPortFromSettings(settings);
    o.oldProtocol = settings.oldProtocol;
    return o;
}

QStringList AnalyzerConnection::problems() const {
    // The log problem comes before the port warnings, although the ports are checked first.
    QStringList lines;
    if (!logProblem_.isEmpty()) lines << logProblem_;
    return lines + warnings_;
}

AnalyzerConnection::~AnalyzerConnection() {
    // Runs before any member is destroyed: work in progress is cancelled, then the driver closes
    // its port while the router beneath it still exists, and the router closes last.
    driver_->cancel();
    driver_->closePort();
    router_.close();
}
