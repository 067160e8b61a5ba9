// SPDX-License-Identifier: MIT
#pragma once
// Things that stand where a file is expected: a named pipe, a link loop, a
// folder, a broken link, a device node, a link to a regular file. Made for
// the tests of every reader and writer, and described (without opening
// them) so that a test can tell they stayed as they were.

#include <QByteArray>
#include <QString>
#include <utility>

enum class PathShape { Fifo, LinkLoop, Directory, BrokenLink, Device, LinkToFile };

// Every shape with a row name, for _data() tables.
extern const std::pair<const char*, PathShape> AllPathShapes[6];

// Puts `shape` at `path`. A broken link points into `aside`; a link to a file
// points to aside/<path's file name>, which gets `content`. A device is a
// node of the null device of its own (root only), so that nothing under
// /dev is at stake when a check is missing. False with `why` set when the
// shape cannot be made on this system or by this user (a reason to skip),
// false with `why` empty when making it failed.
bool makePathShape(PathShape shape, const QString& path, const QString& aside,
                   const QByteArray& content, QString* why);

// What stands at `path` as the system sees it, without following a link or
// opening anything: "fifo", "link to <target>", "folder of <names>",
// "device <major>,<minor>", "file <digest>", "nothing".
QString describePath(const QString& path);

// The words of the reason the program gives for each shape (empty for a
// link to a file, which is no reason to refuse).
QString refusalFor(PathShape shape);
