// SPDX-License-Identifier: MIT
// corrodat-cli and ports it cannot use: the search's error 86 names every
// port it tried with why it found no analyzer there (no answer, held by
// another program, no rights), once, on standard error; `ports` shows each
// port's access. The ports are pseudo-terminals of this test: one nobody
// answers on, one a serial port of this process holds (the lock the program
// takes too), and ones the tool may not open (it runs as nobody for them;
// that needs root).

#include "clirun_helper.h"
#include "pty_helper.h"

#include <QFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString NoAnalyzerLine =
    QStringLiteral("86  Ошибка открытия порта или устройство не готово.");
constexpr uid_t Nobody = 65534;

// In the child, before the tool runs: a user of no group at all.
void becomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)
        ::_exit(125);
}

// A port of one kind:
//   silent   - a terminal whose other end is open but never answers;
//   held     - the same, held open by a serial port of this process;
//   owner    - only its owner (root) may open it;
//   dialout  - only its owner and the group dialout may open it.
// The first two may be opened by anyone, so that they stay what they are
// for a tool running as nobody.
class TestPort {
public:
    // Empty when it was made; else why not (the case is skipped).
    QString make(const QString& kind) {
        if (!pty_.ok()) return QStringLiteral("no pseudo-terminal");
        const QByteArray path = QFile::encodeName(pty_.slavePath());
        if (kind == QLatin1String("owner") || kind == QLatin1String("dialout")) {
            if (::geteuid() != 0) return QStringLiteral("a device of another user needs root");
            gid_t gid = 0;
            if (kind == QLatin1String("dialout")) {
                const struct group* g = ::getgrnam("dialout");
                if (!g) return QStringLiteral("no group dialout here");
                gid = g->gr_gid;
            }
            if (::chown(path.constData(), 0, gid) != 0 ||
                ::chmod(path.constData(), kind == QLatin1String("owner") ? 0600 : 0660) != 0)
                return QStringLiteral("cannot set the device's owner and mode");
            return QString();
        }
        if (::chmod(path.constData(), 0666) != 0) return QStringLiteral("cannot chmod the device");
        if (kind == QLatin1String("held")) {
            holder_ = std::make_unique<QSerialPort>(pty_.slavePath());
            if (!holder_->open(QIODevice::ReadWrite))
                return QStringLiteral("cannot hold the port: ") + holder_->errorString();
        }
        return QString();
    }
    QString path() const { return pty_.slavePath(); }

private:
    Pty pty_;
    std::unique_ptr<QSerialPort> holder_;
};

// Ports of the kinds given; a case that cannot be made here is skipped.
struct TestPorts {
    std::vector<std::unique_ptr<TestPort>> ports;
    QString why; // not empty: cannot be made

    explicit TestPorts(const QStringList& kinds) {
        for (const QString& kind : kinds) {
            ports.push_back(std::make_unique<TestPort>());
            const QString problem = ports.back()->make(kind);
            if (!problem.isEmpty() && why.isEmpty()) why = problem;
        }
    }
    QStringList portArgs() const {
        QStringList args;
        for (const auto& p : ports)
            args << QStringLiteral("--port") << p->path();
        return args;
    }
};

// A data folder the tool may write as nobody too.
bool openToAll(const QTemporaryDir& dir) {
    return QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777));
}

} // namespace

