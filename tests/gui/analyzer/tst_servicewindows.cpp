// SPDX-License-Identifier: MIT
// The three windows of the analyzer's service commands on their own: the
// service information grid (its size, columns, background, the colours its
// cells are painted in, a refill), the progress window of the factory
// set-up (placement, ticks, what the user cannot change, its "Close", the
// questions beside it) and the memory-chip question. Saves a picture of
// each under the build folder.

#include "scriptedoperator.h"

#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorychipdialog.h"
#include "analyzer/serviceinfodialog.h"
#include "app/inputbox.h"
#include "kit/colorref.h"
#include "kit/screenfit.h"
#include "protocol/commands.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QInputDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>

#include <functional>

using serviceinfo::ServiceList;

namespace {

const QColor Background(0xF5, 0xF9, 0xDD);

// A list as the analyzer's would start: a blue title, a red value, then
// `pages` page rows alternately used (red) and free (green).
ServiceList sampleList(int pages) {
    ServiceList list;
    list.addLine(QStringLiteral("Общие данные"), QString(), serviceinfo::Black, serviceinfo::Blue);
    list.addLine(QStringLiteral("Номер версии ПО анализатора"),
                 QStringLiteral("Устаревшая: <12.07.23"), serviceinfo::Red);
    for (int p = 0; p < pages; ++p) {
        const bool used = p % 2 == 0;
        list.addLine(QString::number(p),
                     used ? QStringLiteral("  Занята") : QStringLiteral("  Свободна"),
                     used ? serviceinfo::Red : serviceinfo::Green);
    }
    return list;
}

// Calls `whileShown` once the modal window `dialog` is up, then closes it.
void whenShown(QDialog* dialog, std::function<void()> whileShown) {
    auto* probe = new QTimer(dialog);
    probe->setInterval(10);
    QObject::connect(probe, &QTimer::timeout, dialog, [=] {
        if (!dialog->isVisible() || QApplication::activeModalWidget() != dialog) return;
        probe->stop();
        probe->deleteLater();
        whileShown();
        if (dialog->isVisible()) dialog->close();
    });
    probe->start();
}

// The pixels of a cell as the grid paints them.
QImage cellImage(QTableView* grid, int row, int column) {
    grid->scrollTo(grid->model()->index(row, column), QAbstractItemView::PositionAtTop);
    QCoreApplication::processEvents();
    const QRect cell = grid->visualRect(grid->model()->index(row, column));
    return grid->viewport()->grab(cell).toImage();
}

// The text's pixels in a cell image: every pixel that is not the
// background. Anti-aliasing blends the text colour into the background, so
// each of them should lie between the two; `offColour` counts those that do
// not, `solid` those (nearly) of the text colour itself. The first row and
// column with text show where it starts.
struct Ink {
    int inked = 0;
    int solid = 0;
    int offColour = 0;
    int firstRow = -1;
    int firstColumn = -1;
};
Ink inkOf(const QImage& image, const QColor& colour) {
    Ink ink;
    const int from[3] = {Background.red(), Background.green(), Background.blue()};
    const int to[3] = {colour.red(), colour.green(), colour.blue()};
    // The channel where text and background differ most measures the blend.
    int widest = 0;
    for (int k = 1; k < 3; ++k)
        if (qAbs(to[k] - from[k]) > qAbs(to[widest] - from[widest])) widest = k;
    // The grid line along the right and bottom edges is not the cell's ink.
    for (int y = 0; y < image.height() - 1; ++y)
        for (int x = 0; x < image.width() - 1; ++x) {
            const QColor c = image.pixelColor(x, y);
            const int px[3] = {c.red(), c.green(), c.blue()};
            if (px[0] == from[0] && px[1] == from[1] && px[2] == from[2]) continue;
            ++ink.inked;
            const double t = double(px[widest] - from[widest]) / (to[widest] - from[widest]);
            bool between = t >= -0.05 && t <= 1.05;
            for (int k = 0; k < 3; ++k)
                between = between && qAbs(px[k] - (from[k] + t * (to[k] - from[k]))) <= 24;
            if (!between) ++ink.offColour;
            if (between && t > 0.85) ++ink.solid;
            if (ink.firstRow < 0 || y < ink.firstRow) ink.firstRow = y;
            if (ink.firstColumn < 0 || x < ink.firstColumn) ink.firstColumn = x;
        }
    return ink;
}

void savePicture(QWidget* w, const QString& name) {
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    QVERIFY(w->grab().save(out + QLatin1Char('/') + name));
}

} // namespace

