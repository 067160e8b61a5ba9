// SPDX-License-Identifier: MIT
#pragma once
// Lines typed that must not be seen: read from standard input with the
// terminal's echo off while standard input is a terminal.

#include <QString>

#include <memory>

namespace cli {

class SecretInput {
public:
    // The exit code when a signal ends the program at the prompt (Ctrl+C:
    // 130, as a shell reports one ended by SIGINT).
    static constexpr int InterruptedExitCode = 130;

    // Turns the echo off for the object's lifetime when standard input is a
    // terminal. Until then a Ctrl+C, a kill or a hang-up puts the terminal
    // back as it was before the program ends: Ctrl+C with
    // InterruptedExitCode and a line on standard error, the others by the
    // signal itself. Nothing has been changed when that happens.
    SecretInput();
    ~SecretInput();
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;

    enum class Result {
        Line,       // a line was read
        EndOfInput, // the input ended before a line
        NotUtf8,    // the line is no UTF-8 text (a terminal in another encoding)
    };
    // Reads one line (without its line end). On a terminal `prompt` goes to
    // standard error first. Bytes that are not UTF-8 are never taken for
    // text: two different codes would both turn into the same replacement
    // characters.
    Result readLine(const QString& prompt, QString* line);

private:
    class EchoOff;
    std::unique_ptr<EchoOff> echoOff_; // null: not a terminal
};

} // namespace cli
