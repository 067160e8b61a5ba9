// SPDX-License-Identifier: MIT
#include "protocol/exchange.h"

#include "errors/errorcodes.h"
#include "files/fileerror.h"
#include "files/pathcheck.h"

#include <QDateTime>
#include <QFile>

#include <algorithm>

namespace {

const char* const IdentificationText = "CORRODAT FOR MVR V16.10.01";
} // namespace

// Marks one public entry into the exchange; a second entry from the event
// loop while the first one waits is refused.
class Exchange::Active {
public:
    explicit Active(Exchange& e) : e_(e), guard_(e) { e_.active_ = true; }
    ~Active() { e_.active_ = false; }

private:
    Exchange& e_;
    BusyGuard guard_;
};

Exchange::Exchange(SerialDriver& driver, QObject* parent) : QObject(parent), driver_(driver) {
    driver_.baudRate = BaudRate;
}

Exchange::~Exchange() = default;

int& Exchange::lastError() {
    return driver_.errors().lastError;
}

void Exchange::beginBusy() {
    if (busyDepth_++ == 0) emit busyChanged(true);
}

void Exchange::endBusy() {
    if (--busyDepth_ != 0) return;
    // The cancelled operation is over: the next one starts afresh.
    if (cancelled_) {
        cancelled_ = false;
        driver_.resume();
    }
    emit busyChanged(false);
}

bool Exchange::enter() {
    if (!active_) return true;
    // Commands are disabled while an exchange runs; one that still gets
    // here must not be taken for answered.
    qWarning("Exchange: a request was refused while another one was running");
    if (lastError() == 0) lastError() = ErrorCode::NotReadyToSend;
    return false;
}

bool Exchange::cancel() {
    if (!busy()) return false;
    if (!cancelled_) logLine(QStringLiteral("# cancelled by the user"));
    cancelled_ = true;
    // Ends the waits of the driver and of the reply at once.
    driver_.cancel();
    return true;
}

bool Exchange::failCancelled() {
    if (cancelled_) {
        // Whatever the interrupted step had noted, the user stopped it.
        lastError() = ErrorCode::Cancelled;
        if (replySilenceMs_ > 0)
            cutReplySilenceMs_ =
                std::max({cutReplySilenceMs_, replySilenceMs_, int(CutReplyQuietMs)});
        return false;
    }
    if (lastError() == 0) lastError() = ErrorCode::NoLink;
    dropPort(false);
    return false;
}

void Exchange::setProgress(int position, int maximum) {
    progressPosition_ = position;
    progressMaximum_ = maximum;
    emit progressChanged(position, maximum);
}

void Exchange::dropPort(bool vanished) {
    driver_.closePort();
    devicePort_.clear();
    setProgress(0, progressMaximum_);
    if (vanished) {
        setPortColour(PanelColour::Teal);
        setPortCaption(QStringLiteral(" "));
    }
}

bool Exchange::isIdentification(const uint8_t* reply) {
    int first = 0;
    int last = IdentificationLength - 1;
    while (first <= last && reply[first] == ' ')
        ++first;
    while (last >= first && reply[last] == ' ')
        --last;
    const QByteArray text(reinterpret_cast<const char*>(reply + first), last - first + 1);
    return text == IdentificationText;
}

bool Exchange::send(const Request& request) {
    requestWritten_ = false;
    if (!enter()) return false;
    Active active(*this);
    return sendImpl(request);
}

bool Exchange::identify() {
    requestWritten_ = false;
    if (!enter()) return false;
    Active active(*this);
    return identifyImpl();
}

void Exchange::findDevice() {
    if (!enter()) return;
    Active active(*this);
    const bool wasSearching = searching_;
    searching_ = true;
    findDeviceImpl();
    searching_ = wasSearching;
}

bool Exchange::sendImpl(const Request& request) {
    if (driver_.cancelled()) return failCancelled();
    // A reply never lands past the buffer, whatever a caller asks.
    const int replyLength = std::clamp(request.replyLength, 0, RxBufSize);

    if (!driver_.portOpen && !connectImpl()) {
        requestWritten_ = false;
        return false;
    }
    // What the search sent is not this request.
    requestWritten_ = false;
    if (lastError() != 0) return false;

    std::fill_n(rxBuf_.begin(), replyLength, uint8_t(0));
    return transact(request, replyLength);
}

bool Exchange::ensureConnected() {
    if (!enter()) return false;
    Active active(*this);
    if (driver_.cancelled()) return failCancelled();
    if (!driver_.portOpen && !connectImpl()) return false;
    return lastError() == 0;
}

