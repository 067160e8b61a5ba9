// SPDX-License-Identifier: MIT
// corrodat-cli's side of the system's console, built from the tool's own
// files: an interrupt (Ctrl+C, and on Windows the console window closed),
// an access code typed without echo, and the tool's text on a console and
// redirected. On Windows the test gets a console of its own without a
// window (a pseudo console, which Wine has too), held open by a child
// process; its screen and its input are read and written through the
// console calls.

#include "clioutput.h"
#include "interruptwatch.h"
#include "secretinput.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <future>
#include <thread>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_WIN
// Not in every SDK's headers (Windows 10 1809).
#ifndef PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE
#define PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE 0x00020016
#endif
constexpr char HoldConsoleArgument[] = "--hold-console";

// Opens `path` for the C runtime's descriptor `fd` (0, 1 or 2) in place of
// what it had, and makes the system's handle of it the same; undone by the
// destructor.
class StdRedirect {
public:
    StdRedirect(int fd, HANDLE handle) : fd_(fd) {
        std::fflush(nullptr);
        saved_ = _dup(fd);
        savedHandle_ = GetStdHandle(stdId());
        HANDLE copy = nullptr;
        DuplicateHandle(GetCurrentProcess(), handle, GetCurrentProcess(), &copy, 0, FALSE,
                        DUPLICATE_SAME_ACCESS);
        const int newFd = _open_osfhandle(intptr_t(copy), _O_BINARY);
        _dup2(newFd, fd);
        _close(newFd);
        SetStdHandle(stdId(), HANDLE(_get_osfhandle(fd)));
        if (fd == 0) clearerr(stdin);
    }
    ~StdRedirect() {
        std::fflush(nullptr);
        _dup2(saved_, fd_);
        _close(saved_);
        SetStdHandle(stdId(), savedHandle_);
        if (fd_ == 0) clearerr(stdin);
    }

private:
    DWORD stdId() const {
        return fd_ == 0 ? STD_INPUT_HANDLE : fd_ == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
    }
    int fd_;
    int saved_ = -1;
    HANDLE savedHandle_ = nullptr;
};

