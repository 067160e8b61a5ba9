// SPDX-License-Identifier: MIT
#include "files/fileerror.h"

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>

namespace files {

namespace {

// Qt tells an open that failed from nothing else: the folder tells more.
QString openFailure(const QString& fileName) {
    const QFileInfo file(fileName);
    const QFileInfo folder(file.absolutePath());
    // The disk is looked at now, after the open has failed, and the checks run from the outside
    // in: the permission test below means something only once the folder is known to exist and to
    // be a folder.
    if (!folder.exists())
        return QStringLiteral("папки ") + QDir::toNativeSeparators(folder.filePath()) +
               QStringLiteral(" нет");
    if (!folder.isDir()) return QStringLiteral("путь к файлу проходит через файл, а не папку");
    // An existing file is judged by its own write permission, a missing one by the folder's,
    // because making a file needs the right to write in its folder.
    if (file.exists() ? !file.isWritable() : !folder.isWritable())
        return QStringLiteral("нет права на запись");
    return QStringLiteral("файл не открывается");
}

} // namespace

QString failureReason(const QFileDevice& file) {
    // The device keeps only its last error, and a new open clears it, so ask before the same
    // object is used again.
    switch (file.error()) {
    case QFileDevice::OpenError:
        return openFailure(file.fileName());
    case QFileDevice::ReadError:
        return QStringLiteral("ошибка чтения");
    case QFileDevice::WriteError:
        return QStringLiteral("ошибка записи");
    case QFileDevice::ResourceError:
        // ENOSPC on a write, too many open files on an open.
        return QStringLiteral("на диске нет места или системе не хватает ресурсов");
    case QFileDevice::FatalError:
        return QStringLiteral("неисправимая ошибка файловой системы");
    case QFileDevice::AbortError:
        return QStringLiteral("операция с файлом прервана");
    case QFileDevice::TimeOutError:
        return QStringLiteral("истекло время ожидания");
    case QFileDevice::RemoveError:
        return QStringLiteral("файл не удаляется");
    case QFileDevice::RenameError:
        return QStringLiteral("файл не переименовывается");
    case QFileDevice::PositionError:
        return QStringLiteral("ошибка позиционирования в файле");
    case QFileDevice::ResizeError:
        return QStringLiteral("размер файла не изменяется");
    case QFileDevice::PermissionsError:
        return QStringLiteral("права доступа к файлу не изменяются");
    case QFileDevice::CopyError:
        return QStringLiteral("файл не копируется");
    // Both kinds leave the switch for the general text below, so the result is not empty. With no
    // default label, a compiler that warns about switches can point out an unhandled kind.
    case QFileDevice::NoError:
    case QFileDevice::UnspecifiedError:
        break;
    }
    return QStringLiteral("неизвестная ошибка ввода-вывода");
}

} // namespace files
