// SPDX-License-Identifier: MIT
// The main window's menus from the keyboard: a mnemonic on every menu and
// item, F10 and Alt alone, Alt with a letter, a letter in an open menu; and
// the rule of what an exchange with the analyzer switches off.

#include "app/mainwindow.h"
#include "protocol/exchange.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QShortcut>
#include <QTableView>
#include <QTemporaryDir>

#include <QtTest>

namespace {
QString plain(QString text) {
    return text.remove(QLatin1Char('&'));
}

// A menu of the window by the path of its titles, and its items in order.
struct NamedMenu {
    QString path;
    QWidget* widget;
};

void collect(QMenu* menu, const QString& path, QList<NamedMenu>& out) {
    out.append({path, menu});
    for (QAction* a : menu->actions())
        if (a->menu()) collect(a->menu(), path + QStringLiteral(" > ") + plain(a->text()), out);
}

// The bar (its titles are one menu for Alt), every menu and submenu under it,
// and the table's two popups.
QList<NamedMenu> menusOf(MainWindow& w) {
    QList<NamedMenu> out{{QStringLiteral("строка меню"), w.menuBar()}};
    for (QAction* a : w.menuBar()->actions())
        collect(a->menu(), plain(a->text()), out);
    collect(w.recordMenu, QStringLiteral("меню записи"), out);
    collect(w.loadMenu, QStringLiteral("меню загрузки"), out);
    return out;
}

// The letter after the one mnemonic marker of a text; null when there is no
// marker or more than one ("&&" is an ampersand, not a marker).
QChar mnemonicOf(const QString& text) {
    QChar letter;
    int markers = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) continue;
        if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            ++i;
            continue;
        }
        ++markers;
        if (i + 1 < text.size()) letter = text[i + 1];
    }
    return markers == 1 ? letter : QChar();
}

// What names an item in the busy rule: a submenu or bar menu by its title.
QString keyOf(QAction* a) {
    return a->menu() ? QStringLiteral("menu:") + plain(a->text()) : a->objectName();
}

QList<QAction*> allItems(MainWindow& w) {
    QList<QAction*> out;
    for (const NamedMenu& m : menusOf(w))
        for (QAction* a : m.widget->actions())
            if (!a->isSeparator()) out << a;
    return out;
}

QMenu* barMenu(MainWindow& w, const QString& title) {
    for (QAction* a : w.menuBar()->actions())
        if (plain(a->text()) == title) return a->menu();
    return nullptr;
}

// The window with its open menu drawn over it, as the screen shows them.
void savePicture(MainWindow& w, QMenu* menu, const QString& name) {
    QPixmap shot = w.grab();
    QPainter(&shot).drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(shot.save(out + QStringLiteral("/main-menu-") + name + QStringLiteral(".png")));
}
} // namespace

class TestMainMenus : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mnemonicsUniqueInEachMenu_data();
    void mnemonicsUniqueInEachMenu();
    void keysOpenTheFirstMenu_data();
    void keysOpenTheFirstMenu();
    void altShortcutOpensNoMenu();
    void altLetterOpensItsMenu_data();
    void altLetterOpensItsMenu();
    void letterInAnOpenMenuChoosesItsItem_data();
    void letterInAnOpenMenuChoosesItsItem();
    void busyRuleSwitchesOffWhatItDid_data();
    void busyRuleSwitchesOffWhatItDid();

private:
    void showActive(MainWindow& w);
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AppState> state_;
};

void TestMainMenus::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
}

void TestMainMenus::cleanup() {
    if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    state_.reset();
    dir_.reset();
}

void TestMainMenus::showActive(MainWindow& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.recordTable->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w.recordTable);
}

void TestMainMenus::mnemonicsUniqueInEachMenu_data() {
    QTest::addColumn<QString>("path");
    // The rows are the window's own menus (the data comes before init()).
    QTemporaryDir dir;
    AppState state;
    state.paths = Paths::fromDirectory(dir.path());
    MainWindow w(state, CommandLine{});
    for (const NamedMenu& m : menusOf(w))
        QTest::newRow(qPrintable(m.path)) << m.path;
}