class TestServiceWindows : public QObject {
    Q_OBJECT
private slots:
    void serviceGridLayout();
    void cellsPaintedInTheirColours_data();
    void cellsPaintedInTheirColours();
    void refillClearsEarlierRows();
    void shownModallyOverItsOwner();
    void progressWindowFollowsTheSteps_data();
    void progressWindowFollowsTheSteps();
    void closeAsksToStop_data();
    void closeAsksToStop();
    void questionPlace_data();
    void questionPlace();
    void questionsOpenBesideTheProgress_data();
    void questionsOpenBesideTheProgress();
    void memoryChipChoice_data();
    void memoryChipChoice();
    void memoryChipChoiceStays();
    void memoryChipCancelled_data();
    void memoryChipCancelled();
};

void TestServiceWindows::serviceGridLayout() {
    ServiceInfoDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Служебная информация анализатора"));
    QVERIFY(d.windowFlags() & Qt::WindowStaysOnTopHint);
    // The design size: the menu bar over a client area of 635 x 408 that
    // the grid fills; the user may resize it, the grid follows.
    QVERIFY(d.minimumSize() != d.maximumSize());
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.grid->geometry(), QRect(0, d.menu->height(), 635, 408));
    QCOMPARE(d.size(), QSize(635, d.menu->height() + 408));
    d.resize(500, 300);
    QTRY_COMPARE(d.grid->geometry(), QRect(0, d.menu->height(), 500, 300 - d.menu->height()));
    d.hide();
    const QList<QAction*> items = d.menu->actions();
    QCOMPARE(items.size(), 1);
    QCOMPARE(items.first()->text(), QStringLiteral("Закрыть"));

    QCOMPARE(d.model->rowCount(), 600);
    QCOMPARE(d.model->columnCount(), 2);
    QCOMPARE(d.grid->columnWidth(0), 416);
    QCOMPARE(d.grid->columnWidth(1), 193);
    QVERIFY(d.grid->horizontalHeader()->isHidden());
    QVERIFY(d.grid->verticalHeader()->isHidden());
    QCOMPARE(d.grid->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(d.grid->palette().color(QPalette::Base), Background);
    QCOMPARE(d.grid->font().family(), QStringLiteral("Arial"));
    QCOMPARE(d.grid->font().pixelSize(), 13);

    d.setList(sampleList(500));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QVERIFY(d.grid->verticalScrollBar()->isVisible());
    QVERIFY(d.grid->verticalScrollBar()->maximum() > 0);
    // "Закрыть" closes the window.
    d.closeAction->trigger();
    QVERIFY(!d.isVisible());
}

void TestServiceWindows::cellsPaintedInTheirColours_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("blue title") << 0 << 0 << QStringLiteral(" Общие данные") << QColor(0, 0, 255);
    QTest::newRow("red value") << 1 << 1 << QStringLiteral(" Устаревшая: <12.07.23")
                               << QColor(255, 0, 0);
    QTest::newRow("black name") << 1 << 0 << QStringLiteral(" Номер версии ПО анализатора")
                                << QColor(0, 0, 0);
    QTest::newRow("used page, far down")
        << 2 + 480 << 1 << QStringLiteral(" Занята") << QColor(255, 0, 0);
    QTest::newRow("free page, far down")
        << 2 + 481 << 1 << QStringLiteral(" Свободна") << QColor(0, 128, 0);
}

