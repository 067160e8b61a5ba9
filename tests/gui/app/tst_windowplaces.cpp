// SPDX-License-Identifier: MIT
// The windows the user may resize (the memory dump, the help viewer, the
// graph window, the service information) as the program opens them: moved
// and resized, closed, and the program ended, the next run opens each at
// that size and place, read from the settings file, whose eighteen lines
// stay as they were; a place that is off every screen now is brought onto
// one. Two screens of the offscreen platform, side by side.

#include "demowindow_helper.h"
#include "recordbuilder.h"
#include "tempstate_helper.h"
#include "twoscreens_helper.h"

#include "analysis/graphwindow.h"
#include "analyzer/memorydumpwindow.h"
#include "analyzer/serviceinfodialog.h"
#include "app/mainwindow.h"
#include "help/helpwindow.h"
#include "state/settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

const QRect LargeScreen(0, 0, 1280, 1024);
const QRect SmallScreen(1280, 0, 1024, 768);

enum class Place { MemoryDump, Help, Graph, ServiceInfo };

// The settings' place of each window.
QRect Settings::*placeOf(Place p) {
    switch (p) {
    case Place::MemoryDump:
        return &Settings::memoryDumpPlace;
    case Place::Help:
        return &Settings::helpPlace;
    case Place::Graph:
        return &Settings::graphPlace;
    case Place::ServiceInfo:
        return &Settings::serviceInfoPlace;
    }
    return nullptr;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A help folder in the data folder with one topic.
bool writeHelpFolder(const QString& dataDir) {
    const QString folder = QDir(dataDir).filePath(QStringLiteral("help"));
    return writeFile(QDir(folder).filePath(QStringLiteral("topic1.txt")), "Раздел 1") &&
           writeFile(QDir(folder).filePath(QStringLiteral("Corrodat.lhp")),
                     "[1] <Раздел 1> (topic1.txt) {1}\n");
}

// A modal window of type W, once it shows, given to `inside` and closed.
template <class W>
bool whileModalOpen(const std::function<void()>& open,
                    const std::function<void(QWidget*)>& inside) {
    bool opened = false;
    QTimer probe;
    probe.setInterval(20);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible()) return;
        probe.stop();
        opened = true;
        inside(window);
        window->close();
    });
    probe.start();
    open();
    probe.stop();
    return opened;
}

// Opens the window the way the program does (the menu command, the help
// topic, the record's graph), gives it to `inside` while it shows and
// closes it. False when it never showed.
bool openWindow(MainWindow& w, AppState& state, Place place,
                const std::function<void(QWidget*)>& inside) {
    switch (place) {
    case Place::MemoryDump:
        return whileModalOpen<MemoryDumpWindow>([&] { w.actions.memoryDump->trigger(); }, inside);
    case Place::ServiceInfo:
        return whileModalOpen<ServiceInfoDialog>(
            [&] { w.actions.readServiceInformation->trigger(); }, inside);
    case Place::Help: {
        w.showHelpTopic(1);
        HelpWindow* help = w.helpWindow();
        if (!help->isVisible()) return false;
        inside(help);
        help->close();
        return true;
    }
    case Place::Graph: {
        state.db.slot(7) = plate(1234, 16, 100, {12, 1, 1}, {{13, 1, 1}, {15, 6, 1}, {18, 1, 1}});
        state.db.dbLoaded = true;
        state.table.currentRecord = 7;
        GraphWindow* graph = w.graphWindow();
        if (!graph->showRecordGraph(true) || !graph->isVisible()) return false;
        inside(graph);
        graph->close();
        return true;
    }
    }
    return false;
}

// The window's place: its frame's top-left, its client size.
QRect placeOf(const QWidget* window) {
    return QRect(window->pos(), window->size());
}

} // namespace

Q_DECLARE_METATYPE(Place)

class TestWindowPlaces : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void keptForTheNextRun_data();
    void keptForTheNextRun();
    void offScreenPlaceComesOnScreen_data();
    void offScreenPlaceComesOnScreen();

private:
    void windows_data();
    TempState state_;
};

void TestWindowPlaces::initTestCase() {
    QList<QRect> screens;
    for (const QScreen* s : QGuiApplication::screens())
        screens << s->geometry();
    QVERIFY2(screens.contains(LargeScreen) && screens.contains(SmallScreen),
             "the offscreen platform runs without the two screens of the test");
}

void TestWindowPlaces::init() {
    QVERIFY(state_.make());
    QVERIFY(writeHelpFolder(state_->paths.programDir));
}

void TestWindowPlaces::cleanup() {
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
    state_.drop();
}

