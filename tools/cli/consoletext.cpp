// SPDX-License-Identifier: MIT
// ---- POSIX: text on the terminal ------------------------------------------
// A terminal takes the UTF-8 bytes as they are (consoletext_win.cpp is the
// Windows side; tools/cli/CMakeLists.txt picks the file).
#include "consoletext.h"

namespace cli {

void writeText(std::FILE* stream, const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
}

} // namespace cli
// ---------------------------------------------------------------------------
