// SPDX-License-Identifier: MIT
#include "secretinput.h"

#include "consoletext.h"

#include <QByteArray>
#include <QStringDecoder>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <string>

// ---- platform: the terminal's echo ----------------------------------------
#ifdef Q_OS_WIN
#include <windows.h>

namespace {
// The console of standard input, or null. A console, not any character
// device: _isatty() says yes to NUL too.
HANDLE consoleInput() {
    HANDLE h = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    return h && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode) ? h : nullptr;
}

bool stdinIsTerminal() {
    return consoleInput() != nullptr;
}

// The input ends with Ctrl+Z at the start of a line, as in cmd.
constexpr wchar_t EndOfInputChar = 0x1A;
} // namespace

// Nothing typed is echoed; the console still edits the line and ends it
// with Return, and Ctrl+C stays a signal, whatever mode it was left in.
class cli::SecretInput::EchoOff {
public:
    EchoOff() {
        handle_ = consoleInput();
        saved_ = handle_ && GetConsoleMode(handle_, &mode_) != 0;
        if (saved_)
            SetConsoleMode(handle_, (mode_ | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                                        ~DWORD(ENABLE_ECHO_INPUT));
    }
    ~EchoOff() {
        if (saved_) SetConsoleMode(handle_, mode_);
    }

    // Reads the line as the console holds it, in UTF-16: through standard
    // input's bytes it would come in the console's input code page, which
    // need not be UTF-8 (and not every Windows gives UTF-8 right).
    SecretInput::Result readLine(QString* line) {
        std::wstring text;
        wchar_t buffer[256];
        bool got = false;
        for (;;) {
            DWORD n = 0;
            if (!ReadConsoleW(handle_, buffer, DWORD(std::size(buffer)), &n, nullptr) || n == 0)
                break;
            got = true;
            text.append(buffer, n);
            SecureZeroMemory(buffer, sizeof buffer);
            if (text.back() == L'\n') break;
        }
        while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
            text.pop_back();
        if (got && text.size() == 1 && text[0] == EndOfInputChar) {
            text.clear();
            got = false;
        }
        *line = QString::fromStdWString(text);
        SecureZeroMemory(text.data(), text.size() * sizeof(wchar_t));
        return got ? SecretInput::Result::Line : SecretInput::Result::EndOfInput;
    }
    bool fromConsole() const { return saved_; }

private:
    HANDLE handle_ = nullptr;
    DWORD mode_ = 0;
    bool saved_ = false;
};
#else
#include <csignal>
#include <cstring>
#include <termios.h>
#include <unistd.h>

namespace {
bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}

// What the signal handler needs, set before it is installed: it may touch
// nothing else.
termios savedMode{};
volatile std::sig_atomic_t restoreOnSignal = 0;
constexpr int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int EndingSignalCount = int(sizeof EndingSignals / sizeof EndingSignals[0]);
// The prompt's line is ended first: the Return that would have ended it
// was never typed.
constexpr char InterruptedLine[] = u8"\nПароль не изменён: ввод прерван.\n";

// Only async-signal-safe calls here (tcsetattr, write, _exit, signal, raise).
extern "C" void onSignalAtPrompt(int signalNumber) {
    if (restoreOnSignal) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedMode);
    if (signalNumber == SIGINT) {
        const ssize_t n = ::write(STDERR_FILENO, InterruptedLine, sizeof InterruptedLine - 1);
        (void)n;
        ::_exit(cli::SecretInput::InterruptedExitCode);
    }
    // Any other ends the program as it would have without this handler;
    // the signal stays blocked until the handler returns.
    ::signal(signalNumber, SIG_DFL);
    ::raise(signalNumber);
}
} // namespace

// Nothing typed is echoed, the line end neither; lines are still edited
// and ended by the terminal. A signal that ends the program while the echo
// is off puts the terminal back first.
class cli::SecretInput::EchoOff {
public:
    EchoOff() {
        saved_ = ::tcgetattr(STDIN_FILENO, &mode_) == 0;
        if (!saved_) return;
        savedMode = mode_;
        restoreOnSignal = 1;
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = onSignalAtPrompt;
        sigemptyset(&sa.sa_mask);
        for (int sig : EndingSignals)
            sigaddset(&sa.sa_mask, sig); // one handler at a time
        for (int i = 0; i < EndingSignalCount; ++i) {
            struct sigaction& was = previous_[i];
            // A signal ignored (nohup, a background job) stays ignored.
            installed_[i] = ::sigaction(EndingSignals[i], nullptr, &was) == 0 &&
                            was.sa_handler != SIG_IGN &&
                            ::sigaction(EndingSignals[i], &sa, nullptr) == 0;
        }
        termios quiet = mode_;
        quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (!saved_) return;
        ::tcsetattr(STDIN_FILENO, TCSANOW, &mode_);
        for (int i = 0; i < EndingSignalCount; ++i)
            if (installed_[i]) ::sigaction(EndingSignals[i], &previous_[i], nullptr);
        restoreOnSignal = 0;
    }

    SecretInput::Result readLine(QString*) { return SecretInput::Result::EndOfInput; }
    bool fromConsole() const { return false; } // the terminal's bytes, through stdin

private:
    termios mode_{};
    bool saved_ = false;
    struct sigaction previous_[EndingSignalCount] {};
    bool installed_[EndingSignalCount] = {};
};
#endif
// ---------------------------------------------------------------------------

namespace cli {

SecretInput::SecretInput() {
    if (stdinIsTerminal()) echoOff_ = std::make_unique<EchoOff>();
}

SecretInput::~SecretInput() = default;

SecretInput::Result SecretInput::readLine(const QString& prompt, QString* line) {
    if (echoOff_) {
        writeText(stderr, prompt.toUtf8());
        std::fflush(stderr);
    }
    if (echoOff_ && echoOff_->fromConsole()) {
        const Result r = echoOff_->readLine(line);
        std::fputc('\n', stderr); // the Return typed was not echoed
        std::fflush(stderr);
        return r;
    }
    std::string bytes;
    bool got = false;
    for (int c = std::getc(stdin); c != EOF; c = std::getc(stdin)) {
        got = true;
        if (c == '\n') break;
        bytes.push_back(char(c));
    }
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    if (echoOff_) {
        // The Return typed was not echoed: end the prompt's line.
        std::fputc('\n', stderr);
        std::fflush(stderr);
    }
    // Stateless: a sequence cut off at the line's end is an error too.
    QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    *line = decode(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    // Nothing of the code stays in this buffer.
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (decode.hasError()) {
        line->fill(QLatin1Char('\0'));
        line->clear();
        return Result::NotUtf8;
    }
    return got ? Result::Line : Result::EndOfInput;
}

} // namespace cli
