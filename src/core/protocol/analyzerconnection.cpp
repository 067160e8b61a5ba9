#include "protocol/analyzerconnection.h"

#include "link/portname.h"

#include <QDir>

AnalyzerConnection::AnalyzerConnection(ErrorState& errors, Operator& op, const Options& options) {
    for (const QString& p : options.ports) {
        const QString problem = portNameProblem(p);
        if (!problem.isEmpty()) {
            warnings_ << QStringLiteral("Порт не добавлен: ") + problem + QLatin1Char('.');
            continue;
        }
        // "sim/port" means the same file to the program as to the shell
        // that started it.
        systemPorts_.addExtraPort(resolvePortPath(p, QDir::currentPath()));
    }
    router_.setSystemLink(&systemPorts_);
    if (options.demo) {
        // Listed after the system's ports; it answers at the line rate like a
        // real analyzer behind an adapter.
        demo_ = std::make_unique<AnalyzerEmulator>();
        demo_->seed(DemoSeed);
        AnalyzerEmulator* emu = demo_.get();
        demoLink_ = std::make_unique<EmulatedLink>(
            QString::fromLatin1(DemoPortName), clock_,
            [emu](const QByteArray& bytes) { return emu->feed(bytes); });
        demoLink_->setRealTime(true);
        router_.addLink(demoLink_.get());
    }
    driver_ = std::make_unique<SerialDriver>(router_, clock_, errors, op);
    exchange_ = std::make_unique<Exchange>(*driver_);
    driver_->RefreshPortList();
    if (!options.serialLog.isEmpty()) exchange_->setTrafficLog(options.serialLog, &logError_);
}

AnalyzerConnection::~AnalyzerConnection() {
    driver_->cancel();
    driver_->ClosePort();
    router_.close();
}
