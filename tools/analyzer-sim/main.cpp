// SPDX-License-Identifier: MIT
// corrodat-analyzer-sim: serves the analyzer emulator on a pseudo-terminal.
//
// Prints the terminal's path on stdout (one line) and answers on it like an
// analyzer on a serial port until SIGTERM or SIGINT. Replies go out at the
// line rate of 57600 baud 8N1 (5760 bytes/s) unless --no-pacing. The
// analyzer's service values (serial number, dates, reference, clock, switches,
// memory chip, battery) can be given at start; they are applied after --seed
// or --image, over what those put into the memory. So can the indicator on
// the cable and the servicing device behind the RS485 adapter.
//
// The POSIX part (pseudo-terminal, termios, signals, symlink) is confined to
// this file and marked; the emulator itself is portable core code.

#include "emulator/analyzeremulator.h"
#include "link/clock.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSocketNotifier>
#include <QTimer>

#include <array>
#include <cstdio>
#include <memory>

// ---- POSIX ----------------------------------------------------------------
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
// ---------------------------------------------------------------------------

namespace {

// A request whose bytes are further apart than this is a torn one (a program
// that went away mid-request); its start is dropped so that the next request
// is read from its first byte.
constexpr int FrameGapMs = 200;
// How often the pacing timer hands the next bytes to the terminal.
constexpr int PaceTickMs = 2;

// All human-readable output goes through here to stderr, the start-up status line included, so
// that stdout carries nothing but the terminal's path for a script to read.
void complain(const QString& text) {
    std::fprintf(stderr, "corrodat-analyzer-sim: %s\n", qPrintable(text));
}

// ---- POSIX: signals -------------------------------------------------------
// The handler only writes a byte into a socket pair; the event loop reads it
// and quits, so the exit runs the normal clean-up.
int signalPair[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write are allowed. Element 0
// of the pair is the writing end; main watches element 1 with a socket notifier.
void onSignal(int) {
    const char c = 1;
    const ssize_t n = ::write(signalPair[0], &c, 1);
    (void)n;
}

// The pair must exist before the handlers are registered, because a signal may arrive as soon as
// sigaction returns. False means that the pair or one of the two registrations failed, and main
// then stops with exit code 1.
bool installSignalHandlers() {
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0) return false;
    struct sigaction sa;
    std::memset(&sa, 0, sizeof sa);
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that a signal interrupts are restarted where the system allows it. The read and
    // write paths still check for EINTR themselves.
    sa.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &sa, nullptr) == 0 && ::sigaction(SIGINT, &sa, nullptr) == 0;
}

// ---- POSIX: the pseudo-terminal -------------------------------------------
struct Pty {
    // -1 means not open; the destructor closes just the descriptors that were really obtained.
    int master = -1;
    int slave = -1; // kept open so the terminal survives programs closing it
    QString path;

    // Both ends belong to this object. Server and its notifiers use the master without owning it,
    // so they have to be destroyed before this runs.
    ~Pty() {
        if (master >= 0) ::close(master);
        if (slave >= 0) ::close(slave);
    }

