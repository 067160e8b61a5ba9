// SPDX-License-Identifier: MIT
#pragma once
// The lock of the data folder. Whoever writes Corrodat.Fbd holds it: the
// program around each save, corrodat-cli for a whole load, download, merge
// and save. Two copies that each merged into what they had loaded would
// otherwise both save, and the later save would drop the other's records.

#include <QString>
#include <memory>

class QLockFile;

class DataFolderLock {
public:
    // How long a second writer waits for the first before it gives up.
    static constexpr int DefaultWaitMs = 3000;

    DataFolderLock();
    ~DataFolderLock();
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // The lock file beside the database file.
    static QString lockFileName(const QString& dbFileName);

    // Takes the lock of the folder of `dbFileName`, waiting up to `waitMs`.
    // False with *reason (who holds it, or why it could not be made).
    bool acquire(const QString& dbFileName, int waitMs, QString* reason);
    void release();
    bool isHeld() const;

private:
    std::unique_ptr<QLockFile> lock_;
};

// Holds the lock for one operation unless it is held already (corrodat-cli
// keeps it for the whole run, and the operation runs inside that).
class DataFolderLockScope {
public:
    DataFolderLockScope(DataFolderLock& lock, const QString& dbFileName,
                        int waitMs = DataFolderLock::DefaultWaitMs);
    ~DataFolderLockScope();
    DataFolderLockScope(const DataFolderLockScope&) = delete;
    DataFolderLockScope& operator=(const DataFolderLockScope&) = delete;

    bool ok() const { return ok_; }
    QString reason() const { return reason_; }

private:
    DataFolderLock& lock_;
    bool ok_ = true;
    bool taken_ = false;
    QString reason_;
};