void TestServiceWindows::cellsPaintedInTheirColours() {
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, text);
    QFETCH(QColor, colour);
    ServiceInfoDialog d;
    d.setList(sampleList(500));
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    const QModelIndex index = d.model->index(row, column);
    QCOMPARE(index.data(Qt::DisplayRole).toString(), text);
    QCOMPARE(index.data(Qt::ForegroundRole).value<QColor>(), colour);

    // The painted cell: background around the text, the text in its colour
    // from 3 pixels right and 2 down of the cell's corner.
    const QImage image = cellImage(d.grid, row, column);
    QVERIFY(!image.isNull());
    QCOMPARE(image.pixelColor(1, 1), Background);
    const Ink ink = inkOf(image, colour);
    QVERIFY2(ink.inked > 20, qPrintable(QString::number(ink.inked)));
    // All of the text in its own colour, partly blended into the background.
    QVERIFY2(ink.offColour == 0,
             qPrintable(QStringLiteral("%1 of %2").arg(ink.offColour).arg(ink.inked)));
    QVERIFY2(ink.solid > 10, qPrintable(QString::number(ink.solid)));
    QVERIFY2(ink.firstColumn >= 3, qPrintable(QString::number(ink.firstColumn)));
    QVERIFY2(ink.firstRow >= 2, qPrintable(QString::number(ink.firstRow)));
}

void TestServiceWindows::refillClearsEarlierRows() {
    ServiceInfoDialog d;
    d.setList(sampleList(500));
    QCOMPARE(d.model->index(401, 1).data().toString(), QStringLiteral(" Свободна"));
    d.setList(sampleList(3));
    QCOMPARE(d.model->index(4, 1).data().toString(), QStringLiteral(" Занята"));
    // The rows of the longer list are gone, back to a single black space.
    for (int row : {5, 401, 599}) {
        QCOMPARE(d.model->index(row, 0).data().toString(), QStringLiteral(" "));
        QCOMPARE(d.model->index(row, 1).data().toString(), QStringLiteral(" "));
        QCOMPARE(d.model->index(row, 1).data(Qt::ForegroundRole).value<QColor>(), QColor(0, 0, 0));
    }
}

void TestServiceWindows::shownModallyOverItsOwner() {
    QMainWindow owner;
    owner.setGeometry(100, 90, 1005, 640);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    ServiceInfoDialog d(&owner);
    bool modal = false;
    QPoint centre;
    whenShown(&d, [&] {
        modal = d.isModal();
        centre = d.frameGeometry().center();
        QCOMPARE(d.model->index(1, 1).data().toString(), QStringLiteral(" Устаревшая: <12.07.23"));
        savePicture(&d, QStringLiteral("service-information.png"));
        d.closeAction->trigger();
    });
    d.showList(sampleList(500));
    QVERIFY(modal);
    QVERIFY(!d.isVisible());
    const QPoint ownerCentre = owner.frameGeometry().center();
    QVERIFY2((centre - ownerCentre).manhattanLength() <= 1,
             qPrintable(QStringLiteral("%1,%2 vs %3,%4")
                            .arg(centre.x())
                            .arg(centre.y())
                            .arg(ownerCentre.x())
                            .arg(ownerCentre.y())));
}

void TestServiceWindows::progressWindowFollowsTheSteps_data() {
    QTest::addColumn<bool>("withMemoryChip");
    QTest::newRow("with a memory chip") << true;
    QTest::newRow("without") << false;
}

