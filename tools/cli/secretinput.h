#pragma once
// Lines typed that must not be seen: read from standard input with the
// terminal's echo off while standard input is a terminal.

#include <QString>

#include <memory>

namespace cli {

class SecretInput {
public:
    // Turns the echo off for the object's lifetime when standard input is a
    // terminal.
    SecretInput();
    ~SecretInput();
    SecretInput(const SecretInput&) = delete;
    SecretInput& operator=(const SecretInput&) = delete;

    // Reads one line (without its line end). On a terminal `prompt` goes to
    // standard error first. False at the end of the input before a line.
    bool readLine(const QString& prompt, QString* line);

private:
    class EchoOff;
    std::unique_ptr<EchoOff> echoOff_; // null: not a terminal
};

} // namespace cli
