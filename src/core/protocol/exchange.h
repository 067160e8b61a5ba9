// SPDX-License-Identifier: MIT
#pragma once
// The exchange with the analyzer: a 4-byte request, a reply of a length the
// caller knows, the search of the port on which the analyzer answers, and
// the check that the port is still there. Failures go to lastError; while a
// code is pending nothing is sent.

#include "link/portaccess.h"
#include "link/serialdriver.h"
#include "protocol/commands.h"
#include "protocol/searchview.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QFile;

class Exchange : public QObject {
    Q_OBJECT
public:
    static constexpr int RxBufSize = 32768;
    static constexpr int IdentificationLength = 32;
    static constexpr uint32_t BaudRate = 57600;
    static constexpr uint8_t UnknownMark = 222;
    static constexpr int SearchShowPauseMs = 300;
    static constexpr int FoundMessageMs = 2000;
    // The rest of a cut reply counts as over after this much quiet at least
    // (more when the reply's own silence time-out is longer): a sender that
    // was not scheduled for a moment must not pass for one that has ended.
    static constexpr int CutReplyQuietMs = 500;

    // Sets the driver's line speed to 57600 baud.
    explicit Exchange(SerialDriver& driver, QObject* parent = nullptr);
    ~Exchange() override;

    void setSearchView(SearchView* view) { search_ = view; }
    // The search pauses for its window: SearchShowPauseMs once the window is
    // up, FoundMessageMs for the found message to be read. Whoever shows no
    // search window (the command-line tool) turns them off; they are on
    // unless turned off.
    void setSearchWindowPauses(bool on) { searchWindowPauses_ = on; }
    bool searchWindowPauses() const { return searchWindowPauses_; }
    // The search tests a port (opens it and closes it again) before it
    // opens it to try it. Without the test (the command-line tool) it opens
    // the port once: that open tells what the test would, and the try uses
    // it. On unless turned off.
    void setPortTestsFirst(bool on) { portTestsFirst_ = on; }
    void setPortPanel(PortPanel* panel) { panel_ = panel; }
    SerialDriver& driver() { return driver_; }

    // The last request sent and the reply it got.
    const std::array<uint8_t, 4>& lastRequest() const { return txBuf_; }
    const uint8_t* reply() const { return rxBuf_.data(); }
    // Zeroes the whole receive buffer, so that what a shorter reply leaves
    // unwritten reads as free pages.
    void clearReply() { rxBuf_.fill(0); }
    // Port on which the analyzer was recognised; empty: none.
    QString devicePort() const { return devicePort_; }
    // Port where it was found last (kept in the settings); tried first.
    QString lastPort() const { return lastPort_; }
    void setLastPort(const QString& port) { lastPort_ = port; }
    // While set, checkPortPresent() leaves the port alone.
    bool searching() const { return searching_; }
    void setSearching(bool on) { searching_ = on; }
    // The old command set is used whatever the analyzer knows.
    bool oldProtocol() const { return oldProtocol_; }
    void setOldProtocol(bool on) { oldProtocol_ = on; }
    // What the reply loop does with the progress bar: 0 nothing; 1 and 2
    // the bytes received; 3 one step per pass.
    int progressMode() const { return progressMode_; }
    void setProgressMode(int mode) { progressMode_ = mode; }
    int progressPosition() const { return progressPosition_; }
    int progressMaximum() const { return progressMaximum_; }

    // One request and its reply. True when the reply is in; false leaves the
    // code it failed with in lastError, never 0, so that no caller can take a
    // failure for an answer.
    bool send(const Request& request);
    // Whether the request of the last send() (or identify()) went out on the line, whatever
    // became of its reply: one that failed after this (its reply lost or
    // cut short, a cancel) may have been carried out by the analyzer all
    // the same. False when it failed before it was written (a search that
    // found nothing, a pending code, the transmit queue not emptied).
    bool requestWritten() const { return requestWritten_; }
    // The identification request 255, 0, 0, 255 on the port set in the
    // driver; ignores a pending code and does not search. Returns
    // lastError == 0 (the text is checked by identified()).
    bool identify();
    // The reply holds the identification text.
    bool identified() const { return isIdentification(rxBuf_.data()); }
    // 32 bytes whose text, without spaces at both ends, is the analyzer's.
    static bool isIdentification(const uint8_t* reply);
    // The search of the analyzer; sets devicePort(), or lastError 86 with
    // the ports tried and why each failed as that code's detail.
    void findDevice();
    // The ports the last search tried without finding the analyzer on them,
    // in the order first tried, each with what it found there last.
    const QList<PortTrial>& triedPorts() const { return tried_; }
    // What the first request of an operation does before it is sent: the
    // search, unless the port is open. True when the analyzer answers on an
    // open port and no code is pending (else lastError says why). An
    // operation that sends a reading taken just before (the computer's
    // time) calls it first, so that no search comes between the two.
    bool ensureConnected();
    // False when the last 4-byte reply says the command was not recognised;
    // the operation tells the operator.
    bool commandKnown() const;
    // Asks for the version: true when the analyzer knows the new command
    // set. A failed request leaves its code pending for the caller to show.
    bool supportsNewCommands();
    bool useNewProtocol();
    // The periodic check that the analyzer's port still exists.
    void checkPortPresent();

    // Reply bytes 1-3 as one number, most significant first.
    uint32_t replyValue24() const {
        return uint32_t(rxBuf_[1]) << 16 | uint32_t(rxBuf_[2]) << 8 | rxBuf_[3];
    }
    // Moves the main progress bar and remembers its maximum.
    void setProgress(int position, int maximum);
    // COM number of devicePort(), 0 for none or a device path.
    int devicePortNumber() const { return SerialDriver::portNumber(devicePort_); }

