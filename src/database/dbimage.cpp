#include "database/dbimage.h"

#include "database/indicatordb.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace dbfiles {

ImageReadResult ReadDatabaseImage(const QString& fileName) {
    ImageReadResult r;
    if (!QFileInfo::exists(fileName)) {
        r.status = ImageRead::Missing;
        return r;
    }
    QFile f(fileName);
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

bool WriteDatabaseImage(const QString& fileName, const QByteArray& image, QString* reason) {
    auto fail = [reason](const QString& why) {
        if (reason) *reason = why;
        return false;
    };
    QSaveFile f(fileName); // never falls back to writing the target in place
    if (!f.open(QIODevice::WriteOnly)) return fail(f.errorString());
    // A short write is retried so that the real cause (no space, file size
    // limit) is what gets reported.
    qint64 done = 0;
    while (done < image.size()) {
        const qint64 n = f.write(image.constData() + done, image.size() - done);
        if (n <= 0) return fail(f.errorString()); // the destructor removes the temporary file
        done += n;
    }
    if (!f.commit()) return fail(f.errorString());
    return true;
}

} // namespace dbfiles
