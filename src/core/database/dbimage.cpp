// SPDX-License-Identifier: MIT
#include "database/dbimage.h"

#include "database/indicatordb.h"
#include "files/atomicfile.h"
#include "files/pathcheck.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace dbfiles {

ImageReadResult readDatabaseImage(const QString& fileName) {
    ImageReadResult r;
    const files::PathCheck path = files::checkPath(fileName);
    if (path.kind == files::PathKind::Missing) {
        // "Not found" only when the folder could be looked into; otherwise
        // what is wrong with the folder is the reason.
        const QString problem = files::dataFolderProblem(QFileInfo(fileName).absolutePath());
        r.status = problem.isEmpty() ? ImageRead::Missing : ImageRead::Unreadable;
        r.reason = problem;
        return r;
    }
    // A pipe in its place would block the open below for good, a device
    // would be read as if it were the database.
    if (!path.readable()) {
        r.status = ImageRead::Unreadable;
        r.reason = path.problem;
        return r;
    }
    QFile f(path.target);
    if (!f.open(QIODevice::ReadOnly)) {
        r.status = ImageRead::Unreadable;
        r.reason = f.errorString();
        return r;
    }
    // One byte more than a valid file is enough to tell it is too long; a
    // huge file is never pulled into memory.
    QByteArray data = f.read(IndicatorDb::FileSize + 1);
    if (f.error() != QFileDevice::NoError) {
        r.status = ImageRead::Unreadable;
        r.reason = f.errorString();
        return r;
    }
    if (data.size() != IndicatorDb::FileSize) {
        r.status = ImageRead::WrongSize;
        r.size =
            data.size() > IndicatorDb::FileSize ? qMax<qint64>(f.size(), data.size()) : data.size();
        return r;
    }
    r.status = ImageRead::Ok;
    r.image = std::move(data);
    return r;
}

bool writeDatabaseImage(const QString& fileName, const QByteArray& image, QString* reason) {
    return files::writeFileAtomically(fileName, image, reason);
}

QByteArray imageDigest(const QByteArray& image) {
    return QCryptographicHash::hash(image, QCryptographicHash::Sha256);
}

} // namespace dbfiles
