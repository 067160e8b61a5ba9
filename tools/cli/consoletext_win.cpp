// ---- Windows: text on the console -----------------------------------------
// The tool writes UTF-8 bytes with line ends of "\n", as on Linux. The C
// runtime's text mode would turn each "\n" into "\r\n" and a console shows
// bytes in its own code page (866 or 1251 on a Russian system): standard
// output and standard error are switched to binary mode, so that a
// redirected output is byte for byte the Linux one, and the console's code
// pages to UTF-8 for the run, restored at the end so the window the tool
// ran in keeps its own. Made before main() runs by the static object below
// (this file is built into the Windows tool only).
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

} // namespace
// ---------------------------------------------------------------------------
