#include "secretinput.h"

#include <QByteArray>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <string>

// ---- platform: the terminal's echo ----------------------------------------
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>

namespace {
bool stdinIsTerminal() {
    return _isatty(_fileno(stdin)) != 0;
}
} // namespace

class cli::SecretInput::EchoOff {
public:
    EchoOff() {
        handle_ = GetStdHandle(STD_INPUT_HANDLE);
        saved_ = GetConsoleMode(handle_, &mode_) != 0;
        if (saved_) SetConsoleMode(handle_, mode_ & ~DWORD(ENABLE_ECHO_INPUT));
    }
    ~EchoOff() {
        if (saved_) SetConsoleMode(handle_, mode_);
    }

private:
    HANDLE handle_ = nullptr;
    DWORD mode_ = 0;
    bool saved_ = false;
};
#else
#include <termios.h>
#include <unistd.h>

namespace {
bool stdinIsTerminal() {
    return ::isatty(STDIN_FILENO) != 0;
}
} // namespace

// Nothing typed is echoed, the line end neither; lines are still edited
// and ended by the terminal.
class cli::SecretInput::EchoOff {
public:
    EchoOff() {
        saved_ = ::tcgetattr(STDIN_FILENO, &mode_) == 0;
        if (!saved_) return;
        termios quiet = mode_;
        quiet.c_lflag &= tcflag_t(~(ECHO | ECHOE | ECHOK | ECHONL));
        ::tcsetattr(STDIN_FILENO, TCSANOW, &quiet);
    }
    ~EchoOff() {
        if (saved_) ::tcsetattr(STDIN_FILENO, TCSANOW, &mode_);
    }

private:
    termios mode_{};
    bool saved_ = false;
};
#endif
// ---------------------------------------------------------------------------

namespace cli {

SecretInput::SecretInput() {
    if (stdinIsTerminal()) echoOff_ = std::make_unique<EchoOff>();
}

SecretInput::~SecretInput() = default;

bool SecretInput::readLine(const QString& prompt, QString* line) {
    if (echoOff_) {
        std::fputs(prompt.toUtf8().constData(), stderr);
        std::fflush(stderr);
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
    *line = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
    // Nothing of the code stays in this buffer.
    std::fill(bytes.begin(), bytes.end(), '\0');
    return got;
}

} // namespace cli
