// SPDX-License-Identifier: MIT
// The help viewer as the program reaches it: every "Справка" item of the
// main window, every window's "Справка" button and F1 open the viewer at
// that place's topic, read from a help folder in the data folder; the paths
// window names the index file found.

#include "analysis/graphwindow.h"
#include "analyzer/memorymapwindow.h"
#include "app/mainwindow.h"
#include "database/noteeditordialog.h"
#include "dialoganswers.h"
#include "help/helplink.h"
#include "help/helpwindow.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/kitbutton.h"
#include "kit/paintedbutton.h"
#include "programming/indicatorpagewindow.h"
#include "programming/programmingdialog.h"
#include "programming/reinitwizard.h"
#include "programming/servicingdevicedialog.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// The topics the program opens.
const QList<int> TopicsInUse{0, 3, 4, 8, 10, 12, 13, 16, 17, 18};

QString pageText(int topic) {
    return QStringLiteral("Раздел %1: текст страницы.").arg(topic);
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A help folder in the data folder: one page per topic in use, each saying
// which topic it is. Topic 12 is not listed (it still opens).
bool writeHelpFolder(const QString& dataDir) {
    const QString folder = QDir(dataDir).filePath(QStringLiteral("help"));
    QByteArray index;
    for (int topic : TopicsInUse) {
        const QByteArray page = "topic" + QByteArray::number(topic) + ".txt";
        index += "[" + QByteArray::number(topic) + "] <Раздел " + QByteArray::number(topic) +
                 "> (" + page + ") {" + (topic == 12 ? "0" : "1") + "}\n";
        if (!writeFile(QDir(folder).filePath(QString::fromLatin1(page)), pageText(topic).toUtf8()))
            return false;
    }
    return writeFile(QDir(folder).filePath(QStringLiteral("Corrodat.lhp")), index);
}

enum class Place { NoteEditor, Graph, MemoryMap, ReadDelete, Reinit, ServicingDevice, Programming };

// The window of a place and its "Справка" button, made the way the main
// window makes them.
std::pair<QWidget*, KitButton*> windowOf(MainWindow& w, Place place) {
    switch (place) {
    case Place::NoteEditor:
        return {w.noteEditor, w.noteEditor->helpButton};
    case Place::Graph:
        return {w.graphWindow(), w.graphWindow()->helpButton};
    case Place::MemoryMap:
        return {w.memoryMapWindow(), w.memoryMapWindow()->helpButton};
    case Place::ReadDelete:
        return {w.indicatorPageWindow(), w.indicatorPageWindow()->helpButton};
    case Place::Reinit:
        return {w.reinitWizard(), w.reinitWizard()->helpButton};
    case Place::ServicingDevice:
        return {w.servicingDeviceDialog(), w.servicingDeviceDialog()->helpButton};
    case Place::Programming:
        return {w.programmingDialog(), w.programmingDialog()->helpButton};
    }
    return {nullptr, nullptr};
}

} // namespace

class TestHelpWiring : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainItemsOpenTheirTopic_data();
    void mainItemsOpenTheirTopic();
    void windowButtonsOpenTheirTopic_data();
    void windowButtonsOpenTheirTopic();
    void helpLinkWithoutHandler();
    void helpThatCannotOpen_data();
    void helpThatCannotOpen();
    void pathsWindowNamesTheIndexFound_data();
    void pathsWindowNamesTheIndexFound();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestHelpWiring::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestHelpWiring::cleanup() {
    // Windows left modal by a failed row must not block the next one.
    for (QWidget* top : QApplication::topLevelWidgets())
        top->hide();
    state_.reset();
    dir_.reset();
}

void TestHelpWiring::mainItemsOpenTheirTopic_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<bool>("byKey"); // F1 instead of the item
    QTest::addColumn<int>("topic");
    QTest::newRow("Справка menu") << "help" << false << 0;
    QTest::newRow("F1") << "help" << true << 0;
    QTest::newRow("load menu") << "loadMenuHelp" << false << 0;
    QTest::newRow("record menu") << "recordHelp" << false << 12;
    QTest::newRow("colours menu") << "coloursHelp" << false << 13;
}