    // Call once per object. A failure after openpty has succeeded leaves both descriptors set, and
    // the destructor closes them, so the error paths here need no clean-up. The path is filled
    // only on success.
    bool open(QString* error) {
        // The three null arguments leave out the name, the terminal settings and the window size.
        // The name is fetched further down into a buffer of known size, since openpty has no way
        // to be told how long its buffer is.
        if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
            *error = QStringLiteral("openpty failed: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(slave, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        // Binary bytes must pass untouched: no echo, no CR/LF or XON/XOFF handling.
        termios t;
        // The settings are read first and then changed, so that fields which cfmakeraw does not
        // touch keep valid values. Programs may set their own mode later; this is the state they
        // find on opening.
        if (::tcgetattr(slave, &t) == 0) {
            ::cfmakeraw(&t);
            ::cfsetispeed(&t, B57600);
            ::cfsetospeed(&t, B57600);
            // CLOCAL ignores modem control lines, so opening does not wait for a carrier that a
            // pseudo-terminal lacks; CREAD enables receiving.
            t.c_cflag |= CLOCAL | CREAD;
            ::tcsetattr(slave, TCSANOW, &t);
        }
        char name[256] = {};
        if (::ttyname_r(slave, name, sizeof name) != 0) {
            *error = QStringLiteral("cannot name the pseudo-terminal: %1")
                         .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        path = QString::fromLocal8Bit(name);
        return true;
    }
};

// A symlink to the terminal, removed at exit when it still points there.
class Link {
public:
    // Covers the early returns in main. After a normal run remove() has already been called and
    // this second call does nothing.
    ~Link() { remove(); }

    // The path and target are remembered only once the link has been made, so after a failure the
    // destructor leaves the file system alone.
    bool make(const QString& linkPath, const QString& target, QString* error) {
        const QByteArray l = QFile::encodeName(linkPath);
        struct stat st;
        // lstat looks at the link itself, not at what it points to. A leftover link whose terminal
        // is gone is therefore still found and replaced, while a regular file or directory at that
        // path is refused.
        if (::lstat(l.constData(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                *error = QStringLiteral("%1 exists and is not a symbolic link; not replaced")
                             .arg(linkPath);
                return false;
            }
            ::unlink(l.constData()); // a stale link of an earlier run
        }
        if (::symlink(QFile::encodeName(target).constData(), l.constData()) != 0) {
            *error = QStringLiteral("cannot make link %1: %2")
                         .arg(linkPath, QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Both are kept in the file system's encoding, because remove() compares the target byte
        // for byte with what readlink returns.
        path_ = l;
        target_ = QFile::encodeName(target);
        return true;
    }

    // Deletes the link only while it still holds the target written by make(). If another
    // simulator has meanwhile pointed the same path at its own terminal, the comparison fails and
    // that link stays.
    void remove() {
        if (path_.isEmpty()) return;
        char buf[512] = {};
        // readlink adds no terminating zero, so the length comes from its return value. A target
        // longer than the buffer would come back cut, fail the comparison and be left in place.
        const ssize_t n = ::readlink(path_.constData(), buf, sizeof buf - 1);
        if (n > 0 && QByteArray(buf, static_cast<int>(n)) == target_) ::unlink(path_.constData());
        // An empty path marks that there is nothing left to remove, which makes repeated calls
        // harmless.
        path_.clear();
    }

private:
    QByteArray path_;
    QByteArray target_;
};

// Moves bytes between the terminal and the emulator.
class Server {
public:
    // Needs a running QCoreApplication, since notifiers and timers depend on its event dispatcher.
    // The descriptor must be non-blocking: onReadable() reads until the kernel reports that
    // nothing is left, and would otherwise hang there. Emulator and descriptor are borrowed and
    // must outlive this object.
    Server(AnalyzerEmulator& emu, int fd, bool pacing) : emu_(emu), fd_(fd), pacing_(pacing) {
        readNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        QObject::connect(readNotifier_.get(), &QSocketNotifier::activated,
                         [this] { onReadable(); });
        writeNotifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
        // A terminal with room is writable nearly all the time, so an enabled write notifier would
        // fire without pause. It is switched on only by waitWritable() and switches itself off
        // when it fires.
        writeNotifier_->setEnabled(false);
        QObject::connect(writeNotifier_.get(), &QSocketNotifier::activated, [this] {
            writeNotifier_->setEnabled(false);
            // Must be cleared before pump(), which returns at once while the flag is set.
            blocked_ = false;
            pump();
        });
        paceTimer_.setTimerType(Qt::PreciseTimer);
        paceTimer_.setInterval(PaceTickMs);
        QObject::connect(&paceTimer_, &QTimer::timeout, [this] { pump(); });
    }

private:
    // Drains the terminal completely on each activation, 4096 bytes at a time. It leaves the loop
    // when no data is waiting (EAGAIN) or when the terminal has failed.
    void onReadable() {
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n > 0) {
                received(QByteArray(buf, static_cast<int>(n)));
                continue;
            }
            // Interrupted by a signal before anything was read; just try again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            // Cannot happen while our own end of the terminal is open; stop
            // listening rather than spin on a dead descriptor.
            complain(QStringLiteral("the pseudo-terminal closed; stopping"));
            // A closed descriptor stays readable, so without this the notifier would fire again
            // and again until the event loop has ended. The exit code 1 becomes the return value
            // of exec() in main.
            readNotifier_->setEnabled(false);
            QCoreApplication::exit(1);
            return;
        }
    }

    // Bytes may arrive in pieces of any size; the emulator collects them and returns reply bytes
    // when it has some. New replies are queued behind those still waiting, so their order is kept.
    void received(const QByteArray& bytes) {
        // The reset needs both conditions: an unfinished request and a long pause. With 3 bytes
        // pending, a piece arriving 250 ms later starts a new request, while one arriving 50 ms
        // later continues the old one. The validity check covers the very first bytes, before the
        // timer has been started.
        if (emu_.pendingBytes() > 0 && lastByte_.isValid() && lastByte_.elapsed() > FrameGapMs)
            emu_.reset();
        // Restarted for each piece, so the limit applies to the gap between pieces and not to the
        // length of a whole request.
        lastByte_.start();
        out_ += emu_.feed(bytes);
        pump();
    }

    // Writes what the line rate allows now; the timer or the write notifier
    // brings the rest.
    void pump() {
        // Nothing is written while the terminal is full; replies arriving meanwhile stay in the
        // queue until the write notifier clears the flag. An empty queue also ends the burst, so
        // the timer does not keep ticking.
        if (out_.isEmpty() || blocked_) {
            if (out_.isEmpty()) endBurst();
            return;
        }
        // Without pacing the whole queue may go in one write.
        qint64 allowed = out_.size();
        if (pacing_) {
            // The first byte after an idle period sets the start of the burst. Replies queued
            // while it is still running share its clock.
            if (!burst_.isValid()) {
                burst_.start();
                burstSent_ = 0;
            }
            // Byte i of a burst leaves at i / 5760 s.
            const qint64 due =
                burst_.nsecsElapsed() / 1000 * AnalyzerEmulator::LineBytesPerSecond / 1000000 + 1;
            // The amount due is counted from the start of the burst, not per tick, so late timer
            // ticks are caught up and rounding does not add up. At 0 ms 1 byte is due; at 2 ms it
            // is 2000 * 5760 / 1000000 + 1 = 12, so 11 more may go if 1 has been sent.
            allowed = qMin<qint64>(due - burstSent_, out_.size());
        }
        if (allowed > 0) {
            const ssize_t n = ::write(fd_, out_.constData(), static_cast<size_t>(allowed));
            if (n > 0) {
                // Only what the terminal really took leaves the queue and counts as sent. After a
                // short write the rest is still due and goes out at the next opportunity.
                out_.remove(0, static_cast<int>(n));
                burstSent_ += n;
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                waitWritable();
                return;
            } else if (n < 0 && errno != EINTR) {
                complain(QStringLiteral("write failed: %1; reply dropped")
                             .arg(QString::fromLocal8Bit(std::strerror(errno))));
                // Any error other than a full terminal or an interruption drops everything queued,
                // so that the same bytes are not tried for ever. The server goes on and can answer
                // the next request.
                out_.clear();
            }
        }
        if (out_.isEmpty()) {
            endBurst();
        } else if (pacing_) {
            // Started only when idle, because starting a running QTimer restarts its interval, and
            // frequent incoming data would keep putting off the next tick.
            if (!paceTimer_.isActive()) paceTimer_.start();
        } else {
            waitWritable(); // the terminal took only part of it
        }
    }

    void waitWritable() {
        // Nobody reads the terminal right now: wait for room instead of
        // polling, and restart the pacing from there.
        blocked_ = true;
        paceTimer_.stop();
        // If the burst clock ran on during the wait, all the time lost would count as due bytes
        // and the backlog would leave in one piece. With the clock invalid, the next pump() starts
        // a new burst from 1 byte.
        burst_.invalidate();
        writeNotifier_->setEnabled(true);
    }

    // Forgetting the start time keeps idle time from counting. Otherwise a reply sent one second
    // after the last one would find some 5760 bytes due and go out unpaced.
    void endBurst() {
        paceTimer_.stop();
        burst_.invalidate();
    }

    AnalyzerEmulator& emu_;
    // The master end of the terminal; owned by the Pty in main, not closed here.
    int fd_;
    bool pacing_;
    std::unique_ptr<QSocketNotifier> readNotifier_;
    std::unique_ptr<QSocketNotifier> writeNotifier_;
    QTimer paceTimer_;
    // Running only during a paced burst; invalid means that the next paced write begins a new one.
    QElapsedTimer burst_;
    // Bytes written since burst_ was started. It is set back to 0 together with that start and has
    // no meaning while burst_ is invalid.
    qint64 burstSent_ = 0;
    QElapsedTimer lastByte_;
    // Reply bytes not yet taken by the terminal, oldest first.
    QByteArray out_;
    // True from waitWritable() until the write notifier fires; in that time pump() must not write.
    bool blocked_ = false;
};

// Accepts decimal numbers from lo to hi, both ends included. Empty text, other characters and
// numbers too large for 64 bits all make toLongLong report failure. The output is written only on
// success, so a caller's earlier value survives a bad one.
bool parseInt(const QString& text, qint64 lo, qint64 hi, qint64* out) {
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    if (!ok || v < lo || v > hi) return false;
    *out = v;
    return true;
}

// The comparison is exact, so "ON" or "1" is refused, and the output is then left unchanged.
bool parseSwitch(const QString& text, bool* out) {
    if (text == QLatin1String("on"))
        *out = true;
    else if (text == QLatin1String("off"))
        *out = false;
    else
        return false;
    return true;
}

// "12.10.30": three numbers 0..255.
bool parseVersion(const QString& text, std::array<uint8_t, 3>* out) {
    // "12.10.30" gives 12, 10 and 30. "12.10" fails on the count, and "12..30" fails because its
    // middle part is empty. If a later part is bad, the earlier elements are already written, so
    // the array must not be used after false.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) return false;
    for (int i = 0; i < 3; ++i) {
        qint64 v = 0;
        if (!parseInt(parts[i], 0, 255, &v)) return false;
        (*out)[static_cast<size_t>(i)] = static_cast<uint8_t>(v);
    }
    return true;
}

// "60-65, 67-69, 71, 72": command codes in order, a run of three or more as
// a range; the options that leave out a command set name its codes so.
QString codeList(const QList<uint8_t>& codes) {
    // Expects the codes in ascending order, since only direct neighbours are compared. An empty
    // list gives an empty string.
    QStringList parts;
    for (qsizetype i = 0; i < codes.size();) {
        qsizetype j = i;
        // Moves j to the last code of the run that begins at i. The addition is done in int, so a
        // code of 255 does not wrap round to 0.
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        // A run from i to j has j - i + 1 codes, so a difference of 2 means three. 60 to 65 differ
        // by 5 places and become "60-65"; 71 and 72 differ by 1 and are listed singly.
        if (j - i >= 2) {
            parts << QStringLiteral("%1-%2").arg(codes[i]).arg(codes[j]);
        } else {
            for (qsizetype k = i; k <= j; ++k)
                parts << QString::number(codes[k]);
        }
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// The simulator's command-line options.
struct SimulatorOptions {
    QCommandLineOption seed{QStringLiteral("seed"),
                            QStringLiteral("Fill the memory with the indicator set of seed N."),
                            QStringLiteral("N")};
    QCommandLineOption image{QStringLiteral("image"),
                             QStringLiteral("Load the 32768-byte memory image FILE."),
                             QStringLiteral("FILE")};
    QCommandLineOption link{QStringLiteral("link"),
                            QStringLiteral("Also make a symbolic link PATH to the terminal."),
                            QStringLiteral("PATH")};
    // The codes in the help text come from the emulator's own table, so the text follows when the
    // command set changes.
    QCommandLineOption oldProtocol{
        QStringLiteral("old-protocol"),
        QStringLiteral("Play an analyzer with the old command set (no %1).")
            .arg(codeList(AnalyzerEmulator::commandCodes(CommandSet::New)))};
    QCommandLineOption unrecognised{
        QStringLiteral("unrecognised"),
        QStringLiteral("Answer command CODE with 222, 222, 222 (not recognised); repeatable."),
        QStringLiteral("CODE")};
    QCommandLineOption serial{QStringLiteral("serial"),
                              QStringLiteral("Serial number N (0..16777215)."),
                              QStringLiteral("N")};
    QCommandLineOption made{QStringLiteral("made"),
                            QStringLiteral("Manufacture date (2000-01-01..2255-12-31)."),
                            QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption reference{QStringLiteral("reference"),
                                 QStringLiteral("ADC reference voltage in millivolts (0..65535)."),
                                 QStringLiteral("MV")};
    QCommandLineOption frequency{
        QStringLiteral("frequency"),
        QStringLiteral("Clock oscillator frequency in hertz, two decimals kept (e.g. 32768.25)."),
        QStringLiteral("HZ")};
    QCommandLineOption correction{
        QStringLiteral("correction"),
        QStringLiteral("Clock correction coefficient in ms per day (-32768..32767)."),
        QStringLiteral("MS")};
    // The default is only described here, not given to the option, so isSet() stays false without
    // --clock. Main sets the computer's time before the command line is applied.
    QCommandLineOption clock{
        QStringLiteral("clock"),
        QStringLiteral("The analyzer's clock at start (default: the computer's local time)."),
        QStringLiteral("YYYY-MM-DDTHH:MM:SS")};
    QCommandLineOption clockSet{QStringLiteral("clock-set"),
                                QStringLiteral("Date on which the clock was last set."),
                                QStringLiteral("YYYY-MM-DD")};
    QCommandLineOption virtualRate{
        QStringLiteral("virtual-rate"),
        QStringLiteral("The analyzer's own virtual-rate calculation (switch of 42/43)."),
        QStringLiteral("on|off")};
    QCommandLineOption clockDisplay{
        QStringLiteral("clock-display"),
        QStringLiteral("Display of the clock chip's parameters (switch of 44/45)."),
        QStringLiteral("on|off")};
    QCommandLineOption memoryChip{
        QStringLiteral("memory-chip"),
        QStringLiteral("Memory chip type: FM24256 (no write delay), AT24256 or M24256."),
        QStringLiteral("TYPE")};
    QCommandLineOption battery{QStringLiteral("battery"),
                               QStringLiteral("Battery voltage in millivolts (0..65535)."),
                               QStringLiteral("MV")};
    QCommandLineOption firmware{QStringLiteral("firmware"),
                                QStringLiteral("Firmware version answered to 60 (e.g. 12.10.30)."),
                                QStringLiteral("YY.MM.DD")};
    // An option built without a value name, like this one, is a plain switch; those with one
    // require a value.
    QCommandLineOption noReply{QStringLiteral("no-reply"), QStringLiteral("Never answer.")};
    QCommandLineOption noReplyTo{QStringLiteral("no-reply-to"),
                                 QStringLiteral("Never answer command CODE; repeatable."),
                                 QStringLiteral("CODE")};
    QCommandLineOption cutAfter{QStringLiteral("cut-after"),
                                QStringLiteral("Cut every reply after K bytes."),
                                QStringLiteral("K")};
    QCommandLineOption wrongId{QStringLiteral("wrong-id"),
                               QStringLiteral("Answer the identification with a foreign text.")};
    QCommandLineOption stuckPage{QStringLiteral("stuck-page"),
                                 QStringLiteral("Page P cannot be cleared."), QStringLiteral("P")};
    QCommandLineOption noPacing{QStringLiteral("no-pacing"),
                                QStringLiteral("Send replies at once instead of at 5760 bytes/s.")};
    QCommandLineOption indicator{QStringLiteral("indicator"),
                                 QStringLiteral("A blank indicator is connected to the cable.")};
    QCommandLineOption indicatorImage{
        QStringLiteral("indicator-image"),
        QStringLiteral("An indicator with the 64-byte memory of FILE is connected."),
        QStringLiteral("FILE")};
    QCommandLineOption indicatorChip{
        QStringLiteral("indicator-chip"),
        QStringLiteral("The two bytes answered to 70 (default 24.64)."), QStringLiteral("A.B")};
    QCommandLineOption oldTransfer{
        QStringLiteral("old-transfer"),
        QStringLiteral("Play an analyzer with the older indicator transfer (no %1).")
            .arg(codeList(AnalyzerEmulator::commandCodes(CommandSet::NewTransfer)))};
    QCommandLineOption enforceModes{
        QStringLiteral("enforce-modes"),
        QStringLiteral("Refuse indicator commands outside programming mode and servicing-device "
                       "functions outside configuration mode.")};
    QCommandLineOption faultyByte{
        QStringLiteral("indicator-faulty-byte"),
        QStringLiteral("The indicator keeps byte I (0..63) with its lowest bit flipped."),
        QStringLiteral("I")};
    QCommandLineOption unplugAfter{
        QStringLiteral("indicator-unplug-after"),
        QStringLiteral("The indicator is unplugged after N indicator commands."),
        QStringLiteral("N")};
    QCommandLineOption deviceVersion{
        QStringLiteral("device-version"),
        QStringLiteral("Software version of the servicing device (0..999999, e.g. 120411)."),
        QStringLiteral("V")};
    QCommandLineOption deviceType{QStringLiteral("device-type"),
                                  QStringLiteral("Type of the servicing device (0..255)."),
                                  QStringLiteral("T")};
    QCommandLineOption deviceError{
        QStringLiteral("device-error"),
        QStringLiteral("The servicing device reports error N (1..255) to the type request."),
        QStringLiteral("N")};
    QCommandLineOption deviceParameter{
        QStringLiteral("device-parameter"),
        QStringLiteral("Parameter N (0..13) of the servicing device is V (0..255); repeatable."),
        QStringLiteral("N=V")};
    QCommandLineOption noAdapter{
        QStringLiteral("no-adapter"),
        QStringLiteral("The RS485 adapter to the servicing device does not answer.")};

    // An option has to be listed here as well as declared above, otherwise the parser rejects it
    // on the command line as unknown.
    void addTo(QCommandLineParser& parser) const {
        parser.addOptions({seed,       image,     link,     oldProtocol, unrecognised,
                           noReply,    noReplyTo, cutAfter, wrongId,     stuckPage,
                           noPacing,   serial,    made,     reference,   frequency,
                           correction, clock,     clockSet, virtualRate, clockDisplay,
                           memoryChip, battery,   firmware});
        parser.addOptions({indicator, indicatorImage, indicatorChip, oldTransfer, enforceModes,
                           faultyByte, unplugAfter, deviceVersion, deviceType, deviceError,
                           deviceParameter, noAdapter});
    }
};

// The service values of the command line, each checked before any is set.
// Returns false after saying what is wrong.
bool applyServiceValues(const QCommandLineParser& parser, const SimulatorOptions& o,
                        AnalyzerEmulator& emu) {
    // Reused by the numeric options below. Each use is preceded by a successful parseInt, so no
    // value of an earlier option is carried over.
    qint64 v = 0;
    // Returning false from the lambda lets each check report and leave in one statement. The
    // caller turns it into exit code 2.
    auto bad = [](const QString& text) {
        complain(text);
        return false;
    };
    if (parser.isSet(o.serial)) {
        if (!parseInt(parser.value(o.serial), 0, 0xFFFFFF, &v))
            return bad(QStringLiteral("--serial needs a number from 0 to 16777215"));
        emu.setSerialNumber(static_cast<uint32_t>(v));
    }
    // Text that is not an ISO date gives an invalid QDate. The emulator's setter does the checking
    // here, and its false return leads to the message.
    if (parser.isSet(o.made) &&
        !emu.setManufactureDate(QDate::fromString(parser.value(o.made), Qt::ISODate)))
        return bad(QStringLiteral("--made needs a date YYYY-MM-DD from 2000 to 2255"));
    if (parser.isSet(o.reference)) {
        if (!parseInt(parser.value(o.reference), 0, 0xFFFF, &v))
            return bad(QStringLiteral("--reference needs millivolts from 0 to 65535"));
        emu.setReferenceVoltage(static_cast<uint16_t>(v));
    }
    if (parser.isSet(o.frequency)) {
        bool ok = false;
        // The C locale keeps the decimal separator a point, whatever the computer's regional
        // settings are.
        const double hz = QLocale::c().toDouble(parser.value(o.frequency), &ok);
        // The emulator takes hundredths of a hertz: 32768.25 becomes 3276825. The upper limit
        // 0xFFFFFF is 16777215, which is the 167772.15 named in the message. Rounding rather than
        // truncating avoids losing a hundredth when the product falls just below a whole number.
        const qint64 x100 = ok ? qRound64(hz * 100.0) : -1;
        if (!ok || x100 < 0 || x100 > 0xFFFFFF)
            return bad(QStringLiteral("--frequency needs hertz from 0 to 167772.15"));
        emu.setClockFrequency(static_cast<uint32_t>(x100));
    }
    if (parser.isSet(o.correction)) {
        if (!parseInt(parser.value(o.correction), -32768, 32767, &v))
            return bad(QStringLiteral("--correction needs ms per day from -32768 to 32767"));
        emu.setClockCorrection(static_cast<int16_t>(v));
    }
    if (parser.isSet(o.clock) &&
        !emu.setClockDateTime(QDateTime::fromString(parser.value(o.clock), Qt::ISODate)))
        return bad(QStringLiteral("--clock needs a date and time YYYY-MM-DDTHH:MM:SS from 2000 "
                                  "to 2255"));
    if (parser.isSet(o.clockSet) &&
        !emu.setClockSetDate(QDate::fromString(parser.value(o.clockSet), Qt::ISODate)))
        return bad(QStringLiteral("--clock-set needs a date YYYY-MM-DD from 2000 to 2255"));
    bool on = false;
    if (parser.isSet(o.virtualRate)) {
        if (!parseSwitch(parser.value(o.virtualRate), &on))
            return bad(QStringLiteral("--virtual-rate needs on or off"));
        emu.setVirtualRate(on);
    }
    if (parser.isSet(o.clockDisplay)) {
        if (!parseSwitch(parser.value(o.clockDisplay), &on))
            return bad(QStringLiteral("--clock-display needs on or off"));
        emu.setClockDisplay(on);
    }
    if (parser.isSet(o.memoryChip)) {
        // Upper-cased first, so the type may be typed in either case. AT24256 and M24256 select
        // the same emulator setting.
        const QString chip = parser.value(o.memoryChip).toUpper();
        if (chip == QLatin1String("FM24256"))
            emu.setMemoryChip(MemoryChip::Fm24256);
        else if (chip == QLatin1String("AT24256") || chip == QLatin1String("M24256"))
            emu.setMemoryChip(MemoryChip::At24256);
        else
            return bad(QStringLiteral("--memory-chip needs FM24256, AT24256 or M24256"));
    }
    if (parser.isSet(o.battery)) {
        if (!parseInt(parser.value(o.battery), 0, 0xFFFF, &v))
            return bad(QStringLiteral("--battery needs millivolts from 0 to 65535"));
        emu.setBatteryVoltage(static_cast<uint16_t>(v));
    }
    if (parser.isSet(o.firmware)) {
        std::array<uint8_t, 3> version{};
        if (!parseVersion(parser.value(o.firmware), &version))
            return bad(QStringLiteral("--firmware needs three numbers 0..255 like 12.10.30"));
        emu.setVersion(version[0], version[1], version[2]);
    }
    // values() returns every occurrence of a repeatable option, where value() would give only the
    // last. Codes given twice collapse in the set.
    QSet<Command> forgotten;
    for (const QString& code : parser.values(o.unrecognised)) {
        if (!parseInt(code, 0, 255, &v))
            return bad(QStringLiteral("--unrecognised needs a command code from 0 to 255"));
        forgotten.insert(Command(v));
    }
    // Set even when the option was not given; the set is then empty.
    emu.setForgottenCommands(forgotten);
    QSet<Command> silent;
    for (const QString& code : parser.values(o.noReplyTo)) {
        if (!parseInt(code, 0, 255, &v))
            return bad(QStringLiteral("--no-reply-to needs a command code from 0 to 255"));
        silent.insert(Command(v));
    }
    emu.faults().silentCommands = silent;
    return true;
}

// The indicator and the servicing device of the command line, each checked
// before it is set. Returns the exit code to stop with, or -1 to go on.
int applyIndicatorAndDevice(const QCommandLineParser& parser, const SimulatorOptions& o,
                            AnalyzerEmulator& emu) {
    qint64 v = 0;
    // Bad usage gives exit code 2 here, while an indicator image that cannot be loaded returns 1
    // below.
    auto bad = [](const QString& text) {
        complain(text);
        return 2;
    };
    if (parser.isSet(o.indicatorImage)) {
        QString error;
        if (!emu.indicator().loadImage(parser.value(o.indicatorImage), &error)) {
            complain(error);
            return 1;
        }
    }
    // Either option connects an indicator, so --indicator-image works without --indicator. With
    // neither, the cable is set to have none.
    emu.indicator().setConnected(parser.isSet(o.indicator) || parser.isSet(o.indicatorImage));
    if (parser.isSet(o.indicatorChip)) {
        const QStringList parts = parser.value(o.indicatorChip).split(QLatin1Char('.'));
        qint64 a = 0;
        // For "24.64" the first number goes to a and the second to v; both are checked before the
        // chip is set.
        if (parts.size() != 2 || !parseInt(parts[0], 0, 255, &a) || !parseInt(parts[1], 0, 255, &v))
            return bad(QStringLiteral("--indicator-chip needs two numbers 0..255 like 24.64"));
        emu.indicator().setChip(static_cast<uint8_t>(a), static_cast<uint8_t>(v));
    }
    emu.setOldTransferSet(parser.isSet(o.oldTransfer));
    emu.setModesEnforced(parser.isSet(o.enforceModes));
    if (parser.isSet(o.faultyByte)) {
        if (!parseInt(parser.value(o.faultyByte), 0, AnalyzerEmulator::IndicatorSize - 1, &v))
            return bad(QStringLiteral("--indicator-faulty-byte needs an index from 0 to 63"));
        emu.indicator().setFaultyByte(static_cast<int>(v));
    }
    if (parser.isSet(o.unplugAfter)) {
        // The upper limit of 1048576 keeps the value well inside int for the cast below.
        if (!parseInt(parser.value(o.unplugAfter), 0, 1 << 20, &v))
            return bad(QStringLiteral("--indicator-unplug-after needs a number, 0 or more"));
        emu.indicator().setUnplugAfter(static_cast<int>(v));
    }
    // Parameters first: a version given on its own wins over parameters 10..12.
    for (const QString& pair : parser.values(o.deviceParameter)) {
        const QStringList parts = pair.split(QLatin1Char('='));
        qint64 n = 0;
        // "10=5" sets parameter 10 to 5. A missing or second equals sign changes the number of
        // parts and is refused. The pairs are applied in the order given.
        if (parts.size() != 2 || !parseInt(parts[0], 0, ServicingDevice::ParameterCount - 1, &n) ||
            !parseInt(parts[1], 0, 255, &v))
            return bad(QStringLiteral("--device-parameter needs N=V with N 0..13 and V 0..255"));
        emu.servicingDevice().setParameter(static_cast<int>(n), static_cast<uint8_t>(v));
    }
    if (parser.isSet(o.deviceVersion)) {
        if (!parseInt(parser.value(o.deviceVersion), 0, 999999, &v))
            return bad(QStringLiteral("--device-version needs a number from 0 to 999999"));
        emu.servicingDevice().setVersion(static_cast<uint32_t>(v));
    }
    if (parser.isSet(o.deviceType)) {
        if (!parseInt(parser.value(o.deviceType), 0, 255, &v))
            return bad(QStringLiteral("--device-type needs a number from 0 to 255"));
        emu.servicingDevice().setType(static_cast<uint8_t>(v));
    }
    if (parser.isSet(o.deviceError)) {
        if (!parseInt(parser.value(o.deviceError), 1, 255, &v))
            return bad(QStringLiteral("--device-error needs an error number from 1 to 255"));
        emu.servicingDevice().setError(static_cast<uint8_t>(v));
    }
    // Set on every run, so the adapter answers unless --no-adapter is given.
    emu.servicingDevice().setAdapterConnected(!parser.isSet(o.noAdapter));
    return -1;
}

// Sets the emulator up as the command line says. Returns the exit code to
// stop with (2 for bad usage, 1 for an image that cannot be loaded), or -1
// to go on.
int configureEmulator(const QCommandLineParser& parser, const SimulatorOptions& o,
                      AnalyzerEmulator& emu) {
    // No option takes a free-standing argument, so a stray word is an error rather than being
    // silently ignored.
    if (!parser.positionalArguments().isEmpty()) {
        complain(
            QStringLiteral("unexpected argument %1").arg(parser.positionalArguments().first()));
        return 2;
    }
    qint64 v = 0;
    // Checked before either is applied, since the second would overwrite the memory filled by the
    // first.
    if (parser.isSet(o.seed) && parser.isSet(o.image)) {
        complain(QStringLiteral("--seed and --image both fill the memory; give one of them"));
        return 2;
    }
    if (parser.isSet(o.seed)) {
        // The range covers all 32-bit unsigned values, which is why the number is parsed into 64
        // bits before the cast.
        if (!parseInt(parser.value(o.seed), 0, 0xFFFFFFFFLL, &v)) {
            complain(QStringLiteral("--seed needs a number from 0 to 4294967295"));
            return 2;
        }
        emu.seed(static_cast<quint32>(v));
    }
    if (parser.isSet(o.image)) {
        QString error;
        if (!emu.loadImage(parser.value(o.image), &error)) {
            complain(error);
            return 1;
        }
    }
    // Has to come after the seed or image, which fill the memory that these values are then
    // written over.
    if (!applyServiceValues(parser, o, emu)) return 2;
    // Any result from 0 up is an exit code to pass on; only -1 lets the set-up continue. Main
    // tests the result of this function in the same way.
    if (const int rc = applyIndicatorAndDevice(parser, o, emu); rc >= 0) return rc;
    emu.setOldCommandSet(parser.isSet(o.oldProtocol));
    emu.faults().noReply = parser.isSet(o.noReply);
    emu.faults().wrongIdentification = parser.isSet(o.wrongId);
    if (parser.isSet(o.cutAfter)) {
        if (!parseInt(parser.value(o.cutAfter), 0, 1 << 20, &v)) {
            complain(QStringLiteral("--cut-after needs a number of bytes, 0 or more"));
            return 2;
        }
        emu.faults().cutAfter = static_cast<int>(v);
    }
    if (parser.isSet(o.stuckPage)) {
        if (!parseInt(parser.value(o.stuckPage), 0, DeviceMemory::PageCount - 1, &v)) {
            complain(QStringLiteral("--stuck-page needs a page number from 0 to 499"));
            return 2;
        }
        emu.faults().stuckPage = static_cast<int>(v);
    }
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    // Must exist before the notifiers and timers created further down.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("corrodat-analyzer-sim"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves an emulated corrosion analyzer on a pseudo-terminal. "
                       "Prints the terminal's path on stdout and runs until SIGTERM or SIGINT."));
    parser.addHelpOption();
    const SimulatorOptions options;
    options.addTo(parser);
    // Handles --help and unknown options itself and ends the program there, before a terminal has
    // been opened.
    parser.process(app);

    // The analyzer's clock runs with wall time from the computer's time on,
    // unless --clock puts it elsewhere.
    RealClock clock;
    // Declared after the clock it is given a pointer to, so the clock is destroyed later and stays
    // valid for the emulator's whole life.
    AnalyzerEmulator emu;
    emu.setClock(&clock);
    emu.setClockDateTime(QDateTime::currentDateTime());
    // All options except --link and --no-pacing are checked here, so a mistake in them ends the
    // run before any terminal or link is made.
    if (const int rc = configureEmulator(parser, options, emu); rc >= 0) return rc;

    // Installed before the terminal and link are created. A signal that arrives during start-up
    // leaves its byte in the socket pair, where the notifier finds it once the event loop runs, so
    // the link is still cleaned up.
    if (!installSignalHandlers()) {
        complain(QStringLiteral("cannot install the signal handlers"));
        return 1;
    }
    QSocketNotifier signalNotifier(signalPair[1], QSocketNotifier::Read);
    QObject::connect(&signalNotifier, &QSocketNotifier::activated, [] {
        // Takes the byte out of the pair so that the notifier does not fire again for the same
        // signal.
        char c;
        const ssize_t n = ::read(signalPair[1], &c, 1);
        (void)n;
        QCoreApplication::quit();
    });

    // The order of these locals matters: they are destroyed in reverse, so the server's notifiers
    // go first, then the link, and the terminal is closed last.
    Pty pty;
    QString error;
    if (!pty.open(&error)) {
        complain(error);
        return 1;
    }
    Link link;
    if (parser.isSet(options.link) && !link.make(parser.value(options.link), pty.path, &error)) {
        complain(error);
        return 1;
    }

    const bool pacing = !parser.isSet(options.noPacing);
    std::printf("%s\n", qPrintable(pty.path));
    // When stdout is a pipe or file it is buffered, and a script waiting for the path would see
    // nothing until exit. The link already exists at this point, so the script may use either
    // name.
    std::fflush(stdout);
    complain(
        QStringLiteral("serial number %1, %2 used pages, %3")
            .arg(emu.serialNumber())
            .arg(emu.usedPageCounter())
            .arg(pacing ? QStringLiteral("paced at 5760 bytes/s") : QStringLiteral("no pacing")));

    // A request sent between the printing of the path and this line is not lost: it waits in the
    // terminal's buffer until the read notifier reports it.
    Server server(emu, pty.master, pacing);
    // Returns 0 after SIGTERM or SIGINT, through quit(), and 1 when reading from the terminal
    // failed.
    const int rc = QCoreApplication::exec();
    link.remove();
    return rc;
}