void TestServiceWindows::progressWindowFollowsTheSteps() {
    QFETCH(bool, withMemoryChip);
    QMainWindow main;
    main.setGeometry(120, 70, 1005, 640);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MemoryChipDialog chips(&main);
    ScriptedOperator op;
    FactorySetupWindow p(&main, &chips, &op);
    QCOMPARE(p.windowTitle(), QStringLiteral("Ход процесса установки выходных данных"));
    // 329 x 217, wider where the title bar needs it for the caption.
    QCOMPARE(p.height(), 217);
    QCOMPARE(p.width(), qMax(329, screenfit::titleRoom(p.windowTitle())));
    QCOMPARE(p.minimumSize(), p.maximumSize());
    QVERIFY(!p.isModal());
    QCOMPARE(p.stepBoxes.size(), factorysetup::StepCount);
    for (int i = 0; i < factorysetup::StepCount; ++i)
        QCOMPARE(p.stepBoxes[i]->text(), factorysetup::stepCaption(factorysetup::Step(i)));
    QCOMPARE(p.closeButton->text(), QStringLiteral("Close"));

    // A tick left over from an earlier run goes at the start.
    p.stepBoxes[2]->setChecked(true);
    p.begin(withMemoryChip);
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    const QRect m = main.frameGeometry();
    QCOMPARE(p.frameGeometry().top(), m.top() + 80);
    QCOMPARE(p.frameGeometry().right(), m.right() - 50);
    QVERIFY(!QApplication::activeModalWidget());
    for (QCheckBox* box : p.stepBoxes)
        QVERIFY(!box->isChecked());
    QCOMPARE(p.stepBox(factorysetup::Step::MemoryChip)->isVisible(), withMemoryChip);
    for (QCheckBox* box : p.stepBoxes)
        QVERIFY(p.rect().contains(box->geometry()));
    QVERIFY(p.rect().contains(p.closeButton->geometry()));

    p.tick(factorysetup::Step::SerialNumber);
    p.tick(factorysetup::Step::ReferenceVoltage);
    QVERIFY(p.stepBox(factorysetup::Step::SerialNumber)->isChecked());
    QVERIFY(!p.stepBox(factorysetup::Step::ManufactureDate)->isChecked());
    QVERIFY(p.stepBox(factorysetup::Step::ReferenceVoltage)->isChecked());
    // The boxes show the state: a click on one (through the window, as the
    // user's) changes nothing, and they take no focus for keys.
    QCheckBox* date = p.stepBox(factorysetup::Step::ManufactureDate);
    const QPoint onBox = date->mapTo(&p, QPoint(6, date->height() / 2));
    QTest::mouseClick(p.windowHandle(), Qt::LeftButton, {}, onBox);
    QVERIFY(!date->isChecked());
    QCOMPARE(date->focusPolicy(), Qt::NoFocus);
    if (withMemoryChip) savePicture(&p, QStringLiteral("factory-setup-progress.png"));

    // Only the end of the sequence takes it away; the next one shows it
    // again.
    p.end();
    QVERIFY(!p.isVisible());
    p.begin(withMemoryChip);
    QVERIFY(p.isVisible());
    p.end();
    QVERIFY(!p.isVisible());
    QVERIFY(op.messages.isEmpty());
}

void TestServiceWindows::closeAsksToStop_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("answer");
    for (const char* how : {"Close", "Escape", "close box"}) {
        QTest::newRow((QByteArray(how) + ", Да").constData()) << how << int(msg::ResYes);
        QTest::newRow((QByteArray(how) + ", Нет").constData()) << how << int(msg::ResNo);
    }
    QTest::newRow("Close, question closed") << "Close" << int(msg::Closed);
}

// "Close", Escape and the close box ask whether to stop the sequence; the
// window stays up until the sequence ends, Да or Нет.
void TestServiceWindows::closeAsksToStop() {
    QFETCH(QString, how);
    QFETCH(int, answer);
    QMainWindow main;
    main.setGeometry(120, 70, 1005, 640);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MemoryChipDialog chips(&main);
    ScriptedOperator op;
    op.answers = {answer};
    FactorySetupWindow p(&main, &chips, &op);
    p.begin(true);
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QVERIFY(!p.stopRequested());
    const auto press = [&] {
        if (how == QLatin1String("Close"))
            QTest::mouseClick(p.closeButton, Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(&p, Qt::Key_Escape);
        else
            p.close();
    };
    press();
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].text, QStringLiteral("Прервать установку выходных данных?"));
    QCOMPARE(op.messages[0].kind, int(msg::Confirmation));
    QCOMPARE(op.messages[0].buttons, msg::Yes | msg::No | msg::FocusOnNo);
    const bool stop = answer == msg::ResYes;
    QCOMPARE(p.stopRequested(), stop);
    QVERIFY(p.isVisible());
    // Once asked to stop it does not ask again; after Нет it asks anew.
    QCOMPARE(p.closeButton->isEnabled(), !stop);
    press();
    QCOMPARE(op.messages.size(), stop ? 1 : 2);
    QVERIFY(p.isVisible());
    p.end();
    QVERIFY(!p.isVisible());
    // The next sequence starts with no stop asked.
    p.begin(true);
    QVERIFY(!p.stopRequested());
    QVERIFY(p.closeButton->isEnabled());
    p.end();
}