void TestWindowPlaces::windows_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("memory dump") << Place::MemoryDump << QByteArray("DUMPPLACE=");
    QTest::newRow("help viewer") << Place::Help << QByteArray("HELPPLACE=");
    QTest::newRow("graph window") << Place::Graph << QByteArray("GRAPHPLACE=");
    QTest::newRow("service information") << Place::ServiceInfo << QByteArray("SERVICEINFOPLACE=");
}

void TestWindowPlaces::keptForTheNextRun_data() {
    windows_data();
}

void TestWindowPlaces::keptForTheNextRun() {
    QFETCH(Place, place);
    QFETCH(QByteArray, key);
    const QString file = state_->paths.settingsFileName;

    // The first run: opened where it opens today, then moved and resized
    // by the user, closed, and the program ended.
    QRect opened, left;
    {
        MainWindow w(*state_, demoCommandLine());
        QVERIFY(showOnDemoPort(w));
        QVERIFY(openWindow(w, *state_, place, [&](QWidget* window) {
            opened = placeOf(window);
            left = QRect(QPoint(140, 90), window->size() + QSize(30, 20));
            window->resize(left.size());
            window->move(left.topLeft());
            QCOMPARE(placeOf(window), left);
        }));
        QVERIFY(opened != left);
        QString why;
        QVERIFY2(saveSettings(file, w.currentSettings(), &why), qPrintable(why));
    }

    // The eighteen lines first, in their form; the place after them, on a
    // line of its own that holds none of their keys.
    const QList<QByteArray> lines = readAll(file).split('\n');
    const QList<QByteArray> keys = {
        "FORMCOLOR=", "GRIDCOLOR=",        "FONTCOLOR=",     "PROGRESSBARCOLOR=", "WINDOWSTATE=",
        "WINDOWTOP=", "WINDOWHEIGHT=",     "WINDOWWIDTH=",   "WINDOWLEFT=",       "COLORNORM=",
        "COLORERR=",  "COLORBACK=",        "COLORNEW=",      "COLORALL=",         "NEXTNUMANAL=",
        "PORT=",      "FlagVirtualSpeed=", "FlagOldConnect="};
    QVERIFY(lines.size() > keys.size());
    for (int i = 0; i < keys.size(); ++i) {
        QVERIFY2(lines[i].startsWith(keys[i]) && lines[i].endsWith('\r'), lines[i].constData());
        const QByteArray value = lines[i].mid(keys[i].size()).chopped(1);
        QVERIFY2(!value.isEmpty() && !value.contains('='), lines[i].constData());
    }
    const QByteArray placeLine =
        key + QByteArray::number(left.left()) + ',' + QByteArray::number(left.top()) + ',' +
        QByteArray::number(left.width()) + ',' + QByteArray::number(left.height()) + '\r';
    QCOMPARE(lines.mid(keys.size()).count(placeLine), 1);
    for (const QByteArray& line : lines.mid(keys.size()))
        for (const QByteArray& k : keys)
            QVERIFY2(!line.contains(k), line.constData());

    // The next run opens it there, at that size.
    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    QRect reopened;
    QVERIFY(openWindow(w, *state_, place, [&](QWidget* window) { reopened = placeOf(window); }));
    QCOMPARE(reopened, left);
}

void TestWindowPlaces::offScreenPlaceComesOnScreen_data() {
    windows_data();
}

void TestWindowPlaces::offScreenPlaceComesOnScreen() {
    QFETCH(Place, place);
    // Left on a third monitor, right of the two, that is gone now.
    Settings s;
    s.*placeOf(place) = QRect(3600, 300, 700, 580);
    QString why;
    QVERIFY2(saveSettings(state_->paths.settingsFileName, s, &why), qPrintable(why));

    MainWindow w(*state_, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    QRect shown, frame;
    QVERIFY(openWindow(w, *state_, place, [&](QWidget* window) {
        shown = placeOf(window);
        frame = window->frameGeometry();
    }));
    // Wholly on one of the screens, frame included, at the size it had.
    QCOMPARE(shown.size(), QSize(700, 580));
    bool onAScreen = false;
    for (const QScreen* screen : QGuiApplication::screens())
        onAScreen |= screen->availableGeometry().contains(frame);
    QVERIFY2(onAScreen, qPrintable(QStringLiteral("%1,%2 %3x%4")
                                       .arg(shown.x())
                                       .arg(shown.y())
                                       .arg(shown.width())
                                       .arg(shown.height())));
}

int main(int argc, char** argv) {
    return runOnTwoScreens<TestWindowPlaces>(argc, argv);
}

#include "tst_windowplaces.moc"