void TestMainMenus::mnemonicsUniqueInEachMenu() {
    QFETCH(QString, path);
    MainWindow w(*state_, CommandLine{});
    QWidget* menu = nullptr;
    for (const NamedMenu& m : menusOf(w))
        if (m.path == path) menu = m.widget;
    QVERIFY(menu);
    // Hidden items too: the service commands show after the access code.
    QHash<QChar, QString> taken;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        const QChar letter = mnemonicOf(a->text());
        QVERIFY2(!letter.isNull(), qPrintable(QStringLiteral("no mnemonic: ") + a->text()));
        QVERIFY2(letter.script() == QChar::Script_Cyrillic,
                 qPrintable(QStringLiteral("not a Russian letter: ") + a->text()));
        const QChar key = letter.toUpper();
        QVERIFY2(
            !taken.contains(key),
            qPrintable(QStringLiteral("%1 twice: %2, %3").arg(key, taken.value(key), a->text())));
        taken.insert(key, a->text());
        // What Qt makes of it: Alt and the letter.
        QCOMPARE(QKeySequence::mnemonic(a->text()),
                 QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(key.unicode()))));
    }
}

void TestMainMenus::keysOpenTheFirstMenu_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("pressModifiers");
    QTest::addColumn<int>("releaseModifiers");
    QTest::newRow("F10") << int(Qt::Key_F10) << 0 << 0;
    // As QTest and Windows report Alt: the modifier with the press.
    QTest::newRow("Alt alone") << int(Qt::Key_Alt) << int(Qt::AltModifier) << 0;
    // Alt's own modifier only at the release (what the key's state before
    // the event gives); Qt's menu bar does not see it at all.
    QTest::newRow("Alt alone, modifier at the release")
        << int(Qt::Key_Alt) << 0 << int(Qt::AltModifier);
}

void TestMainMenus::keysOpenTheFirstMenu() {
    QFETCH(int, key);
    QFETCH(int, pressModifiers);
    QFETCH(int, releaseModifiers);
    MainWindow w(*state_, CommandLine{});
    showActive(w);
    QMenu* file = w.menuBar()->actions().first()->menu();
    QVERIFY(file);
    QWidget* focus = QApplication::focusWidget();
    QTest::sendKeyEvent(QTest::Press, focus, Qt::Key(key), QString(),
                        Qt::KeyboardModifiers(pressModifiers));
    QTest::sendKeyEvent(QTest::Release, focus, Qt::Key(key), QString(),
                        Qt::KeyboardModifiers(releaseModifiers));
    QTRY_COMPARE(QApplication::activePopupWidget(), file);
    QCOMPARE(w.menuBar()->activeAction(), file->menuAction());
    // Keyboard navigation goes on from there: Right opens the next menu.
    QTest::keyClick(file, Qt::Key_Right);
    QTRY_COMPARE(QApplication::activePopupWidget(), w.menuBar()->actions().at(1)->menu());
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
}

// Alt held for a shortcut (Alt+P starts the factory set-up) is not Alt
// alone: its release opens no menu over what the shortcut started.
void TestMainMenus::altShortcutOpensNoMenu() {
    MainWindow w(*state_, CommandLine{});
    showActive(w);
    // Through the window, as the window system delivers keys: a shortcut's
    // key then reaches no widget as a key press.
    QWindow* window = w.windowHandle();
    QVERIFY(window);
    int started = 0;
    bool popupMeanwhile = false;
    auto* shortcut = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_J), &w);
    // The set-up talks to the analyzer with the events going on: the keys
    // are let go while it runs.
    connect(shortcut, &QShortcut::activated, &w, [&] {
        ++started;
        // Alt let go first, as often as not.
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_Alt, QString(), Qt::AltModifier);
        QTest::sendKeyEvent(QTest::Release, window, Qt::Key_J, QStringLiteral("j"), Qt::NoModifier);
        QTest::qWait(50);
        popupMeanwhile = QApplication::activePopupWidget() != nullptr;
    });
    QTest::keyPress(window, Qt::Key_J, Qt::AltModifier); // Alt first
    QCOMPARE(started, 1);
    QVERIFY(!popupMeanwhile);
    QTest::qWait(50);
    QCOMPARE(QApplication::activePopupWidget(), nullptr);
}

void TestMainMenus::altLetterOpensItsMenu_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("letter");
    QTest::addColumn<QString>("picture");
    QTest::newRow("Файл") << QStringLiteral("Файл") << QStringLiteral("ф") << "file";
    QTest::newRow("Анализатор") << QStringLiteral("Анализатор") << QStringLiteral("а")
                                << "analyzer";
    QTest::newRow("Опции") << QStringLiteral("Опции") << QStringLiteral("о") << "options";
    QTest::newRow("Справка") << QStringLiteral("Справка") << QStringLiteral("с") << "help";
}

