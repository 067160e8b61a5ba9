// SPDX-License-Identifier: MIT
#pragma once
// Reading the emulator's image files: a memory image or an indicator image
// of an exact size, checked to be a regular file before it is opened.
#include <QByteArray>
#include <QString>

enum class ImageKind { AnalyzerMemory, Indicator };

// Reads the file at `path` into *data when it holds exactly `size` bytes;
// otherwise says why in *error (when given) and returns false.
bool readImageFile(const QString& path, int size, ImageKind kind, QByteArray* data, QString* error);