HANDLE openFile(const QString& path, bool write) {
    const QString native = QDir::toNativeSeparators(path);
    return CreateFileW(reinterpret_cast<const wchar_t*>(native.utf16()),
                       write ? GENERIC_WRITE : GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, write ? CREATE_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Keys typed on the console: each character pressed and let go.
bool type(HANDLE input, const QString& text) {
    QList<INPUT_RECORD> records;
    for (const QChar c : text) {
        for (const BOOL down : {TRUE, FALSE}) {
            INPUT_RECORD r{};
            r.EventType = KEY_EVENT;
            r.Event.KeyEvent.bKeyDown = down;
            r.Event.KeyEvent.wRepeatCount = 1;
            r.Event.KeyEvent.uChar.UnicodeChar = c.unicode();
            r.Event.KeyEvent.wVirtualKeyCode = c == QLatin1Char('\r') ? VK_RETURN : 0;
            records << r;
        }
    }
    DWORD n = 0;
    return WriteConsoleInputW(input, records.data(), DWORD(records.size()), &n) &&
           n == DWORD(records.size());
}

// The screen's lines, trailing blanks cut, up to the last line not blank.
QStringList screenLines(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!GetConsoleScreenBufferInfo(screen, &info)) return {"(no screen)"};
    QStringList lines;
    for (SHORT y = 0; y < info.dwSize.Y; ++y) {
        QList<wchar_t> row(info.dwSize.X);
        DWORD n = 0;
        ReadConsoleOutputCharacterW(screen, row.data(), DWORD(row.size()), COORD{0, y}, &n);
        lines << QString::fromWCharArray(row.data(), int(n)).trimmed();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

void clearScreen(HANDLE screen) {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    GetConsoleScreenBufferInfo(screen, &info);
    DWORD n = 0;
    FillConsoleOutputCharacterW(screen, L' ', DWORD(info.dwSize.X) * DWORD(info.dwSize.Y),
                                COORD{0, 0}, &n);
    SetConsoleCursorPosition(screen, COORD{0, 0});
}
#else
// The same for POSIX descriptors.
class StdRedirect {
public:
    StdRedirect(int fd, int target) : fd_(fd) {
        std::fflush(nullptr);
        saved_ = ::dup(fd);
        ::dup2(target, fd);
        ::close(target);
        if (fd == 0) clearerr(stdin);
    }
    ~StdRedirect() {
        std::fflush(nullptr);
        ::dup2(saved_, fd_);
        ::close(saved_);
        if (fd_ == 0) clearerr(stdin);
    }

private:
    int fd_;
    int saved_ = -1;
};
#endif

StdRedirect* redirect(int fd, const QString& path, bool write) {
#ifdef Q_OS_WIN
    HANDLE h = openFile(path, write);
    if (h == INVALID_HANDLE_VALUE) return nullptr;
    auto* r = new StdRedirect(fd, h);
    CloseHandle(h);
    return r;
#else
    const int target = ::open(QFile::encodeName(path).constData(),
                              write ? O_WRONLY | O_CREAT | O_TRUNC : O_RDONLY, 0600);
    return target < 0 ? nullptr : new StdRedirect(fd, target);
#endif
}

QString nullDevice() {
#ifdef Q_OS_WIN
    return QStringLiteral("NUL");
#else
    return QStringLiteral("/dev/null");
#endif
}

} // namespace

class TestCliConsole : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();

    void consoleEvent_data();
    void consoleEvent();
    void accessCodeOnConsole_data();
    void accessCodeOnConsole();
    void accessCodeRedirected_data();
    void accessCodeRedirected();
    void textOnConsole_data();
    void textOnConsole();
    void textRedirected();
    // Last: on Windows the event goes to every process of the console.
    void interruptDelivered();

private:
#ifdef Q_OS_WIN
    using CreatePseudoConsoleFn = HRESULT(WINAPI*)(COORD, HANDLE, HANDLE, DWORD, void**);
    using ClosePseudoConsoleFn = void(WINAPI*)(void*);
    void* pseudoConsole_ = nullptr;
    ClosePseudoConsoleFn closePseudoConsole_ = nullptr;
    HANDLE pipes_[4] = {};
    PROCESS_INFORMATION holder_{};
    QString noConsole_; // why there is none
    HANDLE input_ = INVALID_HANDLE_VALUE;
#endif
};

void TestCliConsole::initTestCase() {
#ifdef Q_OS_WIN
    // A console without a window: a pseudo console (Windows 10 1809 and
    // later, Wine), kept by a child that waits in it; this process then
    // attaches to it.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto create = reinterpret_cast<CreatePseudoConsoleFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "CreatePseudoConsole")));
    closePseudoConsole_ = reinterpret_cast<ClosePseudoConsoleFn>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "ClosePseudoConsole")));
    if (!create || !closePseudoConsole_) {
        noConsole_ = QStringLiteral("this Windows has no pseudo consoles");
        return;
    }
    QVERIFY(CreatePipe(&pipes_[0], &pipes_[1], nullptr, 0));
    QVERIFY(CreatePipe(&pipes_[2], &pipes_[3], nullptr, 0));
    QCOMPARE(create(COORD{80, 25}, pipes_[0], pipes_[3], 0, &pseudoConsole_), S_OK);
    // Its output is drained, so that the console never waits on a full pipe.
    std::thread([out = pipes_[2]] {
        char buf[4096];
        DWORD n = 0;
        while (ReadFile(out, buf, sizeof buf, &n, nullptr) && n > 0) {
        }
    }).detach();
    SIZE_T size = 0;
    InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    QByteArray list(int(size), '\0');
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list.data());
    QVERIFY(InitializeProcThreadAttributeList(attributes, 1, 0, &size));
    QVERIFY(UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_PSEUDOCONSOLE,
                                      pseudoConsole_, sizeof pseudoConsole_, nullptr, nullptr));
    STARTUPINFOEXW si{};
    si.StartupInfo.cb = sizeof si;
    si.lpAttributeList = attributes;
    std::wstring command =
        L"\"" + QDir::toNativeSeparators(QCoreApplication::applicationFilePath()).toStdWString() +
        L"\" " + QString::fromLatin1(HoldConsoleArgument).toStdWString();
    const BOOL started =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE,
                       EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr, &si.StartupInfo, &holder_);
    DeleteProcThreadAttributeList(attributes);
    QVERIFY(started);
    // The child attaches as it starts; a try before that may leave this
    // process half attached, so each try starts from no console.
    bool attached = false;
    for (int i = 0; i < 100 && !attached; ++i) {
        FreeConsole();
        Sleep(100);
        attached = AttachConsole(holder_.dwProcessId) != 0;
    }
    QVERIFY(attached);
    input_ = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE,
                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    QVERIFY(input_ != INVALID_HANDLE_VALUE);