void TestServiceWindows::questionPlace_data() {
    QTest::addColumn<QRect>("progress");
    QTest::addColumn<QSize>("question");
    QTest::addColumn<QPoint>("place");
    const QRect small(0, 0, 1024, 768);
    const QSize box(420, 140);
    QTest::newRow("room on the left")
        << QRect(600, 100, 345, 249) << box << QPoint(600 - 8 - 420, 100);
    QTest::newRow("at the screen's left edge: on the right")
        << QRect(40, 100, 345, 249) << box << QPoint(40 + 345 + 8, 100);
    QTest::newRow("in the middle: below")
        << QRect(340, 100, 345, 249) << box << QPoint(340, 100 + 249 + 8);
    QTest::newRow("low in the middle: above")
        << QRect(340, 560, 345, 200) << box << QPoint(340, 560 - 8 - 140);
    QTest::newRow("low on the right: on the left, kept on the screen")
        << QRect(600, 700, 345, 249) << box << QPoint(600 - 8 - 420, 768 - 140);
}

// The place of a question beside the progress window on the smallest
// screen the program runs on.
void TestServiceWindows::questionPlace() {
    QFETCH(QRect, progress);
    QFETCH(QSize, question);
    QFETCH(QPoint, place);
    const QRect area(0, 0, 1024, 768);
    const QPoint got = FactorySetupWindow::questionPlace(progress, question, area);
    QCOMPARE(got, place);
    const QRect placed(got, question);
    QVERIFY(area.contains(placed));
    QVERIFY(!placed.intersects(progress.intersected(area)));
}

void TestServiceWindows::questionsOpenBesideTheProgress_data() {
    QTest::addColumn<QString>("where"); // the main window on the screen
    QTest::newRow("at the top left") << "top left";
    QTest::newRow("at the right edge") << "right";
    QTest::newRow("narrow, at the left edge") << "narrow";
}

// The sequence's input boxes and the chip question open beside the
// progress window, on the screen, not over its boxes.
void TestServiceWindows::questionsOpenBesideTheProgress() {
    QFETCH(QString, where);
    const QRect area = screenfit::areaAt(QPoint(0, 0));
    QVERIFY(!area.isEmpty());
    QMainWindow main;
    const QSize mainSize = where == QLatin1String("narrow") ? QSize(520, 500) : QSize(760, 540);
    QPoint at = area.topLeft();
    if (where == QLatin1String("right"))
        at = QPoint(area.right() + 1 - mainSize.width(), area.top());
    main.setGeometry(QRect(at, mainSize));
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    MemoryChipDialog chips(&main);
    ScriptedOperator op;
    FactorySetupWindow p(&main, &chips, &op);
    p.begin(true);
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    const QRect progress = p.frameGeometry();

    QList<QRect> shown;
    const auto look = [&](QDialog* question) {
        shown << question->frameGeometry();
        // The screen as the user sees it, the question beside the window.
        if (where == QLatin1String("top left") && question == &chips) {
            QDir().mkpath(QStringLiteral(CORRODAT_TEST_OUT));
            QVERIFY(QGuiApplication::primaryScreen()->grabWindow(0).save(
                QStringLiteral(CORRODAT_TEST_OUT "/factory-setup-question-beside.png")));
        }
        question->reject();
    };
    for (const QString& caption : {QStringLiteral("Запись номера анализатора."),
                                   QStringLiteral("Установка значения опорного напряжения"),
                                   QStringLiteral("Установка времени коррекции.")}) {
        std::unique_ptr<QInputDialog> box(inputbox::make(
            &main, caption, QStringLiteral("Введите в мВ:"), QStringLiteral("5000"), false));
        whenShown(box.get(), [&] { look(box.get()); });
        box->exec();
    }
    whenShown(&chips, [&] { look(&chips); });
    QVERIFY(!p.chooseMemoryChip());
    QCOMPARE(shown.size(), 4);
    for (const QRect& q : shown) {
        QVERIFY2(!q.intersects(progress),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 over the progress window")
                                .arg(q.x())
                                .arg(q.y())
                                .arg(q.width())
                                .arg(q.height())));
        QVERIFY(area.contains(q));
    }
    p.end();
}

