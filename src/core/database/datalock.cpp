// SPDX-License-Identifier: MIT
#include "database/datalock.h"

#include "files/atomicfile.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>

// Lets one process at a time write a database by means of a lock file beside it. acquire() creates
// a QLockFile, waits for it, and either keeps it or turns the failure into a Russian message for
// the user. DataFolderLockScope wraps this for a single operation: it takes the lock only if it is
// not held yet and gives back only what it took itself, so a scope inside a longer hold leaves
// that hold in place.
DataFolderLock::DataFolderLock() = default;
DataFolderLock::~DataFolderLock() = default;

QString DataFolderLock::lockFileName(const QString& dbFileName) {
    return dbFileName + QStringLiteral(".lock");
}

bool DataFolderLock::acquire(const QString& dbFileName, int waitMs, QString* reason) {
    // There is no count of holds: a repeated call succeeds without looking at `dbFileName`, and a
    // single release() ends the hold.
    if (isHeld()) return true;
    const QString path = lockFileName(dbFileName);
    lock_ = std::make_unique<QLockFile>(path);
    // Only a lock whose owner process is gone counts as stale: a download
    // at the line rate can hold it well beyond any fixed age.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(waitMs)) return true;

    QString text;
    if (lock_->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host, application;
        text = QStringLiteral("С базой данных в папке ") +
               QDir::toNativeSeparators(QFileInfo(dbFileName).absolutePath()) +
               QStringLiteral(" работает другая программа");
        // The message goes out without the owner's name and process number when they cannot be
        // read from the lock file.
        if (lock_->getLockInfo(&pid, &host, &application))
            text += QStringLiteral(" (%1, процесс %2)")
                        .arg(application.isEmpty() ? QStringLiteral("?") : application)
                        .arg(pid);
        text += QStringLiteral(". Повторите позже.");
    } else {
        // QLockFile keeps no reason of its own: ask the folder.
        QString why = files::writeProbeFailure(QFileInfo(path).absolutePath());
        if (why.isEmpty())
            why = lock_->error() == QLockFile::PermissionError
                      ? QStringLiteral("нет прав на запись")
                      : QStringLiteral("ошибка записи");
        text = QStringLiteral("Не удалось создать файл блокировки ") +
               QDir::toNativeSeparators(path) + QStringLiteral(": ") + why;
    }
    // Dropped only now, because the error code and the owner's details above come from this
    // object.
    lock_.reset();
    if (reason) *reason = text;
    return false;
}

void DataFolderLock::release() {
    lock_.reset(); // unlocks
}

bool DataFolderLock::isHeld() const {
    return lock_ && lock_->isLocked();
}

DataFolderLockScope::DataFolderLockScope(DataFolderLock& lock, const QString& dbFileName,
                                         int waitMs)
    : lock_(lock) {
    // Leaves ok_ at its default true and taken_ at false, so the destructor does not release a
    // lock that somebody further out still needs.
    if (lock_.isHeld()) return;
    ok_ = lock_.acquire(dbFileName, waitMs, &reason_);
    taken_ = ok_;
}

DataFolderLockScope::~DataFolderLockScope() {
    if (taken_) lock_.release();
}
