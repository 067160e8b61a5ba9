// SPDX-License-Identifier: MIT
#include "emulator/imagefiles.h"

#include "files/pathcheck.h"

#include <QFile>

bool readImageFile(const QString& path, int size, ImageKind kind, QByteArray* data,
                   QString* error) {
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    const bool memory = kind == ImageKind::AnalyzerMemory;
    const QString what =
        memory ? QStringLiteral("memory image") : QStringLiteral("indicator image");
    const QString aWhat =
        memory ? QStringLiteral("an analyzer memory image") : QStringLiteral("an indicator image");
    // A pipe given as the image would block the open for good.
    const files::PathCheck check = files::checkPath(path);
    if (!check.problem.isEmpty())
        return fail(QStringLiteral("cannot open %1 %2: %3").arg(what, path, check.problem));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open %1 %2: %3").arg(what, path, f.errorString()));
    // Read one byte more than an image so that a longer file is noticed
    // without reading all of it.
    const QByteArray read = f.read(size + 1);
    if (f.error() != QFileDevice::NoError)
        return fail(QStringLiteral("cannot read %1 %2: %3").arg(what, path, f.errorString()));
    if (read.size() != size)
        return fail(
            QStringLiteral("%1 is not %2: it must hold exactly %3 bytes, it holds %4")
                .arg(path, aWhat, QString::number(size),
                     read.size() > size ? QStringLiteral("more") : QString::number(read.size())));
    *data = read;
    return true;
}
