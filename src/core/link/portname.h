// SPDX-License-Identifier: MIT
#pragma once
// Port names and paths that come from outside the program (the settings
// file, the command line) are checked before a port is opened with them.

#include <QString>

// Longer names are refused; real device paths are far shorter.
constexpr int MaxPortNameLength = 256;

// Why `name` cannot name a port (empty, too long, holds a control character
// such as NUL or a line break); an empty string when it can.
QString portNameProblem(const QString& name);

// A relative path ("sim/port", "./tty") is taken against `workingDir`, as a
// shell would; a bare name ("ttyUSB0", "COM3") and an absolute path are kept.
QString resolvePortPath(const QString& name, const QString& workingDir);