#endif
}

void TestCliConsole::cleanupTestCase() {
#ifdef Q_OS_WIN
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
    FreeConsole();
    if (holder_.hProcess) {
        TerminateProcess(holder_.hProcess, 0);
        WaitForSingleObject(holder_.hProcess, 10000);
        CloseHandle(holder_.hProcess);
        CloseHandle(holder_.hThread);
    }
    if (pseudoConsole_) closePseudoConsole_(pseudoConsole_);
#endif
}

// ---- an interrupt ---------------------------------------------------------

void TestCliConsole::consoleEvent_data() {
    QTest::addColumn<int>("event");
    QTest::addColumn<bool>("handled");
    QTest::addColumn<bool>("waits"); // for the process to end before it returns
    QTest::addColumn<bool>("secondHandled");
#ifdef Q_OS_WIN
    QTest::newRow("Ctrl+C") << int(CTRL_C_EVENT) << true << false << false;
    QTest::newRow("Ctrl+Break") << int(CTRL_BREAK_EVENT) << true << false << false;
    QTest::newRow("console window closed") << int(CTRL_CLOSE_EVENT) << true << true << true;
    QTest::newRow("log-off") << int(CTRL_LOGOFF_EVENT) << true << true << true;
    QTest::newRow("shut-down") << int(CTRL_SHUTDOWN_EVENT) << true << true << true;
    QTest::newRow("another event") << 77 << false << false << false;
#else
    QTest::newRow("no console events") << 0 << false << false << false;
#endif
}

// The handler as the system calls it, on a thread of its own. Windows ends
// the process as soon as the handler of a close event returns (and no
// program can close a console window under test), so this is where the
// close is tested: the command is stopped from the event loop, as after
// Ctrl+C, while the handler waits for the process to end.
void TestCliConsole::consoleEvent() {
#ifdef Q_OS_WIN
    QFETCH(int, event);
    QFETCH(bool, handled);
    QFETCH(bool, waits);
    QFETCH(bool, secondHandled);
    int stops = 0;
    cli::InterruptWatch watch([&] { ++stops; });
    QVERIFY(!watch.interrupted());

    std::atomic<bool> waiting{false};
    std::promise<void> end;
    std::shared_future<void> ended = end.get_future().share();
    const auto waitForEnd = [&] {
        waiting = true;
        ended.wait();
    };
    std::future<bool> first = std::async(std::launch::async, [&] {
        return cli::InterruptWatch::handleConsoleEvent(DWORD(event), waitForEnd);
    });
    if (handled) {
        // The stop comes from the event loop, while a close still waits.
        QTRY_COMPARE_WITH_TIMEOUT(stops, 1, 10000);
        QVERIFY(watch.interrupted());
        QCOMPARE(waiting.load(), waits);
        QCOMPARE(first.wait_for(std::chrono::seconds(waits ? 0 : 10)),
                 waits ? std::future_status::timeout : std::future_status::ready);
    }
    end.set_value();
    QCOMPARE(first.get(), handled);
    if (!handled) {
        QCoreApplication::processEvents();
        QCOMPARE(stops, 0);
        QVERIFY(!watch.interrupted());
        return;
    }
    // A second Ctrl+C gets the default action (the process ends); a close
    // after anything is still waited for.
    QCOMPARE(cli::InterruptWatch::handleConsoleEvent(DWORD(event), [] {}), secondHandled);
#else
    QSKIP("console control events are Windows's; SIGINT is tested in interruptDelivered");
#endif
}

