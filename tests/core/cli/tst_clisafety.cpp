// SPDX-License-Identifier: MIT
// corrodat-cli when the world is not as it should be: a disk that fills up
// during a save, a second download into the same folder at the same time,
// an export aimed at the database itself, settings files and port names
// that are not what they should be, data folders that cannot be used,
// standard output that cannot be written and notes full of control
// characters. In every case the user's files stay whole and the tool says
// what happened.

#include "clirun_helper.h"
#include "database/datalock.h"
#include "database/indicatordb.h"
#include "scriptedoperator.h"
#include "simulator_helper.h"
#include "state/settings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 Page = 4096;

QSet<uint32_t> idsOf(const IndicatorDb& db) {
    QSet<uint32_t> ids;
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        if (db.slot(s).isFilled()) ids.insert(db.slot(s).id());
    return ids;
}

QSet<uint32_t> idsInFile(const QString& fileName) {
    IndicatorDb db;
    if (!db.fromFileImage(readFile(fileName))) return {};
    return idsOf(db);
}

// In the child: every file it writes stops growing at `bytes`; a write past
// that fails with EFBIG instead of the signal ending the process.
std::function<void()> fileSizeLimit(qint64 bytes) {
    return [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const struct rlimit limit { rlim_t(bytes), rlim_t(bytes) };
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
}

// A small file system of its own (tmpfs), for a disk that really fills up.
// Needs root; `why` says why there is none.
class SmallDisk {
public:
    SmallDisk(const QString& path, qint64 bytes) : path_(path) {
        if (::geteuid() != 0) {
            why_ = QStringLiteral("a tmpfs needs root");
            return;
        }
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0,
                    options.constData()) != 0) {
            why_ =
                QStringLiteral("cannot mount a tmpfs: ") + QString::fromLocal8Bit(strerror(errno));
            return;
        }
        mounted_ = true;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(QFile::encodeName(path_).constData(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    QString why() const { return why_; }

private:
    QString path_;
    bool mounted_ = false;
    QString why_;
};

// The disk-full rows: a file-size limit works for everybody, a tmpfs only
// for root. `amount` is the limit in bytes, or the free space in bytes a
// tmpfs has beside the files put on it first.
enum class Fill { FileSizeLimit, FullTmpfs };
struct DiskRow {
    Fill fill;
    qint64 amount; // the limit, or the room left for the new file
    bool fits;     // the new file fits: the control row of the rig
};

// Makes `dir` a full disk when the row asks for one: a tmpfs big enough for
// `files` (bytes each, page-rounded, among them a lock file the command
// makes) plus the room the row leaves for the new file.
std::unique_ptr<SmallDisk> fillDisk(const DiskRow& row, const QString& dir,
                                    const QList<qint64>& files) {
    if (row.fill != Fill::FullTmpfs) return nullptr;
    qint64 used = 0;
    for (qint64 f : files)
        used += (f + Page - 1) / Page * Page;
    return std::make_unique<SmallDisk>(dir, used + row.amount);
}

CliSetup setupFor(const DiskRow& row) {
    CliSetup setup;
    if (row.fill == Fill::FileSizeLimit) setup.childModifier = fileSizeLimit(row.amount);
    return setup;
}

QString reasonFor(const DiskRow& row) {
    return row.fill == Fill::FileSizeLimit ? QStringLiteral("File too large")
                                           : QStringLiteral("No space left on device");
}

// A control character other than the line feed; with `allOfThem` also DEL
// and the C1 controls (U+0080..U+009F: a CSI on some terminals), which JSON
// leaves as they are.
bool hasRawControl(const QByteArray& text, bool allOfThem) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u == '\n') continue;
        if (u < 0x20 || (allOfThem && u == 0x7f)) return true;
    }
    if (!allOfThem) return false;
    for (int i = 0; i + 1 < text.size(); ++i)
        if (uchar(text[i]) == 0xC2 && uchar(text[i + 1]) >= 0x80 && uchar(text[i + 1]) <= 0x9F)
            return true;
    return false;
}

} // namespace