    // True while an exchange (or an operation holding a BusyGuard) runs;
    // commands that talk to the analyzer stay disabled meanwhile.
    bool busy() const { return busyDepth_ > 0; }
    // Stops the running operation cleanly: the request under way ends at
    // once, and it and every later request fail with lastError
    // ErrorCode::Cancelled (never a link error) until the operation is over,
    // that is until busy() falls. Operations take that result for a stop,
    // not a failure. The port stays open; whatever is left of a reply cut
    // short is read away before the next request, so the analyzer answers
    // the next command as usual. False (and nothing happens) when no
    // operation runs.
    bool cancel();
    // Set from cancel() until the operation it stopped is over.
    bool cancelled() const { return cancelled_; }
    // Lets the rest of a reply that a cancel cut short run out and reads it
    // away (at once when there is none), so that a program ending after a
    // cancel leaves a quiet line to the next one. False when cancelled again.
    bool drainCutReply();

    // Appends every request and reply as a timestamped hex line to `path`;
    // an empty path stops logging. Only a regular file (or a new one) is
    // opened: a pipe would block the open, a device swallow the log. False
    // (with the reason, in Russian) when the file is refused or cannot be
    // opened. A write that fails ends the log: trafficLogFailed says why,
    // once, and the exchange goes on without it.
    bool setTrafficLog(const QString& path, QString* error = nullptr);

    // Keeps busy() set across several exchanges of one operation.
    class BusyGuard {
    public:
        explicit BusyGuard(Exchange& e) : e_(e) { e_.beginBusy(); }
        ~BusyGuard() { e_.endBusy(); }
        BusyGuard(const BusyGuard&) = delete;
        BusyGuard& operator=(const BusyGuard&) = delete;

    private:
        Exchange& e_;
    };

signals:
    void busyChanged(bool busy);
    // The reply loop's progress (see progressMode).
    void progressChanged(int position, int maximum);
    // The search found the analyzer but its serial number could not be
    // read; lastError holds why until it is shown.
    void serialNumberFailed();
    // A line of the traffic log could not be written; the log is closed.
    void trafficLogFailed(const QString& reason);

private:
    class Active;
    bool enter();
    void beginBusy();
    void endBusy();
    int& lastError();

    bool sendImpl(const Request& request);
    bool identifyImpl();
    void findDeviceImpl();
    // Notes what the search found on `port` (one entry a port).
    void noteTrial(const QString& port, PortOutcome outcome);
    // Opens and identifies the port set in the driver, after its test said
    // it can be opened; false (with what it found noted) when the analyzer
    // is not there.
    bool tryPort(const QString& port);
    // The search of a request that found the port closed; false (with the
    // code) when it found no analyzer.
    bool connectImpl();
    // One request and its reply, in three steps: the request written once
    // the transmit queue is empty, the reply's bytes awaited (with the
    // progress the mode asks for), the reply read into the buffer.
    bool transact(const Request& request, int replyLength);
    bool writeRequest(int sendTimeoutMs);
    bool awaitReply(int replyLength, int silenceTimeoutMs);
    void showReplyProgress(quint32 received);
    bool readReply(int replyLength);
    // Reads away the rest of a reply cut short by a cancel, until the line
    // has been quiet for CutReplyQuietMs or that reply's silence time-out.
    bool discardCutReply();
    // The port failed under an exchange: close it, forget the analyzer,
    // progress bar to 0; a vanished port also empties the port panel.
    void dropPort(bool vanished);
    // A wait ended by a cancel: the user's (Cancelled, port kept) or the
    // program's end (NoLink unless a code is pending, port closed).
    bool failCancelled();

    void setSearchText(const QString& text, PanelColour colour);
    void showSearch();
    void hideSearch();
    void setPortCaption(const QString& caption);
    void setPortColour(PanelColour colour);

    void logLine(const QString& text);
    // A "# port" line when `name` is not the port of the last one: every
    // port the exchange opens, tries to open or writes is named in the log
    // (one that does not exist is not).
    void logPort(const QString& name);
    // The search's test of `name`, or its open where ports are not
    // tested first; the driver's portTestResult and portTestFailure say how
    // it went either way.
    void testPortForSearch(const QString& name);
    void logBytes(char direction, const QByteArray& bytes, const QString& note = QString());

    SerialDriver& driver_;
    std::array<uint8_t, 4> txBuf_{};
    std::array<uint8_t, RxBufSize> rxBuf_{};
    QString devicePort_;
    QString lastPort_;
    bool searching_ = false;
    bool oldProtocol_ = false;
    int progressMode_ = 0;
    int progressPosition_ = 0;
    int progressMaximum_ = 0;
    SearchView* search_ = nullptr;
    bool searchWindowPauses_ = true;
    bool portTestsFirst_ = true;
    PortPanel* panel_ = nullptr;
    int busyDepth_ = 0;
    bool active_ = false;
    bool cancelled_ = false;
    bool requestWritten_ = false;
    // The silence time-out of a reply that a cancel cut short, while its
    // rest may still be on the line; 0 when there is none.
    int cutReplySilenceMs_ = 0;
    // The silence time-out of the request on the line; 0 between requests.
    int replySilenceMs_ = 0;
    std::unique_ptr<QFile> log_;
    QString loggedPort_;
    QList<PortTrial> tried_;
};