// The real thing: Ctrl+C as the system delivers it to the process.
void TestCliConsole::interruptDelivered() {
    int stops = 0;
    cli::InterruptWatch watch([&] { ++stops; });
#ifdef Q_OS_WIN
    if (!noConsole_.isEmpty()) QSKIP(qPrintable(noConsole_));
    SetConsoleCtrlHandler(nullptr, FALSE); // Ctrl+C not ignored by this process
    QVERIFY(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
#else
    QCOMPARE(std::raise(SIGINT), 0);
#endif
    QTRY_COMPARE_WITH_TIMEOUT(stops, 1, 10000);
    QVERIFY(watch.interrupted());
}

// ---- an access code -------------------------------------------------------

void TestCliConsole::accessCodeOnConsole_data() {
    QTest::addColumn<int>("mode"); // the console's input mode before
#ifdef Q_OS_WIN
    QTest::newRow("line mode with echo")
        << int(ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT | ENABLE_PROCESSED_INPUT | ENABLE_INSERT_MODE);
    QTest::newRow("left raw by another program") << int(ENABLE_PROCESSED_INPUT);
#else
    QTest::newRow("no console") << 0;
#endif
}

// Typed on a console set to the DOS code page of a Russian system: the
// code is read as typed, nothing is echoed while it is, and the console is
// as it was afterwards.
void TestCliConsole::accessCodeOnConsole() {
#ifdef Q_OS_WIN
    QFETCH(int, mode);
    if (!noConsole_.isEmpty()) QSKIP(qPrintable(noConsole_));
    const UINT inputCodePage = GetConsoleCP();
    QVERIFY(SetConsoleCP(866));
    QVERIFY(SetConsoleMode(input_, DWORD(mode)));
    FlushConsoleInputBuffer(input_);
    {
        StdRedirect in(0, input_);
        cli::SecretInput secret;
        DWORD quiet = 0;
        QVERIFY(GetConsoleMode(input_, &quiet));
        QVERIFY(!(quiet & ENABLE_ECHO_INPUT));
        QVERIFY(quiet & ENABLE_LINE_INPUT);      // edited and ended by Return
        QVERIFY(quiet & ENABLE_PROCESSED_INPUT); // Ctrl+C stays an interrupt
        QVERIFY(type(input_, QStringLiteral("тайна 77\r")));
        QString line;
        QCOMPARE(secret.readLine(QStringLiteral("Код: "), &line), cli::SecretInput::Result::Line);
        QCOMPARE(line, QStringLiteral("тайна 77"));
        // Ctrl+Z and Return: the end of the input, as cmd takes it.
        QVERIFY(type(input_, QStringLiteral("\x1a\r")));
        QCOMPARE(secret.readLine(QStringLiteral("Код: "), &line),
                 cli::SecretInput::Result::EndOfInput);
        QVERIFY(line.isEmpty());
    }
    DWORD after = 0;
    QVERIFY(GetConsoleMode(input_, &after));
    QCOMPARE(int(after), mode);
    SetConsoleCP(inputCodePage);
#else
    QSKIP("a terminal's echo is tested through a pseudo-terminal in tst_cliservice");
#endif
}

void TestCliConsole::accessCodeRedirected_data() {
    QTest::addColumn<QByteArray>("input"); // empty: the null device
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("file") << QByteArray("тайна 77\nвторая\n") << QStringList{"тайна 77", "вторая"};
    QTest::newRow("file with CR LF")
        << QByteArray("тайна 77\r\nвторая\r\n") << QStringList{"тайна 77", "вторая"};
    QTest::newRow("no line end at the end") << QByteArray("тайна") << QStringList{"тайна"};
    QTest::newRow("null device") << QByteArray() << QStringList{};
}

// Standard input from a file, a pipe or the null device: the lines are
// read, and no prompt is written (nobody would see it).
void TestCliConsole::accessCodeRedirected() {
    QFETCH(QByteArray, input);
    QFETCH(QStringList, lines);
    QTemporaryDir dir;
    QString inputFile = nullDevice();
    if (!input.isEmpty()) {
        inputFile = dir.filePath(QStringLiteral("input.txt"));
        QFile f(inputFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(input);
    }
    const QString errFile = dir.filePath(QStringLiteral("err.txt"));
    QStringList read;
    {
        std::unique_ptr<StdRedirect> in(redirect(0, inputFile, false));
        QVERIFY(in);
        std::unique_ptr<StdRedirect> err(redirect(2, errFile, true));
        QVERIFY(err);
        cli::SecretInput secret;
        QString line;
        while (read.size() < 5 &&
               secret.readLine(QStringLiteral("Код: "), &line) == cli::SecretInput::Result::Line)
            read << line;
    }
    QCOMPARE(read, lines);
    QFile err(errFile);
    QVERIFY(err.open(QIODevice::ReadOnly));
    QCOMPARE(err.readAll(), QByteArray());
}

// ---- the tool's text ------------------------------------------------------

void TestCliConsole::textOnConsole_data() {
    QTest::addColumn<int>("codePage"); // the console's output code page
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::addColumn<QStringList>("shown");
    const QByteArray line = QStringLiteral("Анализатор ДЗМ: 5 записей\n").toUtf8();
    const QByteArray second = QStringLiteral("Индикатор № 12 — «труба»\n").toUtf8();
    const QStringList both{QStringLiteral("Анализатор ДЗМ: 5 записей"),
                           QStringLiteral("Индикатор № 12 — «труба»")};
    for (const int cp : {866, 1251, 65001}) {
        QTest::addRow("code page %d", cp) << cp << QByteArrayList{line, second} << both;
        // A letter's two bytes in two writes.
        QTest::addRow("code page %d, a letter cut in two", cp)
            << cp << QByteArrayList{line.left(1), line.mid(1) + second.left(3), second.mid(3)}
            << both;
    }
}

// What the tool prints (through its own writer), as the console shows it.
void TestCliConsole::textOnConsole() {
#ifdef Q_OS_WIN
    QFETCH(int, codePage);
    QFETCH(QByteArrayList, pieces);
    QFETCH(QStringList, shown);
    if (!noConsole_.isEmpty()) QSKIP(qPrintable(noConsole_));
    HANDLE screen =
        CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
    QVERIFY(screen != INVALID_HANDLE_VALUE);
    const UINT outputCodePage = GetConsoleOutputCP();
    QVERIFY(SetConsoleOutputCP(UINT(codePage)));
    clearScreen(screen);
    {
        StdRedirect out(1, screen);
        for (const QByteArray& piece : pieces)
            cli::writeOut(piece);
    }
    QCOMPARE(screenLines(screen), shown);
    SetConsoleOutputCP(outputCodePage);
    CloseHandle(screen);
#else
    QSKIP("a terminal takes the UTF-8 bytes as they are; the console calls are Windows's");
#endif
}

// Redirected to a file, the bytes are the UTF-8 as given, "\n" kept (no
// CR added on Windows), whatever the console.
void TestCliConsole::textRedirected() {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("out.txt"));
    const QByteArray text = QStringLiteral("Анализатор ДЗМ\nстрока 2\n").toUtf8();
    {
        std::unique_ptr<StdRedirect> out(redirect(1, file, true));
        QVERIFY(out);
        cli::writeOut(text.left(1));
        cli::writeOut(text.mid(1));
    }
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), text);
}

int main(int argc, char** argv) {
#ifdef Q_OS_WIN
    // The child that keeps the pseudo console open.
    if (argc == 2 && std::strcmp(argv[1], HoldConsoleArgument) == 0) {
        Sleep(10 * 60 * 1000);
        return 0;
    }
#endif
    QCoreApplication app(argc, argv);
    TestCliConsole test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cliconsole.moc"