class TestCliPorts : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram())); }

    // No analyzer on any port: exit code 1, one error line, code 86 with its
    // text first, then each port tried in the order given with its reason.
    void failedSearchNamesPortsAndReasons_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QStringList>("reasons");
        QTest::newRow("no answer") << QStringList{"silent"} << false << QStringList{"нет ответа"};
        QTest::newRow("held by another program")
            << QStringList{"held"} << false << QStringList{"порт занят другой программой"};
        QTest::newRow("no rights, owner only")
            << QStringList{"owner"} << true << QStringList{"нет прав доступа"};
        QTest::newRow("no rights, group dialout")
            << QStringList{"dialout"} << true
            << QStringList{"нет прав доступа: добавьте пользователя в группу dialout"};
        QTest::newRow("all of them")
            << QStringList{"dialout", "held", "silent"} << true
            << QStringList{"нет прав доступа: добавьте пользователя в группу dialout",
                           "порт занят другой программой", "нет ответа"};
    }
    void failedSearchNamesPortsAndReasons() {
        QFETCH(QStringList, kinds);
        QFETCH(bool, asNobody);
        QFETCH(QStringList, reasons);
        if (asNobody && ::geteuid() != 0) QSKIP("running the tool as another user needs root");
        TestPorts ports(kinds);
        if (!ports.why.isEmpty()) QSKIP(qPrintable(ports.why));
        QTemporaryDir data;
        QVERIFY(openToAll(data));
        CliSetup setup;
        if (asNobody) setup.childModifier = becomeNobody;
        const QString log = data.filePath(QStringLiteral("serial.log"));
        const CliRun r = runCli(QStringList{"--data-dir", data.path(), "--serial-log", log} +
                                    ports.portArgs() + QStringList{"version"},
                                setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        QVERIFY(r.out.isEmpty());
        QStringList named;
        for (int i = 0; i < kinds.size(); ++i)
            named << ports.ports[size_t(i)]->path() + QStringLiteral(" - ") + reasons[i];
        QCOMPARE(r.errLines(), QStringList{NoAnalyzerLine + QStringLiteral(" Проверенные порты: ") +
                                           named.join(QStringLiteral("; ")) + QLatin1Char('.')});
    }

    // With --verbose the status line "Ошибка  [86]" of a failed download
    // comes once before the error (the download says it itself, and the tool
    // said it again).
    void errorStatusSaidOnce() {
        TestPorts ports({"silent"});
        QVERIFY2(ports.why.isEmpty(), qPrintable(ports.why));
        QTemporaryDir data;
        const CliRun r = runCli(QStringList{"--data-dir", data.path(), "--verbose"} +
                                ports.portArgs() + QStringList{"download"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 1);
        const QStringList lines = r.errLines();
        QCOMPARE(lines.count(QStringLiteral("Ошибка  [86]")), 1);
        int errors = 0;
        for (const QString& l : lines)
            errors += l.startsWith(QStringLiteral("86  ")) ? 1 : 0;
        QCOMPARE(errors, 1);
        QVERIFY(lines.indexOf(QStringLiteral("Ошибка  [86]")) < lines.size() - 1);
        QVERIFY2(lines.last().startsWith(NoAnalyzerLine), qPrintable(r.err));
    }

    // `ports`: each port with its access now, as the port list window shows
    // it; nothing is sent.
    void portsShowAccess_data() {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<bool>("asNobody");
        QTest::addColumn<QStringList>("access");
        QTest::newRow("free and held") << QStringList{"silent", "held"} << false
                                       << QStringList{"свободен", "занят другой программой"};
        QTest::newRow("no rights")
            << QStringList{"owner", "silent", "held"} << true
            << QStringList{"нет прав доступа", "свободен", "занят другой программой"};
    }
    void portsShowAccess() {
        QFETCH(QStringList, kinds);
        QFETCH(bool, asNobody);
        QFETCH(QStringList, access);
        if (asNobody && ::geteuid() != 0) QSKIP("running the tool as another user needs root");
        TestPorts ports(kinds);
        if (!ports.why.isEmpty()) QSKIP(qPrintable(ports.why));
        QTemporaryDir data;
        QVERIFY(openToAll(data));
        CliSetup setup;
        if (asNobody) setup.childModifier = becomeNobody;
        const CliRun r =
            runCli(QStringList{"--data-dir", data.path()} + ports.portArgs() + QStringList{"ports"},
                   setup);
        QVERIFY2(r.finished && r.exitCode == 0, qPrintable(r.err));
        QStringList expected;
        for (int i = 0; i < kinds.size(); ++i)
            expected << ports.ports[size_t(i)]->path() + QStringLiteral(" - ") + access[i];
        QCOMPARE(QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts), expected);
    }
};

QTEST_GUILESS_MAIN(TestCliPorts)
#include "tst_cliports.moc"