Q_DECLARE_METATYPE(DiskRow)

class TestCliSafety : public QObject {
    Q_OBJECT

private:
    static void addDiskRows(qint64 fileSize) {
        QTest::addColumn<DiskRow>("row");
        // A file-size limit: nothing at all, half, all but the last byte.
        for (qint64 limit : {qint64(0), fileSize / 2, fileSize - 1})
            QTest::addRow("file size limit %lld", limit)
                << DiskRow{Fill::FileSizeLimit, limit, false};
        QTest::addRow("file size limit with room")
            << DiskRow{Fill::FileSizeLimit, fileSize + 1, true};
        // A disk with this much room for the new file beside the old one:
        // a page, and the most whole pages short of the file's length.
        const qint64 justBelow = (fileSize - 1) / Page * Page;
        for (qint64 room : {Page, justBelow})
            QTest::addRow("tmpfs %lld bytes free", room) << DiskRow{Fill::FullTmpfs, room, false};
        QTest::addRow("tmpfs with room") << DiskRow{Fill::FullTmpfs, fileSize + Page, true};
    }

private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram())); }

    // ---- a full disk -------------------------------------------------------

    void downloadOnAFullDisk_data() { addDiskRows(IndicatorDb::FileSize); }
    void downloadOnAFullDisk() {
        QFETCH(DiskRow, row);
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        // The old file and the lock file the download holds.
        const auto disk = fillDisk(row, data, {IndicatorDb::FileSize, 1});
        if (disk && !disk->mounted()) QSKIP(qPrintable(disk->why()));
        QVERIFY(writeDb(data, twoIndicatorDb()));
        const QString db = data + QStringLiteral("/Corrodat.Fbd");
        const QByteArray before = readFile(db);

        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        const CliRun r =
            runCli({"--data-dir", data, "--port", sim.path(), "download"}, setupFor(row));
        QVERIFY2(r.finished, qPrintable(r.err));
        if (row.fits) {
            // The rig itself: with room the download saves the merge.
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(readFile(db) ==
                    coreDownload(5, false, twoIndicatorDb(), msg::ResNo).toFileImage());
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reasonFor(row)), qPrintable(r.err));
        // Past the lock file, the message says the old file is kept.
        if (!r.err.contains(QStringLiteral("файл блокировки")))
            QVERIFY2(r.err.contains(QStringLiteral("Прежнее содержимое файла сохранено")),
                     qPrintable(r.err));
        QVERIFY(readFile(db) == before);
        // No temporary file or lock left behind.
        QCOMPARE(QDir(data).entryList(QDir::Files | QDir::Hidden), QStringList{"Corrodat.Fbd"});
    }

    void exportOnAFullDisk_data() {
        // The size of the whole spreadsheet, made with room to spare.
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), twoIndicatorDb()));
        const QString file = tmp.filePath(QStringLiteral("table.xml"));
        const CliRun r = runCli({"--data-dir", tmp.path(), "export", file});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        const qint64 size = QFileInfo(file).size();
        QVERIFY(size > 2 * Page);
        addDiskRows(size);
    }
    void exportOnAFullDisk() {
        QFETCH(DiskRow, row);
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), twoIndicatorDb()));
        const QString out = tmp.filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(out));
        const QByteArray previous("the export of yesterday\n");
        const auto disk = fillDisk(row, out, {previous.size()});
        if (disk && !disk->mounted()) QSKIP(qPrintable(disk->why()));
        const QString file = out + QStringLiteral("/table.xml");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(previous), previous.size());
        }
        const CliRun r = runCli({"--data-dir", tmp.path(), "export", file}, setupFor(row));
        QVERIFY2(r.finished, qPrintable(r.err));
        if (row.fits) {
            QVERIFY2(r.exitCode == 0, qPrintable(r.err));
            QVERIFY(readFile(file).startsWith("<?xml"));
            return;
        }
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(reasonFor(row)), qPrintable(r.err));
        QVERIFY(readFile(file) == previous);
        QCOMPARE(QDir(out).entryList(QDir::Files | QDir::Hidden), QStringList{"table.xml"});
    }

    // ---- two downloads into one folder ---------------------------------------

    void twoDownloadsAtOnce() {
        // Two analyzers at the line rate (a few seconds each), one folder.
        const quint32 seeds[2] = {1, 2};
        const QSet<uint32_t> own = idsOf(twoIndicatorDb());
        QSet<uint32_t> analyzerIds[2];
        for (int i = 0; i < 2; ++i)
            analyzerIds[i] = idsOf(coreDownload(seeds[i], false, IndicatorDb(), msg::ResNo));
        // Each analyzer holds indicators the other does not: a lost run shows.
        QVERIFY(!analyzerIds[0].contains(analyzerIds[1]));
        QVERIFY(!analyzerIds[1].contains(analyzerIds[0]));

        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), twoIndicatorDb()));
        SimulatorProcess sims[2];
        QProcess runs[2];
        for (int i = 0; i < 2; ++i) {
            QString why;
            QVERIFY2(sims[i].start({"--seed", QString::number(seeds[i])}, &why), qPrintable(why));
        }
        for (int i = 0; i < 2; ++i)
            startCli(runs[i], {"--data-dir", tmp.path(), "--port", sims[i].path(), "download"});
        CliRun results[2];
        for (int i = 0; i < 2; ++i)
            results[i] = finishCli(runs[i]);

        const QSet<uint32_t> saved = idsInFile(tmp.filePath(QStringLiteral("Corrodat.Fbd")));
        QVERIFY(saved.contains(own));
        int succeeded = 0;
        for (int i = 0; i < 2; ++i) {
            QVERIFY2(results[i].finished, qPrintable(results[i].err));
            if (results[i].exitCode == 0) {
                ++succeeded;
                QVERIFY2(saved.contains(analyzerIds[i]),
                         qPrintable(QStringLiteral("records of analyzer %1 lost").arg(i)));
            } else {
                // Refused before it touched anything, and it says why.
                QCOMPARE(results[i].exitCode, 1);
                QVERIFY2(results[i].err.contains(QStringLiteral("работает другая программа")),
                         qPrintable(results[i].err));
            }
        }
        QVERIFY(succeeded >= 1);
    }

    void downloadRefusedWhileTheFolderIsLocked() {
        // A lock taken here stands for the program saving at this moment.
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), twoIndicatorDb()));
        const QString db = tmp.filePath(QStringLiteral("Corrodat.Fbd"));
        DataFolderLock lock;
        QString why;
        QVERIFY2(lock.acquire(db, 0, &why), qPrintable(why));
        SimulatorProcess sim;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        const QString log = tmp.filePath(QStringLiteral("serial.log"));
        const CliRun r = runCli(
            {"--data-dir", tmp.path(), "--port", sim.path(), "--serial-log", log, "download"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("работает другая программа")), qPrintable(r.err));
        QVERIFY(readFile(db) == twoIndicatorDb().toFileImage());
        QVERIFY(!readFile(log).contains("> ")); // the analyzer was not asked
    }

    // ---- the program's own files as targets ------------------------------------

    void ownFilesAreNoTargets_data() {
        QTest::addColumn<QStringList>("command"); // D: the data folder
        QTest::addColumn<QString>("workingDir");
        QTest::newRow("export over the database") << QStringList{"export", "D/Corrodat.Fbd"} << "";
        QTest::newRow("export over the archive") << QStringList{"export", "D/Corrodat.Fbda"} << "";
        QTest::newRow("export over the settings") << QStringList{"export", "D/Corrodat.ini"} << "";
        QTest::newRow("export through a link") << QStringList{"export", "D/link.xml"} << "";
        QTest::newRow("export by a relative name") << QStringList{"export", "Corrodat.Fbd"} << "D";
        QTest::newRow("export through ..") << QStringList{"export", "D/../data/Corrodat.Fbd"} << "";
        QTest::newRow("image over the database")
            << QStringList{"image", "--out", "D/Corrodat.Fbd"} << "";
        QTest::newRow("image over the settings")
            << QStringList{"image", "--out", "D/Corrodat.ini"} << "";
    }
    void ownFilesAreNoTargets() {
        QFETCH(QStringList, command);
        QFETCH(QString, workingDir);
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data));
        QVERIFY(writeDb(data, twoIndicatorDb()));
        QVERIFY(QFile::copy(data + "/Corrodat.Fbd", data + "/Corrodat.Fbda"));
        Settings settings;
        QVERIFY(saveSettings(data + "/Corrodat.ini", settings));
        QVERIFY(QFile::link(data + "/Corrodat.Fbd", data + "/link.xml"));
        QMap<QString, QByteArray> before;
        for (const char* f : {"Corrodat.Fbd", "Corrodat.Fbda", "Corrodat.ini"})
            before[f] = readFile(data + "/" + f);
        for (QString& a : command)
            a.replace(QLatin1String("D/"), data + QLatin1Char('/'));
        CliSetup setup;
        if (workingDir == QLatin1String("D")) setup.workingDirectory = data;
        // The demo analyzer would answer the image; the refusal comes first.
        const CliRun r = runCli(QStringList{"--data-dir", data, "--demo"} + command, setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("это файл данных программы")), qPrintable(r.err));
        for (auto it = before.cbegin(); it != before.cend(); ++it)
            QVERIFY2(readFile(data + "/" + it.key()) == it.value(), qPrintable(it.key()));
    }

    // ---- port names and the settings file --------------------------------------

    void badPortNames_data() {
        QTest::addColumn<QByteArray>("portPath"); // PORTPATH= in the settings, or empty
        QTest::addColumn<QString>("portOption");  // --port, or empty
        QTest::newRow("NUL in PORTPATH") << QByteArray("/dev/ttyS9\0x", 12) << QString();
        QTest::newRow("control character in PORTPATH") << QByteArray("/dev/tty\x01S") << QString();
        QTest::newRow("escape sequence in PORTPATH") << QByteArray("\x1b[2J/dev/x") << QString();
        QTest::newRow("PORTPATH too long") << ("/dev/" + QByteArray(300, 'a')) << QString();
        QTest::newRow("escape sequence in --port")
            << QByteArray() << QStringLiteral("\x1b]0;x\x07");
        QTest::newRow("--port too long")
            << QByteArray() << QStringLiteral("/tmp/") + QString(300, 'b');
    }
    void badPortNames() {
        QFETCH(QByteArray, portPath);
        QFETCH(QString, portOption);
        QTemporaryDir tmp;
        if (!portPath.isEmpty()) {
            QFile f(tmp.filePath(QStringLiteral("Corrodat.ini")));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PORT=3\r\nPORTPATH=" + portPath + "\r\n");
        }
        QStringList args{"--data-dir", tmp.path()};
        if (!portOption.isEmpty()) args << "--port" << portOption;
        const CliRun r = runCli(args << "ports", 20000);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("имя порта")), qPrintable(r.err));
        QVERIFY2(!hasRawControl(r.out, true), r.out.constData());
        QVERIFY(!r.out.contains(QByteArray(200, portPath.isEmpty() ? 'b' : 'a')));
        // The settings' COM number is what is left of the last port.
        if (!portPath.isEmpty()) QVERIFY2(r.out.startsWith("COM3 - "), r.out.constData());
    }

    void nulInPortPathThenTwoDownloads() {
        // Once left a stale serial lock behind that crashed the next run.
        QTemporaryDir tmp;
        QFile f(tmp.filePath(QStringLiteral("Corrodat.ini")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("PORTPATH=/dev/ttyS0\0tail\r\n", 27));
        f.close();
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        for (int run = 0; run < 2; ++run) {
            const CliRun r = runCli({"--data-dir", tmp.path(), "--port", sim.path(), "download"});
            QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        }
    }

    void settingsFileThatIsNotOne_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("link to /dev/zero") << QStringLiteral("zero");
        QTest::newRow("a folder") << QStringLiteral("folder");
        QTest::newRow("a pipe") << QStringLiteral("fifo");
        QTest::newRow("just over the limit") << QStringLiteral("large");
        QTest::newRow("6 GB, sparse") << QStringLiteral("huge");
    }
    void settingsFileThatIsNotOne() {
        QFETCH(QString, kind);
        QTemporaryDir tmp;
        const QString ini = tmp.filePath(QStringLiteral("Corrodat.ini"));
        if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), ini));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(ini));
        } else if (kind == QLatin1String("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(ini).constData(), 0600), 0);
        } else {
            QFile f(ini);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PORT=7\r\n");
            QVERIFY(f.resize(kind == QLatin1String("large") ? MaxSettingsFileSize + 1
                                                            : qint64(6) << 30));
        }
        const CliRun r = runCli({"--data-dir", tmp.path(), "ports"}, 20000);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QStringLiteral("Используются настройки по умолчанию")),
                 qPrintable(r.err));
        QVERIFY(!r.out.startsWith("COM7")); // nothing of it was read
        if (kind == QLatin1String("zero")) QVERIFY(QFileInfo(ini).isSymLink());
    }

    // ---- the data folder ------------------------------------------------------

    void unusableDataFolder_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("command");
        for (const char* command : {"table", "download"}) {
            for (const char* kind : {"loop", "file", "dangling", "no rights"})
                QTest::addRow("%s, %s", kind, command) << kind << command;
        }
    }
    void unusableDataFolder() {
        QFETCH(QString, kind);
        QFETCH(QString, command);
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        if (kind == QLatin1String("loop")) {
            QVERIFY(QFile::link(data, data));
        } else if (kind == QLatin1String("file")) {
            QFile f(data);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(tmp.filePath(QStringLiteral("gone")), data));
        } else {
            if (::geteuid() == 0) QSKIP("root enters every folder");
            QVERIFY(QDir().mkpath(data));
            QVERIFY(writeDb(data, twoIndicatorDb()));
            QVERIFY(QFile::setPermissions(data, QFileDevice::WriteOwner));
        }
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        const QString log = tmp.filePath(QStringLiteral("serial.log"));
        const CliRun r =
            runCli({"--data-dir", data, "--port", sim.path(), "--serial-log", log, command}, 20000);
        QFile::setPermissions(data, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                        QFileDevice::ExeOwner);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(data), qPrintable(r.err));
        QVERIFY2(!r.err.contains(QStringLiteral("не найден!")), qPrintable(r.err));
        QVERIFY(!readFile(log).contains("> ")); // no word with the analyzer
    }

    void missingDataFolderIsNotMade_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("table") << QStringList{"table"};
        QTest::newRow("figures") << QStringList{"figures", "700"};
        QTest::newRow("export") << QStringList{"export", "OUT/table.xml"};
        QTest::newRow("ports") << QStringList{"ports"};
        QTest::newRow("image") << QStringList{"--demo", "image", "--out", "OUT/memory.bin"};
    }
    void missingDataFolderIsNotMade() {
        QFETCH(QStringList, command);
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("not/there"));
        for (QString& a : command)
            a.replace(QLatin1String("OUT/"), tmp.path() + QLatin1Char('/'));
        const CliRun r = runCli(QStringList{"--data-dir", data} + command, 20000);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(data), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("not"))));
    }

    void downloadMakesItsFolder() {
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("new/data"));
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        const CliRun r = runCli({"--data-dir", data, "--port", sim.path(), "download"});
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QVERIFY(readFile(data + "/Corrodat.Fbd") ==
                coreDownload(5, false, IndicatorDb(), msg::ResNo).toFileImage());
    }

    void relativePortPath() {
        SimulatorProcess sim;
        QString why;
        QVERIFY2(sim.start({"--seed", "5", "--no-pacing"}, &why), qPrintable(why));
        QTemporaryDir work;
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("sim"))));
        QVERIFY(QFile::link(sim.path(), work.filePath(QStringLiteral("sim/L"))));
        CliSetup setup;
        setup.workingDirectory = work.path();
        const CliRun listed =
            runCli({"--data-dir", work.path(), "--port", "sim/L", "ports"}, setup, 20000);
        QVERIFY2(listed.finished && listed.exitCode == 0, qPrintable(listed.err));
        QVERIFY2(listed.out.split('\n').contains(
                     QFile::encodeName(work.filePath("sim/L") + QStringLiteral(" - свободен"))),
                 listed.out.constData());
        const CliRun image = runCli(
            {"--data-dir", work.path(), "--port", "sim/L", "image", "--out", "memory.bin"}, setup);
        QVERIFY2(image.finished && image.exitCode == 0, qPrintable(image.err));
        QCOMPARE(QFileInfo(work.filePath(QStringLiteral("memory.bin"))).size(), 32768);
    }

    // ---- what reaches standard output ------------------------------------------

    // ---- the traffic log ------------------------------------------------------

    // A log that stops taking lines: said once, on the first line lost, and
    // the command goes on and ends as it would without a log.
    void serialLogThatFillsUp_data() {
        QTest::addColumn<DiskRow>("row");
        QTest::addColumn<QString>("reason");
        const QString tooLarge = QStringLiteral("ошибка записи");
        const QString noSpace =
            QStringLiteral("на диске нет места или системе не хватает ресурсов");
        QTest::newRow("file size limit 0") << DiskRow{Fill::FileSizeLimit, 0, false} << tooLarge;
        QTest::newRow("file size limit 100")
            << DiskRow{Fill::FileSizeLimit, 100, false} << tooLarge;
        QTest::newRow("tmpfs full") << DiskRow{Fill::FullTmpfs, 0, false} << noSpace;
    }
    void serialLogThatFillsUp() {
        QFETCH(DiskRow, row);
        QFETCH(QString, reason);
        // The demo analyzer, asked first: no serial port of the system is used.
        const auto dataFolder = [](const QString& data) {
            Settings settings;
            settings.portPath = QStringLiteral("DEMO");
            return QDir().mkpath(data) && saveSettings(data + "/Corrodat.ini", settings);
        };
        QTemporaryDir tmp;
        const QString data = tmp.filePath(QStringLiteral("data"));
        QVERIFY(dataFolder(data));
        const CliRun plain = runCli({"--data-dir", data, "--demo", "version"}, 20000);
        QVERIFY2(plain.finished && plain.exitCode == 0 && plain.err.isEmpty(),
                 qPrintable(plain.err));

        const QString logs = tmp.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(logs));
        // A tmpfs of one page, filled up by a file of that page.
        std::unique_ptr<SmallDisk> disk;
        if (row.fill == Fill::FullTmpfs) disk = std::make_unique<SmallDisk>(logs, Page);
        if (disk && !disk->mounted()) QSKIP(qPrintable(disk->why()));
        if (disk) {
            QFile filler(logs + QStringLiteral("/filler"));
            QVERIFY(filler.open(QIODevice::WriteOnly));
            filler.write(QByteArray(int(2 * Page), 'x')); // as much as fits
        }
        const QString log = logs + QStringLiteral("/traffic.log");
        const CliRun r = runCli({"--data-dir", data, "--demo", "--serial-log", log, "version"},
                                setupFor(row), 20000);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, plain.exitCode);
        QCOMPARE(r.out, plain.out);
        QCOMPARE(r.errLines(),
                 QStringList{QStringLiteral(
                                 "Журнал обмена %1 не записан: %2. Дальше обмен идёт без журнала.")
                                 .arg(QDir::toNativeSeparators(log), reason)});
        // What fitted is the start of the log.
        if (row.fill == Fill::FileSizeLimit && row.amount > 0)
            QVERIFY2(readFile(log).contains(" # port DEMO\n"), readFile(log).constData());
    }

    void standardOutputCannotBeWritten_data() {
        QTest::addColumn<QStringList>("command");
        QTest::newRow("table") << QStringList{"table"};
        QTest::newRow("table --json") << QStringList{"table", "--json"};
        QTest::newRow("figures") << QStringList{"figures", "700"};
        QTest::newRow("ports") << QStringList{"--demo", "ports"};
    }
    void standardOutputCannotBeWritten() {
        QFETCH(QStringList, command);
        if (!QFileInfo::exists(QStringLiteral("/dev/full"))) QSKIP("no /dev/full here");
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), twoIndicatorDb()));
        CliSetup setup;
        setup.stdoutFile = QStringLiteral("/dev/full");
        const CliRun r = runCli(QStringList{"--data-dir", tmp.path()} + command, setup, 20000);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(QStringLiteral("стандартный вывод")), qPrintable(r.err));
    }

    void controlCharactersInNotes_data() {
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("shown"); // in the text table
        QTest::newRow("escape sequence") << QStringLiteral("\x1b[31mкрасный") << "\\x1b[31mкрасный";
        QTest::newRow("line breaks") << QStringLiteral("верх\r\nниз") << "верх\\r\\nниз";
        QTest::newRow("NUL and tab") << QString::fromUtf16(u"a\0b\tc", 5) << "a\\x00b\\tc";
        QTest::newRow("C1 CSI and DEL")
            << QString::fromUtf16(u"x\u009b2Jy\u007f", 6) << "x\\x9b2Jy\\x7f";
    }
    void controlCharactersInNotes() {
        QFETCH(QString, note);
        QFETCH(QString, shown);
        IndicatorDb db = twoIndicatorDb();
        db.slot(3).setNote(note);
        QCOMPARE(db.slot(3).note(), note);
        QTemporaryDir tmp;
        QVERIFY(writeDb(tmp.path(), db));

        const CliRun text = runCli({"--data-dir", tmp.path(), "table"}, 20000);
        QVERIFY2(text.finished && text.exitCode == 0, qPrintable(text.err));
        QVERIFY2(!hasRawControl(text.out, true), text.out.constData());
        const QStringList lines = QString::fromUtf8(text.out).split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 3); // the head and one line a record
        QVERIFY2(lines.filter(QStringLiteral("700")).value(0).endsWith(shown),
                 qPrintable(lines.join('\n')));

        const CliRun json = runCli({"--data-dir", tmp.path(), "table", "--json"}, 20000);
        QVERIFY2(json.finished && json.exitCode == 0, qPrintable(json.err));
        QVERIFY2(!hasRawControl(json.out, false), json.out.constData());
        const QJsonArray rows = QJsonDocument::fromJson(json.out).array();
        QString back;
        QString cell;
        for (const QJsonValue& v : rows)
            if (v.toObject().value("id").toInt() == 700) {
                back = v.toObject().value("note").toString();
                cell = v.toObject().value("note_text").toString();
            }
        QCOMPARE(back, note);        // the note as typed
        QCOMPARE(cell.mid(1), note); // the cell's leading space, then the note
    }
};

QTEST_GUILESS_MAIN(TestCliSafety)
#include "tst_clisafety.moc"