bool Exchange::connectImpl() {
    searching_ = true;
    findDeviceImpl();
    searching_ = false;
    if (!devicePort_.isEmpty()) return true;
    // The search may already have shown its error (the serial number
    // request failed) and cleared the code; the request was not answered
    // all the same.
    if (lastError() == 0) lastError() = ErrorCode::NoAnalyzer;
    return false;
}

bool Exchange::identifyImpl() {
    if (driver_.cancelled()) return failCancelled();
    const Request request = Request::identification();
    std::fill_n(rxBuf_.begin(), request.replyLength, uint8_t(0));
    return transact(request, request.replyLength);
}

bool Exchange::transact(const Request& request, int replyLength) {
    if (cutReplySilenceMs_ > 0 && !discardCutReply()) return false;
    txBuf_ = request.bytes();
    // From here on a cancel may leave part of the reply on the line.
    replySilenceMs_ = qMax(request.silenceTimeoutMs, 1);
    const bool answered = writeRequest(request.sendTimeoutMs) &&
                          awaitReply(replyLength, request.silenceTimeoutMs) &&
                          readReply(replyLength);
    replySilenceMs_ = 0;
    return answered;
}

bool Exchange::drainCutReply() {
    if (cutReplySilenceMs_ == 0 || !driver_.portOpen) return true;
    return discardCutReply();
}

// The analyzer cannot be told to stop a reply: it is let run out, and the
// next reply then starts with its own first byte.
bool Exchange::discardCutReply() {
    SerialLink& link = driver_.link();
    Clock& clock = driver_.clock();
    const auto lost = [&] { return link.portGone() || !link.isOpen(); };
    qint64 discarded = 0;
    for (;;) {
        const quint32 waiting = driver_.inQueueCount();
        if (waiting > 0) discarded += link.read(waiting).size();
        const bool more = clock.waitUntil(clock.now() + cutReplySilenceMs_, [&] {
            return driver_.cancelled() || lost() || driver_.inQueueCount() > 0;
        });
        if (driver_.cancelled()) return failCancelled();
        // A lost port is the write's to report.
        if (!more || lost()) break;
    }
    logLine(QStringLiteral("# %1 bytes of a cancelled reply read away").arg(discarded));
    cutReplySilenceMs_ = 0;
    return true;
}

bool Exchange::writeRequest(int sendTimeoutMs) {
    SerialLink& link = driver_.link();
    if (!driver_.waitFor(qMax(sendTimeoutMs, 0), [this] { return driver_.outQueueCount() == 0; })) {
        if (driver_.cancelled()) return failCancelled();
        lastError() = ErrorCode::NotReadyToSend;
        return false;
    }
    lastError() = 0;
    // From here on the analyzer may get the request, whatever the write says.
    requestWritten_ = true;
    logPort(link.openPortName());
    logBytes('>', QByteArray(reinterpret_cast<const char*>(txBuf_.data()), int(txBuf_.size())));
    const auto written = driver_.writePort(txBuf_.data(), int(txBuf_.size()));
    if (driver_.cancelled()) return failCancelled();
    if (written == SerialDriver::WriteResult::PortGone) {
        lastError() = ErrorCode::NotReadyToSend;
        logLine(QStringLiteral("! port lost while writing, error 2"));
        dropPort(true);
        return false;
    }
    return lastError() == 0;
}

// The silence time-out restarts whenever bytes arrived in the last window,
// so a long reply has no overall limit.
bool Exchange::awaitReply(int replyLength, int silenceTimeoutMs) {
    SerialLink& link = driver_.link();
    Clock& clock = driver_.clock();
    const qint64 silence = qMax(silenceTimeoutMs, 1);
    quint32 windowStart = driver_.inQueueCount();
    qint64 windowEnd = clock.now() + silence;
    quint32 seen = windowStart;
    const auto lost = [&] { return link.portGone() || !link.isOpen(); };
    while (driver_.inQueueCount() < quint32(replyLength)) {
        clock.waitUntil(windowEnd, [&] {
            return driver_.cancelled() || lost() || driver_.inQueueCount() != seen;
        });
        if (driver_.cancelled()) return failCancelled();
        if (lost()) {
            lastError() = ErrorCode::NoLink;
            logLine(QStringLiteral("! port lost while reading, error 6"));
            dropPort(link.portGone() || !driver_.portOpen);
            return false;
        }
        seen = driver_.inQueueCount();
        if (seen < quint32(replyLength) && clock.now() >= windowEnd) {
            if (seen == windowStart) {
                lastError() = ErrorCode::NoLink;
                if (log_) {
                    const QByteArray partial = link.read(seen);
                    logBytes(
                        '!', partial,
                        QStringLiteral("error 6 after %1 of %2 bytes").arg(seen).arg(replyLength));
                }
                dropPort(false);
                return false;
            }
            windowStart = seen;
            windowEnd = clock.now() + silence;
        }
        showReplyProgress(seen);
    }
    return true;
}

