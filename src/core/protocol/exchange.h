#pragma once
// The exchange with the analyzer: a 4-byte request, a reply of a length the
// caller knows, the search of the port on which the analyzer answers, and
// the check that the port is still there. Failures go to LastError; while a
// code is pending nothing is sent.

#include "link/serialdriver.h"
#include "protocol/commands.h"
#include "protocol/searchview.h"

#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

class QFile;
struct Settings;

class Exchange : public QObject {
    Q_OBJECT
public:
    static constexpr int RxBufSize = 32768;
    static constexpr int IdentificationLength = 32;
    static constexpr uint32_t BaudRate = 57600;
    static constexpr uint8_t UnknownMark = 222;
    static constexpr int SearchShowPauseMs = 300;
    static constexpr int FoundMessageMs = 2000;

    // Sets the driver's line speed to 57600 baud.
    explicit Exchange(SerialDriver& driver, QObject* parent = nullptr);
    ~Exchange() override;

    void setSearchView(SearchView* view) { search_ = view; }
    void setPortPanel(PortPanel* panel) { panel_ = panel; }
    SerialDriver& driver() { return driver_; }

    // Exchange state.
    std::array<uint8_t, 4> TxBuf{};
    std::array<uint8_t, RxBufSize> RxBuf{};
    QString DevicePort; // port on which the analyzer was recognised; empty: none
    QString LastPort;   // port where it was found last (kept in the settings)
    bool Searching = false;
    bool OldProtocol = false;
    // What the reply loop does with the progress bar: 0 nothing; 1 and 2
    // the bytes received; 3 one step per pass.
    int ProgressMode = 0;
    int ProgressPosition = 0;
    int ProgressMaximum = 0;

    // One request and its reply. Returns LastError == 0.
    bool send(const Request& request);
    // The identification request 255, 0, 0, 255 on the port set in the
    // driver; ignores a pending code and does not search. Returns
    // LastError == 0 (the text is checked by Identified()).
    bool Identify();
    // RxBuf holds the identification text.
    bool Identified() const { return IsIdentification(RxBuf.data()); }
    // 32 bytes whose text, without spaces at both ends, is the analyzer's.
    static bool IsIdentification(const uint8_t* reply);
    // The search of the analyzer; sets DevicePort, or LastError 86.
    void FindDevice();
    // False when the last 4-byte reply says the command was not recognised.
    bool CommandKnown(bool showMessage);
    bool SupportsNewCommands();
    bool UseNewProtocol();
    // The periodic check that the analyzer's port still exists.
    void CheckPortPresent();

    // Reply bytes 1-3 as one number, most significant first.
    uint32_t ReplyValue24() const {
        return uint32_t(RxBuf[1]) << 16 | uint32_t(RxBuf[2]) << 8 | RxBuf[3];
    }
    // Moves the main progress bar and remembers its maximum.
    void SetProgress(int position, int maximum);
    // COM number of DevicePort, 0 for none or a device path.
    int DevicePortNumber() const { return SerialDriver::PortNumber(DevicePort); }

    // True while an exchange (or an operation holding a BusyGuard) runs;
    // commands that talk to the analyzer stay disabled meanwhile.
    bool busy() const { return busyDepth_ > 0; }
    // Ends a running exchange at once (LastError 6 unless a code is
    // pending, port closed) and refuses new ones until resume().
    void cancel();
    void resume();

    // Appends every request and reply as a timestamped hex line to `path`;
    // an empty path stops logging. False (with a reason) when the file
    // cannot be opened.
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

private:
    class Active;
    bool enter();
    void beginBusy();
    void endBusy();
    int& lastError();

    bool sendImpl(const Request& request);
    bool identifyImpl();
    void findDeviceImpl();
    bool transact(const Request& request, int replyLength);
    // The port failed under an exchange: close it, forget the analyzer,
    // progress bar to 0; a vanished port also empties the port panel.
    void dropPort(bool vanished);
    bool failCancelled();

    void setSearchText(const QString& text, PanelColour colour);
    void showSearch();
    void hideSearch();
    void setPortCaption(const QString& caption);
    void setPortColour(PanelColour colour);

    void logLine(const QString& text);
    void logBytes(char direction, const QByteArray& bytes, const QString& note = QString());

    SerialDriver& driver_;
    SearchView* search_ = nullptr;
    PortPanel* panel_ = nullptr;
    int busyDepth_ = 0;
    bool active_ = false;
    std::unique_ptr<QFile> log_;
    QString loggedPort_;
};

// The last port as the settings keep it: a device path in PortPath, else
// COM number PORT ("COMn"); empty when neither is set.
QString LastPortFromSettings(const Settings& s);
// Stores the last port: a COMn name as PORT (PortPath emptied), any other
// name as PortPath (PORT left as it was, for other readers of the file).
void StoreLastPort(Settings& s, const QString& port);
