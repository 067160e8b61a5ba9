// SPDX-License-Identifier: MIT
// corrodat-cli's conventions as a script relies on them: --version, the
// usage of the whole tool and of one command, the short usage error, "--"
// and "-" for standard output, numbers refused before anything is sent, and
// the README's list of commands equal to the tool's own, and the chart kinds
// the documents list equal to the core's.

#include "analysis/chartdata.h"
#include "clirun_helper.h"
#include "database/indicatordb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>

namespace {

// The commands and, for each, a line of the usage only it prints.
struct Usage {
    const char* command;
    const char* line;
};
const Usage Usages[] = {
    {"table", "  table [--json]"},
    {"figures", "  figures ID [--virtual]"},
    {"chart", "  chart ID --kind speed|elements|pipe"},
    {"export", "  export FILE.xml"},
    {"ports", "  ports "},
    {"download", "  download [--outdated keep|write]"},
    {"image", "  image --out FILE"},
    {"version", "  version "},
    {"serial", "  serial "},
    {"info", "  info [--json]"},
    {"set", "  set serial N"},
    {"check", "  check virtual | clock-display"},
    {"access-code", "  access-code service|programming|extended"},
    {"dump", "  dump [--decimal] [--image FILE]"},
    {"explain", "  explain ADDRESS..."},
    {"map", "  map [--json]"},
    {"page", "  page N [--json]"},
    {"find", "  find ID"},
    {"delete", "  delete N --yes"},
    {"servicing", "  servicing on|off|check|read"},
    {"indicator", "  indicator reinit"},
};

// The lines of `text` that start a command's usage ("  name ...").
QStringList commandLines(const QString& text) {
    static const QRegularExpression start(QStringLiteral("^  [a-z]"));
    QStringList lines;
    for (const QString& l : text.split(QLatin1Char('\n')))
        if (start.match(l).hasMatch()) lines << l;
    return lines;
}

} // namespace

class TestCliUsage : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    QString dataDir_;

    QString freshLog(const char* name) const {
        const QString log = dir_.filePath(QLatin1String(name));
        QFile::remove(log);
        return log;
    }