void TestMainMenus::altLetterOpensItsMenu() {
    QFETCH(QString, title);
    QFETCH(QString, letter);
    QFETCH(QString, picture);
    MainWindow w(*state_, CommandLine{});
    showActive(w);
    QMenu* menu = barMenu(w, title);
    QVERIFY(menu);
    const Qt::Key key = Qt::Key(letter.toUpper().at(0).unicode());
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), key, letter, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), menu);
    savePicture(w, menu, picture);
    QTest::keyClick(menu, Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainMenus::letterInAnOpenMenuChoosesItsItem_data() {
    QTest::addColumn<QString>("item");   // object name
    QTest::addColumn<QString>("letter"); // in the open Опции menu
    QTest::newRow("Расчет виртуальной скорости коррозии")
        << QStringLiteral("virtualSpeed") << QStringLiteral("р");
    QTest::newRow("Старый протокол обмена") << QStringLiteral("oldProtocol") << QStringLiteral("п");
}

void TestMainMenus::letterInAnOpenMenuChoosesItsItem() {
    QFETCH(QString, item);
    QFETCH(QString, letter);
    MainWindow w(*state_, CommandLine{});
    showActive(w);
    auto* action = w.findChild<QAction*>(item);
    QVERIFY(action && action->isCheckable() && !action->isChecked());
    QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(0x41E),
                        QStringLiteral("о"), Qt::AltModifier);
    QMenu* options = barMenu(w, QStringLiteral("Опции"));
    QTRY_COMPARE(QApplication::activePopupWidget(), options);
    QTest::sendKeyEvent(QTest::Click, options, Qt::Key(letter.toUpper().at(0).unicode()), letter,
                        Qt::NoModifier);
    QTRY_VERIFY(action->isChecked());
    QTRY_VERIFY(!QApplication::activePopupWidget());
}

void TestMainMenus::busyRuleSwitchesOffWhatItDid_data() {
    QTest::addColumn<bool>("accessGranted");
    QTest::newRow("before the access code") << false;
    QTest::newRow("after the access code") << true;
}

void TestMainMenus::busyRuleSwitchesOffWhatItDid() {
    QFETCH(bool, accessGranted);
    // Every other analyzer command, and every command that changes or writes
    // the database; the service commands only once they are shown.
    const QStringList service{"outputParameters",   "writeSerialNumber", "readReference",
                              "readCorrectionTime", "setCorrectionTime", "setReference",
                              "programIndicator"};
    QStringList expectedOff{"menu:Анализатор",
                            "portList",
                            "writeRecordToAnalyzer",
                            "download",
                            "loadAndDownload",
                            "clearAnalyzerMemory",
                            "downloadFromLoadMenu",
                            "loadAndDownloadFromLoadMenu",
                            "oldProtocol",
                            "readServiceInformation",
                            "memoryDump",
                            "memoryMap",
                            "readDeletePage",
                            "firmwareVersion",
                            "setDateTime",
                            "readSerialNumber",
                            "virtualModeSet",
                            "virtualModeCancel",
                            "virtualModeCheck",
                            "clockModeSet",
                            "clockModeCancel",
                            "clockModeCheck",
                            "servicingDeviceConfiguration",
                            "resetIndicator",
                            "saveDatabase",
                            "openDatabase",
                            "saveArchive",
                            "restoreArchive",
                            "clearDatabaseFile",
                            "clearArchiveFile",
                            "clearWindow",
                            "recordClearWindow",
                            "loadDatabaseFromLoadMenu",
                            "exportSpreadsheet",
                            "findIndicator",
                            "setWallThickness",
                            "editNote",
                            "deleteRecord"};
    if (accessGranted) expectedOff << service;
    expectedOff.sort();

    MainWindow w(*state_, CommandLine{});
    if (accessGranted) w.setAccessGranted(true);
    const QList<QAction*> items = allItems(w);
    QHash<QAction*, bool> before;
    for (QAction* a : items)
        before.insert(a, a->isEnabled());
    QVERIFY(!w.actions.readIndividualData->isEnabled()); // never on
    QStringList off, on;
    {
        Exchange::BusyGuard busy(w.exchange());
        for (QAction* a : items) {
            if (before.value(a) && !a->isEnabled()) off << keyOf(a);
            if (!before.value(a) && a->isEnabled()) on << keyOf(a);
        }
    }
    off.sort();
    QCOMPARE(off, expectedOff);
    QCOMPARE(on, QStringList{QStringLiteral("cancelOperation")});
    for (QAction* a : items) // back as they were
        QVERIFY2(a->isEnabled() == before.value(a), qPrintable(keyOf(a)));
}

QTEST_MAIN(TestMainMenus)
#include "tst_mainmenus.moc"