void Exchange::showReplyProgress(quint32 received) {
    switch (progressMode_) {
    case 1:
    case 2:
        setProgress(int(qMin<quint32>(received, INT32_MAX)), progressMaximum_);
        break;
    case 3:
        setProgress(progressPosition_ + 1, progressMaximum_);
        break;
    default:
        break;
    }
}

bool Exchange::readReply(int replyLength) {
    if (driver_.cancelled()) return failCancelled();
    const auto read = driver_.readPort(rxBuf_.data(), replyLength);
    if (read == SerialDriver::ReadResult::PortGone) {
        lastError() = ErrorCode::NoLink;
        dropPort(true);
        return false;
    }
    if (read != SerialDriver::ReadResult::Read) return false;
    logBytes('<', QByteArray(reinterpret_cast<const char*>(rxBuf_.data()), replyLength));
    return lastError() == 0;
}

void Exchange::noteTrial(const QString& port, PortOutcome outcome) {
    PortTrial trial{port, outcome, QString()};
    if (outcome == PortOutcome::Denied) trial.group = accessGroup(port);
    for (PortTrial& t : tried_) {
        if (t.port == port) {
            t = trial;
            return;
        }
    }
    tried_ << trial;
}

void Exchange::testPortForSearch(const QString& name) {
    if (portTestsFirst_) {
        driver_.testPort(name);
        return;
    }
    // Opened for the try that follows, configured and settled as the try
    // would open it. Like the test it leaves the last error as it was.
    const int kept = lastError();
    const QString tried = driver_.portName;
    driver_.portName = name;
    driver_.ensurePortOpen();
    driver_.portName = tried;
    // Opened, even where its line could not be set afterwards: the try
    // opens it again and says why it failed, as after a test.
    const OpenFailure failure = driver_.link().openFailure();
    driver_.portTestFailure = failure;
    driver_.portTestResult = failure == OpenFailure::None       ? 1
                             : failure == OpenFailure::NotFound ? 2
                                                                : 0;
    lastError() = kept;
}

bool Exchange::tryPort(const QString& port) {
    if (!driver_.ensurePortOpen()) {
        // Refused after its test said it was free (the failure says why), or
        // opened but its line could not be set (no failure: not opened).
        noteTrial(port, outcomeOfOpen(driver_.link().openFailure()));
        return false;
    }
    if (identifyImpl() && identified()) return true;
    if (!driver_.cancelled())
        noteTrial(port, lastError() == 0 ? PortOutcome::Stranger : PortOutcome::NoReply);
    return false;
}

void Exchange::findDeviceImpl() {
    setPortCaption(QStringLiteral(" "));
    driver_.refreshPortList();
    if (!devicePort_.isEmpty()) return;
    tried_.clear();
    driver_.errors().setDetail(ErrorCode::NoAnalyzer, QString());

    // The last port first, without showing the search window.
    if (!lastPort_.isEmpty() && !driver_.cancelled()) {
        setSearchText(QStringLiteral("Открываем порт ..."), PanelColour::Blue);
        driver_.portName = lastPort_;
        testPortForSearch(lastPort_);
        if (driver_.portTestResult != 2) logPort(lastPort_);
        if (driver_.portTestResult == 1) {
            if (tryPort(lastPort_)) {
                devicePort_ = lastPort_;
                setPortCaption(devicePort_);
                return;
            }
            if (driver_.portOpen) driver_.closePort();
        } else {
            noteTrial(lastPort_, outcomeOfOpen(driver_.portTestFailure));
        }
    }

    // Every listed port, with the search window shown.
    setSearchText(QStringLiteral("Поиск порта ..."), PanelColour::Red);
    showSearch();
    if (searchWindowPauses_) driver_.pause(SearchShowPauseMs);
    devicePort_.clear();
    const QStringList ports = driver_.knownPorts;
    for (const QString& name : ports) {
        if (name.isEmpty() || driver_.cancelled()) break;
        testPortForSearch(name);
        if (driver_.portTestResult != 2) logPort(name);
        if (driver_.portTestResult != 1) {
            noteTrial(name, outcomeOfOpen(driver_.portTestFailure));
            continue;
        }
        setSearchText(QStringLiteral("Проверка порта ") + name, PanelColour::Red);
        driver_.portName = name;
        if (tryPort(name)) {
            devicePort_ = name;
            setPortCaption(name);
            break;
        }
        if (driver_.portOpen) driver_.closePort();
    }

    if (devicePort_.isEmpty()) {
        if (driver_.cancelled()) {
            failCancelled();
        } else {
            lastError() = ErrorCode::NoAnalyzer;
            driver_.errors().setDetail(ErrorCode::NoAnalyzer, triedPortsText(tried_));
        }
        hideSearch();
        return;
    }
    // Found: what failed on the ports before it is no news.
    tried_.clear();
    sendImpl(Request::serialNumber());
    if (lastError() != 0) {
        emit serialNumberFailed();
        hideSearch();
        return;
    }
    setSearchText(QStringLiteral("АДЗМ №") + QString::number(replyValue24()) +
                      QStringLiteral("  на порте ") + devicePort_ + QStringLiteral(" найден"),
                  PanelColour::Green);
    if (searchWindowPauses_) driver_.pause(FoundMessageMs);
    hideSearch();
    lastPort_ = devicePort_;
}

