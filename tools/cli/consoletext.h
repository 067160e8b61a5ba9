// SPDX-License-Identifier: MIT
#pragma once
// The tool's text on standard output and standard error: UTF-8 with "\n"
// line ends, so that output redirected to a file or a pipe is byte for byte
// the same on every system. A Windows console is given the text through its
// own wide-character call instead, so that it shows Cyrillic whatever its
// code page (consoletext_win.cpp; consoletext.cpp elsewhere).

#include <QByteArray>

#include <cstdio>

namespace cli {

// Writes `bytes` to `stream` (standard output or standard error). On a
// console, what the stream holds buffered goes first, and a UTF-8 sequence
// cut off at the end of `bytes` is completed by the next call.
void writeText(std::FILE* stream, const QByteArray& bytes);

} // namespace cli
