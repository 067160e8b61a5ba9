// SPDX-License-Identifier: MIT
// ---- Windows: text on the console -----------------------------------------
// The tool writes UTF-8 bytes with line ends of "\n", as on Linux. The C
// runtime's text mode would turn each "\n" into "\r\n": standard output
// and standard error are switched to binary mode, so that a redirected
// output is byte for byte the Linux one. A console shows bytes in its own
// code page (866 or 1251 on a Russian system), and the C runtime hands them
// to it a byte at a time, which a console set to UTF-8 shows as
// replacement characters: text for a console goes through WriteConsoleW
// (writeText). The console's code pages are switched to UTF-8 for the run
// all the same (for what the system and Qt print), and restored at the end
// so the window the tool ran in keeps its own. Made before main() runs by
// the static object below (this file is built into the Windows tool only).
#include "consoletext.h"

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace {

UINT savedOutputCodePage = 0;
UINT savedInputCodePage = 0;

void restoreConsoleCodePages() {
    if (savedOutputCodePage) SetConsoleOutputCP(savedOutputCodePage);
    if (savedInputCodePage) SetConsoleCP(savedInputCodePage);
}

struct ConsoleText {
    ConsoleText() {
        _setmode(_fileno(stdout), _O_BINARY);
        _setmode(_fileno(stderr), _O_BINARY);
        // Zero when the tool has no console (started with its output
        // redirected by a program that has none): nothing to set then.
        savedOutputCodePage = GetConsoleOutputCP();
        savedInputCodePage = GetConsoleCP();
        if (savedOutputCodePage) SetConsoleOutputCP(CP_UTF8);
        if (savedInputCodePage) SetConsoleCP(CP_UTF8); // an access code typed
        std::atexit(restoreConsoleCodePages);
    }
};

const ConsoleText consoleText;

// The console behind `stream`, or null when it is a file, a pipe or a
// device other than a console (NUL).
HANDLE consoleOf(std::FILE* stream) {
    const intptr_t h = _get_osfhandle(_fileno(stream));
    DWORD mode = 0;
    if (h == -1 || !GetConsoleMode(reinterpret_cast<HANDLE>(h), &mode)) return nullptr;
    return reinterpret_cast<HANDLE>(h);
}

// One decoder per stream: a sequence cut off between two writes is kept
// until its end comes.
QStringDecoder& decoderOf(std::FILE* stream) {
    static QStringDecoder out(QStringConverter::Utf8);
    static QStringDecoder err(QStringConverter::Utf8);
    static QStringDecoder other(QStringConverter::Utf8);
    return stream == stdout ? out : stream == stderr ? err : other;
}

} // namespace

namespace cli {

void writeText(std::FILE* stream, const QByteArray& bytes) {
    HANDLE console = consoleOf(stream);
    if (!console) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        return;
    }
    std::fflush(stream); // what was written before comes first
    const QString text = decoderOf(stream)(bytes);
    const auto* p = reinterpret_cast<const wchar_t*>(text.utf16());
    qsizetype left = text.size();
    // A console takes a limited amount at once; a pair of surrogates is
    // never cut.
    constexpr qsizetype Piece = 8192;
    while (left > 0) {
        qsizetype n = std::min(left, Piece);
        if (n < left && QChar::isHighSurrogate(p[n - 1])) --n;
        DWORD written = 0;
        if (!WriteConsoleW(console, p, DWORD(n), &written, nullptr) || written == 0) {
            // The rest as bytes: a failure there is found when the stream
            // is flushed, as for a file.
            const QByteArray rest = QString::fromWCharArray(p, left).toUtf8();
            std::fwrite(rest.constData(), 1, size_t(rest.size()), stream);
            return;
        }
        p += written;
        left -= qsizetype(written);
    }
}

} // namespace cli
// ---------------------------------------------------------------------------