void TestHelpWiring::mainItemsOpenTheirTopic() {
    QFETCH(QString, item);
    QFETCH(bool, byKey);
    QFETCH(int, topic);
    QVERIFY(writeHelpFolder(dir_->path()));
    MainWindow w(*state_, CommandLine{});
    QVERIFY(w.helpLocation().found);
    auto* action = w.findChild<QAction*>(item);
    QVERIFY(action);
    QVERIFY(action->isEnabled());
    if (byKey) {
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QCOMPARE(action->shortcut(), QKeySequence(Qt::Key_F1));
        QTest::keyClick(&w, Qt::Key_F1);
    } else {
        action->trigger();
    }
    HelpWindow* help = w.helpWindow();
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->currentTopic(), topic);
    QCOMPARE(help->pageText(), pageText(topic));
    // Opened from the main window, the viewer stays beside it.
    QCOMPARE(help->windowModality(), Qt::NonModal);
}

void TestHelpWiring::windowButtonsOpenTheirTopic_data() {
    QTest::addColumn<Place>("place");
    QTest::addColumn<bool>("byKey");
    QTest::addColumn<int>("topic");
    const struct {
        const char* name;
        Place place;
        int topic;
    } places[] = {
        {"note editor", Place::NoteEditor, 4},
        {"graph window", Place::Graph, 3},
        {"memory map", Place::MemoryMap, 8},
        {"read/delete window", Place::ReadDelete, 10},
        {"re-initialisation wizard", Place::Reinit, 16},
        {"servicing device", Place::ServicingDevice, 17},
        {"programming", Place::Programming, 18},
    };
    for (const auto& p : places) {
        QTest::addRow("%s, button", p.name) << p.place << false << p.topic;
        QTest::addRow("%s, F1", p.name) << p.place << true << p.topic;
    }
}

void TestHelpWiring::windowButtonsOpenTheirTopic() {
    QFETCH(Place, place);
    QFETCH(bool, byKey);
    QFETCH(int, topic);
    QVERIFY(writeHelpFolder(dir_->path()));
    MainWindow w(*state_, CommandLine{});
    const auto [window, button] = windowOf(w, place);
    QVERIFY(window && button);
    window->show();
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    QVERIFY(button->isEnabled());
    QVERIFY(button->toolTip().isEmpty());
    if (byKey)
        QTest::keyClick(window, Qt::Key_F1);
    else
        QTest::mouseClick(button, Qt::LeftButton);
    HelpWindow* help = w.helpWindow();
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->currentTopic(), topic);
    QCOMPARE(help->pageText(), pageText(topic));
    // Over a modal window the viewer is modal too, so it can be read.
    const bool modal = window->isModal();
    QCOMPARE(help->windowModality(), modal ? Qt::ApplicationModal : Qt::NonModal);
    if (modal) QCOMPARE(QApplication::activeModalWidget(), help);
    help->hide();
    window->hide();
    // Asked for again from the main window, it is no longer modal.
    w.actions.help->trigger();
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->currentTopic(), 0);
    QCOMPARE(help->windowModality(), Qt::NonModal);
}

void TestHelpWiring::helpLinkWithoutHandler() {
    // A window made without the main window: the button is off and F1 and
    // the button open nothing until a handler is given.
    QWidget window;
    KitButton button(&window);
    HelpLink link(&window, &button, 17);
    QVERIFY(!button.isEnabled());
    QVERIFY(!link.open());
    QList<int> opened;
    link.setHandler([&opened](int topic) { opened << topic; });
    QVERIFY(button.isEnabled());
    emit button.clicked();
    emit link.shortcut()->activated();
    QCOMPARE(opened, QList<int>({17, 17}));
    link.setHandler({});
    QVERIFY(!button.isEnabled());
    QVERIFY(!link.open());
    QCOMPARE(opened.size(), 2);
}

