// Program entry: single instance, data directory, the windows, the loop.

#include "app/mainwindow.h"
#include "app/qttranslation.h"
#include "state/appstate.h"
#include "state/startup.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <cstdio>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Corrodat"));
    QCoreApplication::setOrganizationName(QStringLiteral("Corrodat"));
    installQtTranslation(app);

    const CommandLine options = parseCommandLine(QCoreApplication::arguments());
    if (!options.error.isEmpty()) {
        std::fprintf(stderr, "corrodat: %s\nusage: corrodat [--data-dir DIR]\n",
                     qPrintable(options.error));
        return 2;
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
    main.show();
    return app.exec();
}