private slots:
    void initTestCase() {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
        dataDir_ = dir_.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(dataDir_));
        QVERIFY(writeDb(dataDir_, twoIndicatorDb()));
    }

    // --version answers alone: nothing is opened, whatever else is given.
    void version_data() {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--version") << QStringList{"--version"};
        QTest::newRow("-V") << QStringList{"-V"};
        QTest::newRow("with a command") << QStringList{"download", "--version"};
    }
    void version() {
        QFETCH(QStringList, args);
        const QString log = freshLog("version.log");
        const CliRun r = runCli(QStringList{"--demo", "--serial-log", log} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        const QString out = QString::fromUtf8(r.out);
        QVERIFY2(
            QRegularExpression(QStringLiteral("^corrodat-cli \\d+\\.\\d+\\.\\d+ \\(Qt %1\\)\\n$")
                                   .arg(QRegularExpression::escape(QLatin1String(qVersion()))))
                .match(out)
                .hasMatch(),
            qPrintable(out));
        QVERIFY(!QFileInfo::exists(log));
    }

    // COMMAND --help: that command's lines of the whole usage, no other's.
    void commandHelp_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("line");
        for (const Usage& u : Usages)
            QTest::newRow(u.command)
                << QString::fromLatin1(u.command) << QString::fromLatin1(u.line);
    }
    void commandHelp() {
        QFETCH(QString, command);
        QFETCH(QString, line);
        const CliRun whole = runCli({QStringLiteral("--help")});
        QCOMPARE(whole.exitCode, 0);
        const QString log = freshLog("help.log");
        const CliRun r = runCli({"--demo", "--serial-log", log, command, "--help"});
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.err.isEmpty());
        QVERIFY(!QFileInfo::exists(log));
        const QString out = QString::fromUtf8(r.out);
        const QStringList own = commandLines(out);
        QVERIFY2(std::any_of(own.begin(), own.end(),
                             [&line](const QString& l) { return l.startsWith(line); }),
                 qPrintable(out));
        for (const QString& l : own) {
            QVERIFY2(l.startsWith(QStringLiteral("  ") + command + QLatin1Char(' ')) ||
                         l == QStringLiteral("  ") + command,
                     qPrintable(l));
            QVERIFY2(QString::fromUtf8(whole.out).contains(l), qPrintable(l));
        }
    }

    // A usage error: the error, then one line naming the help; nothing on
    // standard output, nothing sent.
    void usageError_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("help");
        QTest::newRow("no command") << QStringList{} << "no command given"
                                    << "corrodat-cli --help";
        QTest::newRow("unknown command") << QStringList{"tabel"} << "unknown command tabel"
                                         << "corrodat-cli --help";
        QTest::newRow("unknown option")
            << QStringList{"page", "1", "--csv"} << "unknown option --csv"
            << "corrodat-cli page --help";
        QTest::newRow("missing argument") << QStringList{"image"} << "image needs --out FILE"
                                          << "corrodat-cli image --help";
    }
    void usageError() {
        QFETCH(QStringList, args);
        QFETCH(QString, error);
        QFETCH(QString, help);
        const QString log = freshLog("usage.log");
        const CliRun r = runCli(QStringList{"--demo", "--serial-log", log} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.errLines(), (QStringList{QStringLiteral("corrodat-cli: ") + error,
                                            QStringLiteral("Try \"%1\" for usage.").arg(help)}));
        QVERIFY(!QFileInfo::exists(log));
    }

    // Numbers that are no number of their range: bad usage naming the
    // argument, and no request reaches the analyzer.
    void badNumber_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("named");
        QTest::newRow("find -5") << QStringList{"find", "-5"} << "\"-5\"";
        QTest::newRow("find abc") << QStringList{"find", "abc"} << "\"abc\"";
        QTest::newRow("find 0") << QStringList{"find", "0"} << "\"0\"";
        QTest::newRow("page abc") << QStringList{"page", "abc"} << "\"abc\"";
        QTest::newRow("page 500") << QStringList{"page", "500"} << "\"500\"";
        QTest::newRow("delete 500") << QStringList{"delete", "500", "--yes"} << "\"500\"";
        QTest::newRow("find beyond 32 bits")
            << QStringList{"find", "4294967296"} << "\"4294967296\"";
    }
    void badNumber() {
        QFETCH(QStringList, args);
        QFETCH(QString, named);
        const QString log = freshLog("number.log");
        const CliRun r =
            runCli(QStringList{"--data-dir", dataDir_, "--demo", "--serial-log", log} + args);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY2(r.errLines().value(0).contains(named), qPrintable(r.err));
        QVERIFY2(!readFile(log).contains("> "), readFile(log).constData());
    }

    // "--" ends the options: a file whose name starts with a dash.
    void dashDashEndsOptions() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        CliSetup setup;
        setup.workingDirectory = work.path();
        const CliRun r = runCli({"--data-dir", dataDir_, "export", "--", "-x.xml"}, setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(readFile(work.filePath(QStringLiteral("-x.xml"))).startsWith("<?xml"));
    }

    // "-" as the output file: standard output, no file named "-". The image
    // is the whole-image read end to end at the line rate in real time (the
    // tool's demo port runs on the real clock).
    void dashIsStandardOutput_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("starts");
        QTest::addColumn<int>("size"); // 0: any
        QTest::newRow("export") << QStringList{"export", "-"} << QByteArray("<?xml") << 0;
        QTest::newRow("image") << QStringList{"--demo", "image", "--out", "-"} << QByteArray()
                               << 32768;
    }
    void dashIsStandardOutput() {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, starts);
        QFETCH(int, size);
        QTemporaryDir work;
        QVERIFY(work.isValid());
        CliSetup setup;
        setup.workingDirectory = work.path();
        const CliRun r = runCli(QStringList{"--data-dir", dataDir_} + args, setup);
        QVERIFY2(r.finished, qPrintable(r.err));
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith(starts));
        if (size) QCOMPARE(int(r.out.size()), size);
        QVERIFY(!r.out.isEmpty());
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("-"))));
    }

    // The same export on standard output as in a file.
    void exportOnStandardOutputIsTheFile() {
        QTemporaryDir work;
        QVERIFY(work.isValid());
        const QString file = work.filePath(QStringLiteral("t.xml"));
        const CliRun f = runCli({"--data-dir", dataDir_, "export", file, "--today", "2020-01-01"});
        QCOMPARE(f.exitCode, 0);
        const CliRun r = runCli({"--data-dir", dataDir_, "export", "-", "--today", "2020-01-01"});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, readFile(file));
    }

    // The README's usage block is the tool's usage, line for line.
    void readmeListsTheCommands() {
        QFile readme(QStringLiteral(CORRODAT_SOURCE_DIR "/README.md"));
        QVERIFY(readme.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(readme.readAll()).split(QLatin1Char('\n'));
        const int start =
            int(lines.indexOf(QRegularExpression(QStringLiteral("    usage: corrodat-cli .*"))));
        QVERIFY2(start >= 0, "README has no usage block of corrodat-cli");
        QStringList block;
        for (int i = start; i < lines.size(); ++i) {
            if (!lines[i].isEmpty() && !lines[i].startsWith(QStringLiteral("    "))) break;
            block << lines[i].mid(4);
        }
        while (!block.isEmpty() && block.last().isEmpty())
            block.removeLast();

        const CliRun r = runCli({QStringLiteral("--help")});
        QCOMPARE(r.exitCode, 0);
        QStringList usage = QString::fromUtf8(r.out).split(QLatin1Char('\n'));
        const int end = int(usage.indexOf(QRegularExpression(QStringLiteral("With --port.*"))));
        QVERIFY(end > 0);
        usage = usage.mid(0, end);
        while (!usage.isEmpty() && usage.last().isEmpty())
            usage.removeLast();
        QCOMPARE(block, usage);
        // And every command of the table is in it.
        const QStringList listed = commandLines(block.join(QLatin1Char('\n')));
        for (const Usage& u : Usages)
            QVERIFY2(listed.join(QLatin1Char('\n')).contains(QLatin1String(u.line)), u.command);
    }

    // Every "--kind a|b|c" of the README and of the help page lists the kinds
    // of the core's table, in its order.
    void documentsListTheChartKinds_data() {
        QTest::addColumn<QString>("file");
        QTest::newRow("README") << QStringLiteral(CORRODAT_SOURCE_DIR "/README.md");
        QTest::newRow("help") << QStringLiteral(CORRODAT_SOURCE_DIR "/help/cli.md");
    }
    void documentsListTheChartKinds() {
        QFETCH(QString, file);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(f.readAll());
        static const QRegularExpression lists(QStringLiteral("--kind ([a-z]+(?:\\|[a-z]+)+)"));
        int found = 0;
        for (auto it = lists.globalMatch(text); it.hasNext(); ++found)
            QCOMPARE(it.next().captured(1), chartKindNames().join(QLatin1Char('|')));
        QVERIFY2(found > 0, "no list of chart kinds");
    }
};

QTEST_GUILESS_MAIN(TestCliUsage)
#include "tst_cliusage.moc"