void TestServiceWindows::memoryChipChoice_data() {
    QTest::addColumn<int>("choice"); // index in the list, -1 to leave it
    QTest::addColumn<int>("chip");
    QTest::newRow("as it opens") << -1 << int(MemoryChip::Fm24256);
    QTest::newRow("FM24256") << 0 << int(MemoryChip::Fm24256);
    QTest::newRow("AT24256") << 1 << int(MemoryChip::At24256);
    QTest::newRow("M24256") << 2 << int(MemoryChip::At24256);
}

void TestServiceWindows::memoryChipChoice() {
    QFETCH(int, choice);
    QFETCH(int, chip);
    MemoryChipDialog d;
    QCOMPARE(d.windowTitle(), QStringLiteral("Тип ПЗУ"));
    QCOMPARE(d.chipList->count(), 3);
    QCOMPARE(d.chipList->itemText(0), QStringLiteral("FM24256"));
    QCOMPARE(d.chipList->itemText(1), QStringLiteral("AT24256"));
    QCOMPARE(d.chipList->itemText(2), QStringLiteral("M24256"));
    QCOMPARE(d.chipList->currentText(), QStringLiteral("FM24256"));
    QVERIFY(!d.chipList->isEditable());
    // The program's own words on its buttons, "Ok" the default.
    QCOMPARE(d.okButton->text(), QStringLiteral("Ok"));
    QCOMPARE(d.cancelButton->text(), QStringLiteral("Отмена"));
    QVERIFY(d.okButton->isDefault());
    bool modal = false;
    whenShown(&d, [&] {
        modal = d.isModal();
        if (choice >= 0) d.chipList->setCurrentIndex(choice);
        if (choice == 1) savePicture(&d, QStringLiteral("memory-chip.png"));
        QTest::mouseClick(d.okButton, Qt::LeftButton);
    });
    const std::optional<uint8_t> chosen = d.chooseChip();
    QVERIFY(chosen);
    QCOMPARE(int(*chosen), chip);
    QVERIFY(modal);
    QVERIFY(!d.isVisible());
}

void TestServiceWindows::memoryChipChoiceStays() {
    MemoryChipDialog d;
    whenShown(&d, [&] {
        d.chipList->setCurrentText(QStringLiteral("AT24256"));
        QTest::mouseClick(d.okButton, Qt::LeftButton);
    });
    QCOMPARE(d.chooseChip(), std::optional<uint8_t>(MemoryChip::At24256));
    // The next question opens on the last choice; taken with Return.
    QString shownAtStart;
    whenShown(&d, [&] {
        shownAtStart = d.chipList->currentText();
        QTest::keyClick(&d, Qt::Key_Return);
    });
    QCOMPARE(d.chooseChip(), std::optional<uint8_t>(MemoryChip::At24256));
    QCOMPARE(shownAtStart, QStringLiteral("AT24256"));
}

void TestServiceWindows::memoryChipCancelled_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Отмена") << "Отмена";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("close box") << "close box";
}

// A cancelled question gives no chip, whatever the list showed, and the
// next one opens on the choice before.
void TestServiceWindows::memoryChipCancelled() {
    QFETCH(QString, how);
    MemoryChipDialog d;
    whenShown(&d, [&] {
        d.chipList->setCurrentText(QStringLiteral("M24256"));
        if (how == QLatin1String("Отмена"))
            QTest::mouseClick(d.cancelButton, Qt::LeftButton);
        else if (how == QLatin1String("Escape"))
            QTest::keyClick(&d, Qt::Key_Escape);
        else
            d.close();
    });
    QCOMPARE(d.chooseChip(), std::optional<uint8_t>());
    QVERIFY(!d.isVisible());
    QCOMPARE(d.chipList->currentText(), QStringLiteral("FM24256"));
}

QTEST_MAIN(TestServiceWindows)
#include "tst_servicewindows.moc"
