/*
 * Builds the chain from system ports through router and driver to the exchange, each part holding
 * the one before.
 */
#include "serial/analyzerconnection.h"

AnalyzerConnection::AnalyzerConnection(ErrorState& errors, Operator& op, const Options& options) {
    for (const QString& p : options.ports)
        systemPorts_.addExtraPort(p);
    router_.addLink(&systemPorts_);
    driver_ = std::make_unique<SerialDriver>(router_, clock_, errors, op);
    exchange_ = std::make_unique<Exchange>(*driver_);
    // Runs after the extra ports are added, so the list can include them.
    driver_->RefreshPortList();
    if (!options.serialLog.isEmpty())
        exchange_->setTrafficLog(options.serialLog, &logError_);
}

AnalyzerConnection::~AnalyzerConnection() {
    // Stops the running operation before its port is closed.
    driver_->cancel();
    driver_->ClosePort();
    router_.close();
}