void TestHelpWiring::helpThatCannotOpen_data() {
    QTest::addColumn<bool>("withIndex");
    QTest::addColumn<QString>("warning"); // the message of the first request
    QTest::addColumn<QString>("status");  // a piece of the status line
    QTest::newRow("no help folder") << false << QStringLiteral("Файл справки не найден!")
                                    << QStringLiteral("Справка, раздел 13: файл справки не найден");
    QTest::newRow("page missing") << true << QString()
                                  << QStringLiteral("\"topic13.txt\" не найдена в папке справки");
}

void TestHelpWiring::helpThatCannotOpen() {
    QFETCH(bool, withIndex);
    QFETCH(QString, warning);
    QFETCH(QString, status);
    if (withIndex) {
        QVERIFY(writeHelpFolder(dir_->path()));
        QVERIFY(QFile::remove(QDir(dir_->path()).filePath(QStringLiteral("help/topic13.txt"))));
    }
    MainWindow w(*state_, CommandLine{});
    if (!withIndex && w.helpLocation().found) QSKIP("a help folder stands beside the test program");
    QCOMPARE(w.helpLocation().found, withIndex);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The index is read once: a missing one is told at the first request
    // only; the topic never opens and the status line says why.
    DialogAnswers dialogs;
    dialogs.start();
    w.actions.coloursHelp->trigger();
    w.actions.coloursHelp->trigger();
    dialogs.stop();
    QCOMPARE(dialogs.texts, warning.isEmpty() ? QStringList() : QStringList{warning});
    HelpWindow* help = w.helpWindow();
    QVERIFY(!help->isVisible());
    QCOMPARE(help->currentTopic(), -1);
    QVERIFY2(w.statusPanel->caption().contains(status), qPrintable(w.statusPanel->caption()));
    // Another topic from the same folder still opens when there is one.
    w.actions.recordHelp->trigger();
    QCOMPARE(help->isVisible(), withIndex);
    QCOMPARE(help->currentTopic(), withIndex ? 12 : -1);
}

void TestHelpWiring::pathsWindowNamesTheIndexFound_data() {
    QTest::addColumn<bool>("withHelp");
    QTest::newRow("help in the data folder") << true;
    QTest::newRow("no help anywhere") << false;
}

void TestHelpWiring::pathsWindowNamesTheIndexFound() {
    QFETCH(bool, withHelp);
    if (withHelp) QVERIFY(writeHelpFolder(dir_->path()));
    MainWindow w(*state_, CommandLine{});
    // The data folder's help is used; with none, the first place looked at
    // (beside the program) is named.
    const QString expected = withHelp
                                 ? QDir(dir_->path()).filePath(QStringLiteral("help/Corrodat.lhp"))
                                 : QDir(QCoreApplication::applicationDirPath())
                                       .filePath(QStringLiteral("help/Corrodat.lhp"));
    if (!withHelp && QFileInfo::exists(expected))
        QSKIP("a help folder stands beside the test program");
    QCOMPARE(w.helpLocation().found, withHelp);
    QCOMPARE(QDir::cleanPath(w.helpLocation().indexFile), QDir::cleanPath(expected));
    // The same line in the window itself.
    QString shown;
    QTimer::singleShot(0, &w, [&w, &shown] {
        auto* box = w.findChild<QDialog*>(QStringLiteral("PathsDialog"));
        if (!box) return;
        if (auto* line = box->findChild<QLineEdit*>(QStringLiteral("Справка")))
            shown = line->text();
        box->accept();
    });
    w.actions.paths->trigger();
    QCOMPARE(QDir::cleanPath(QDir::fromNativeSeparators(shown)), QDir::cleanPath(expected));
}

QTEST_MAIN(TestHelpWiring)
#include "tst_helpwiring.moc"
