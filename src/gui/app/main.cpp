// SPDX-License-Identifier: MIT
// Program entry: single instance, data directory, the windows, the loop.

#include "app/mainwindow.h"
#include "app/programicon.h"
#include "app/qttranslation.h"
#include "kit/accessibility.h"
#include "state/appstate.h"
#include "state/startup.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>
#include <ctime>

namespace {

// For the start-up benchmark: with CORRODAT_STARTUP_PROBE set, the program
// prints "shown <cpu ms>" once the main window has been painted, then
// "settled <cpu ms>" a second later, and ends (the processor time used so
// far, so that work after the first picture shows too).
class StartupProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !shown_) {
            shown_ = true;
            QTimer::singleShot(0, this, [] {
                std::printf("shown %.1f\n", cpuMs());
                std::fflush(stdout);
            });
            QTimer::singleShot(1000, this, [] {
                std::printf("settled %.1f\n", cpuMs());
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static double cpuMs() { return 1000.0 * double(std::clock()) / CLOCKS_PER_SEC; }
    bool shown_ = false;
};

// --help and --version are answered before the application object exists:
// they need no display, and without one QApplication would end the program
// before the options were read. True (with *rc) when the run is over.
bool answeredWithoutDisplay(int argc, char** argv, int* rc) {
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const CommandLine options = parseCommandLine(arguments);
    // Anything else (Qt's own options such as -platform among them) is
    // left to the parse after QApplication has taken its own.
    if (!options.error.isEmpty() || (!options.help && !options.version)) return false;
    const QString text = options.help ? programUsage() : programVersion();
    std::fputs(text.toLocal8Bit().constData(), stdout);
    *rc = std::fflush(stdout) == 0 ? 0 : 1;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    int rc = 0;
    if (answeredWithoutDisplay(argc, argv, &rc)) return rc;
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corrodat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corrodat"));
    QApplication::setWindowIcon(programicon::icon());
    installQtTranslation(app);
    // Names and roles for screen readers before the first window is made.
    kitaccessibility::install();

    const CommandLine options = parseCommandLine(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "corrodat: %s\ntry: corrodat --help\n",
                     options.error.toLocal8Bit().constData());
        return 2;
    }
    if (options.help || options.version) {
        std::fputs((options.help ? programUsage() : programVersion()).toLocal8Bit().constData(),
                   stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }

    InstanceGuard guard(QStringLiteral("Corrodat"));
    if (!guard.acquire()) {
        const QString text = QStringLiteral("Программа уже запущена!");
        // Without a screen nobody could answer the box.
        const QString platform = QGuiApplication::platformName();
        if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
            std::fprintf(stderr, "%s\n", text.toUtf8().constData());
        else
            QMessageBox::warning(nullptr, QString(), text);
        return 1;
    }

    AppState state;
    state.paths = Paths::forProgram(options.dataDir, true);

    MainWindow main(state, options);
    QObject::connect(&main, &MainWindow::programEnds, &app, &QCoreApplication::exit,
                     Qt::QueuedConnection);
    if (qEnvironmentVariableIsSet("CORRODAT_STARTUP_PROBE"))
        main.installEventFilter(new StartupProbe(&main));
    main.show();
    return app.exec();
}