bool Exchange::commandKnown() const {
    return !(rxBuf_[1] == UnknownMark && rxBuf_[2] == UnknownMark && rxBuf_[3] == UnknownMark);
}

bool Exchange::supportsNewCommands() {
    send(Request::version());
    if (lastError() != 0) return false;
    return commandKnown();
}

bool Exchange::useNewProtocol() {
    return oldProtocol_ ? false : supportsNewCommands();
}

void Exchange::checkPortPresent() {
    if (searching_ || !driver_.portOpen) return;
    driver_.listPorts();
    const SerialLink& link = driver_.link();
    const bool present = !devicePort_.isEmpty() && driver_.scannedPorts.contains(devicePort_) &&
                         link.isOpen() && !link.portGone();
    if (present) {
        setPortColour(PanelColour::Blue);
        return;
    }
    logLine(QStringLiteral("# port ") + devicePort_ + QStringLiteral(" is gone"));
    driver_.closePort();
    devicePort_.clear();
    setPortColour(PanelColour::Teal);
    setPortCaption(QStringLiteral(" "));
}

void Exchange::setSearchText(const QString& text, PanelColour colour) {
    if (search_) search_->setSearchText(text, colour);
}

void Exchange::showSearch() {
    if (search_) search_->showSearch();
}

void Exchange::hideSearch() {
    if (search_) search_->hideSearch();
}

void Exchange::setPortCaption(const QString& caption) {
    if (panel_) panel_->setPortCaption(caption);
}

void Exchange::setPortColour(PanelColour colour) {
    if (panel_) panel_->setPortColour(colour);
}

bool Exchange::setTrafficLog(const QString& path, QString* error) {
    log_.reset();
    loggedPort_.clear();
    if (path.isEmpty()) return true;
    const files::PathCheck check = files::checkPath(path);
    if (!check.writable()) {
        if (error) *error = check.problem;
        return false;
    }
    // Unbuffered: each line reaches the file at once, and a write that fails
    // says so where it fails.
    auto file = std::make_unique<QFile>(check.target);
    if (!file->open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text |
                    QIODevice::Unbuffered)) {
        if (error) *error = files::failureReason(*file);
        return false;
    }
    log_ = std::move(file);
    return true;
}

void Exchange::logLine(const QString& text) {
    if (!log_) return;
    const QString stamp =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    const QByteArray line = (stamp + QLatin1Char(' ') + text + QLatin1Char('\n')).toUtf8();
    // A short write is retried, so that what failed is the one reported.
    for (qint64 done = 0; done < line.size();) {
        const qint64 n = log_->write(line.constData() + done, line.size() - done);
        if (n <= 0) {
            const QString reason = files::failureReason(*log_);
            log_.reset();
            emit trafficLogFailed(reason);
            return;
        }
        done += n;
    }
}

void Exchange::logPort(const QString& name) {
    if (!log_ || name == loggedPort_) return;
    loggedPort_ = name;
    logLine(QStringLiteral("# port ") + name);
}

void Exchange::logBytes(char direction, const QByteArray& bytes, const QString& note) {
    if (!log_) return;
    QString line = QString(QLatin1Char(direction)) + QLatin1Char(' ');
    if (!note.isEmpty()) line += note + QStringLiteral(": ");
    line += QString::fromLatin1(bytes.toHex(' ').toUpper());
    logLine(line);
}
