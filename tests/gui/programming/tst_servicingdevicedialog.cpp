// SPDX-License-Identifier: MIT
// The servicing device's configuration window on the emulator: its fields
// and their first values, the window colour of each mode (and in the
// picture), the memo and the progress bar of a read, the fields it fills,
// the fields that "Записать" writes or refuses and its question before a
// read, the buttons resting while the analyzer
// works; and, in the main window, the menu item that opens the one dialog
// of the run, which keeps its mode when closed. Saves pictures of the window
// in both modes under the build folder.

#include "analyzerrig_helper.h"
#include "demowindow_helper.h"
#include "dialoganswers.h"
#include "focusafter_helper.h"

#include "app/mainwindow.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "programming/servicingdevicedialog.h"
#include "tempstate_helper.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QtTest>

namespace {

const QColor ModeOff(0xEA, 0x7E, 0x6F);
const QColor ModeOn(0x84, 0xD7, 0x82);

QStringList items(const QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// The colour of the window's own background in its picture, beside the
// memo's label, and the picture saved under the build folder.
QColor shownBackground(ServicingDeviceDialog& w, const QString& fileName) {
    const QImage shot = w.grab().toImage();
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    if (!shot.save(out + QLatin1Char('/') + fileName)) return QColor();
    return shot.pixelColor(w.progressBar->geometry().bottomLeft() + QPoint(0, 6));
}

// The parameter writes (69 / 6) that went out.
int writesSent(const AnalyzerRig& rig) {
    int n = 0;
    for (const AnalyzerRig::Request& r : rig.sent(Command::ServicingDevice))
        n += r.bytes[1] == ServicingFunction::WriteParameter ? 1 : 0;
    return n;
}

QList<GradientButton*> analyzerButtons(const ServicingDeviceDialog& w) {
    return {w.enableButton, w.disableButton, w.checkButton, w.readButton, w.writeButton};
}

} // namespace

class TestServicingDeviceDialog : public QObject {
    Q_OBJECT
private slots:
    void startsWithModeOff();
    void modeColours();
    void readShowsMemoAndProgress();
    void writeTakesTheFields_data();
    void writeTakesTheFields();
    void readFillsTheFields_data();
    void readFillsTheFields();
    void writeBeforeReadAsks_data();
    void writeBeforeReadAsks();
    void buttonsRestWhileBusy();
    void focusReturnsToTheButton_data();
    void focusReturnsToTheButton();
    void escapeCloses();
    void mainWindowKeepsTheDialog();
    void escapeDuringWriteNamesTheFields();
    void escapeWhileEnteringTheModeLeavesIt();
};

void TestServicingDeviceDialog::startsWithModeOff() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    QCOMPARE(w.windowTitle(), QStringLiteral("Конфигурирование ОРЛИМ"));
    QVERIFY(w.isModal());
    QCOMPARE(w.dataLabel->text(), QStringLiteral("Данные ОРЛИМ"));
    QCOMPARE(w.settingsLabel->text(), QStringLiteral("Конфигурационные установки"));
    QCOMPARE(w.addressLabel->text(), QStringLiteral("Адрес"));
    QCOMPARE(w.speedLabel->text(), QStringLiteral("Скорость"));
    QCOMPARE(w.formatLabel->text(), QStringLiteral("Обмен данными"));
    QCOMPARE(w.addressEdit->text(), QStringLiteral("255"));
    QCOMPARE(items(w.speedBox), (QStringList{"1200", "2400", "4800", "9600", "19200", "57600"}));
    QCOMPARE(w.speedBox->currentText(), QStringLiteral("9600"));
    QCOMPARE(items(w.formatBox), (QStringList{"ASCII", "RTU"}));
    QCOMPARE(w.formatBox->currentText(), QStringLiteral("ASCII"));
    const QStringList captions{"Разрешить", "Запретить", "Проверить", "Считать", "Записать"};
    for (int i = 0; i < captions.size(); ++i) {
        QCOMPARE(analyzerButtons(w)[i]->text(), captions[i]);
        QVERIFY(analyzerButtons(w)[i]->isEnabled());
    }
    QCOMPARE(w.helpButton->text(), QStringLiteral("Справка"));
    // Off until a help handler is given; no placeholder hint.
    QVERIFY(!w.helpButton->isEnabled());
    QVERIFY(w.helpButton->toolTip().isEmpty());
    QCOMPARE(w.closeButton->text(), QStringLiteral("Закрыть"));
    QVERIFY(w.memo->isReadOnly());
    QCOMPARE(w.memo->toPlainText(), QString());
    QVERIFY(!w.config().modeOn());
    QCOMPARE(w.palette().color(QPalette::Window), ModeOff);
    QVERIFY(rig.requests.isEmpty()); // opening asks the analyzer nothing
}

void TestServicingDeviceDialog::modeColours() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(shownBackground(w, QStringLiteral("servicing-device-dialog-off.png")), ModeOff);

    w.enableMode();
    QVERIFY(w.config().modeOn());
    QCOMPARE(w.palette().color(QPalette::Window), ModeOn);
    QVERIFY(w.readButton->isEnabled());
    w.readDevice();
    QCOMPARE(shownBackground(w, QStringLiteral("servicing-device-dialog-on.png")), ModeOn);

    w.disableMode();
    QVERIFY(!w.config().modeOn());
    QCOMPARE(shownBackground(w, QStringLiteral("servicing-device-dialog-off-again.png")), ModeOff);
    QCOMPARE(rig.op.texts(), (QStringList{"Режим конфигурирования ОРЛИМ разрешен",
                                          "Режим конфигурирования ОРЛИМ отменен"}));
}

void TestServicingDeviceDialog::readShowsMemoAndProgress() {
    AnalyzerRig rig;
    rig.emu.servicingDevice().setType(3);
    rig.emu.servicingDevice().setParameter(7, 5);
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.enableMode();
    // The bar as each parameter read goes out, and whether the buttons rest.
    QList<quint32> positions;
    bool restedWhileReading = true;
    rig.reshape = [&](const AnalyzerEmulator::Request& r, QByteArray&) {
        if (r[0] != commandCode(Command::ServicingDevice) ||
            r[1] != ServicingFunction::ReadParameter)
            return;
        positions << w.progressBar->position();
        restedWhileReading =
            restedWhileReading && !w.readButton->isEnabled() && !w.addressEdit->isEnabled();
    };
    w.readDevice();
    QCOMPARE(w.memo->toPlainText().split(QLatin1Char('\n')),
             (QStringList{"Устройство\t\tМЕРКОН", "Сетевой адрес\t\t1", "Скорость обмена\t\t9600",
                          "Серийный номер\t\t1001", "Дата выпуска\t\t20/05/2005",
                          "Версия ПО\t\t13.05.20", "Обмен данными\t\tASCII"}));
    QList<quint32> expected;
    for (quint32 k = 0; k < 14; ++k)
        expected << qMin(k, 13u);
    QCOMPARE(positions, expected);
    QVERIFY(restedWhileReading);
    QCOMPARE(w.progressBar->maximum(), 13u);
    QCOMPARE(w.progressBar->position(), 0u);
    QVERIFY(w.readButton->isEnabled());
}

void TestServicingDeviceDialog::writeTakesTheFields_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("speed");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QList<int>>("device"); // parameters 0, 1, 2, 13 afterwards
    QTest::addColumn<QString>("said");
    const QList<int> before{1, 0x25, 0x80, 0};
    QTest::newRow("57600 RTU") << "17"
                               << "57600"
                               << "RTU" << QList<int>{17, 225, 0, 1}
                               << "Конфигурирование завершено успешно.";
    QTest::newRow("address 300") << "300"
                                 << "57600"
                                 << "RTU" << before
                                 << "Неверный адрес ОРЛИМ: 300$Введите целое число от 0 до 255.";
    QTest::newRow("address abc") << "abc"
                                 << "9600"
                                 << "ASCII" << before
                                 << "Неверный адрес ОРЛИМ: abc$Введите целое число от 0 до 255.";
}

void TestServicingDeviceDialog::writeTakesTheFields() {
    QFETCH(QString, address);
    QFETCH(QString, speed);
    QFETCH(QString, format);
    QFETCH(QList<int>, device);
    QFETCH(QString, said);
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.enableMode();
    rig.op.messages.clear();
    w.addressEdit->setText(address);
    w.speedBox->setCurrentText(speed);
    w.formatBox->setCurrentText(format);
    // Nothing was read in this window: the values are confirmed first (a
    // refused field is said before any question).
    rig.op.answers = {msg::ResYes};
    w.writeDevice();
    QCOMPARE(rig.op.texts().last(), said);
    QCOMPARE(rig.op.texts().size(), said.startsWith(QStringLiteral("Неверный")) ? 1 : 2);
    const auto p = rig.emu.servicingDevice().parameters();
    QCOMPARE((QList<int>{p[0], p[1], p[2], p[13]}), device);
}

// "Считать" puts the device's values into the fields, so that a following
// "Записать" writes them back unchanged and asks nothing. A speed the list
// does not have leaves the speed empty: "Записать" refuses it.
void TestServicingDeviceDialog::readFillsTheFields_data() {
    QTest::addColumn<int>("address");
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("addressField");
    QTest::addColumn<QString>("speedField");
    QTest::addColumn<QString>("formatField");
    QTest::newRow("17, 57600, RTU") << 17 << 57600 << 1 << "17"
                                    << "57600"
                                    << "RTU";
    QTest::newRow("0, 1200, ASCII") << 0 << 1200 << 0 << "0"
                                    << "1200"
                                    << "ASCII";
    QTest::newRow("200, unlisted 4660") << 200 << 0x1234 << 0 << "200" << QString() << "ASCII";
}

void TestServicingDeviceDialog::readFillsTheFields() {
    QFETCH(int, address);
    QFETCH(int, speed);
    QFETCH(int, format);
    QFETCH(QString, addressField);
    QFETCH(QString, speedField);
    QFETCH(QString, formatField);
    AnalyzerRig rig;
    rig.emu.servicingDevice().setParameter(0, uint8_t(address));
    rig.emu.servicingDevice().setParameter(1, uint8_t(speed >> 8));
    rig.emu.servicingDevice().setParameter(2, uint8_t(speed & 0xFF));
    rig.emu.servicingDevice().setParameter(13, uint8_t(format));
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.enableMode();
    w.readDevice();
    QCOMPARE(w.addressEdit->text(), addressField);
    QCOMPARE(w.speedBox->currentText(), speedField);
    QCOMPARE(w.formatBox->currentText(), formatField);
    QVERIFY(w.config().fieldsKnown());

    rig.op.messages.clear();
    w.writeDevice();
    const auto p = rig.emu.servicingDevice().parameters();
    QCOMPARE((QList<int>{p[0], p[1] * 256 + p[2], p[13]}), (QList<int>{address, speed, format}));
    if (speedField.isEmpty()) {
        QCOMPARE(rig.op.texts(), QStringList{QStringLiteral(
                                     "Неверная скорость обмена: $Выберите одну из скоростей: "
                                     "1200, 2400, 4800, 9600, 19200, 57600.")});
        QCOMPARE(writesSent(rig), 0);
    } else {
        QCOMPARE(rig.op.texts(),
                 QStringList{QStringLiteral("Конфигурирование завершено успешно.")});
        QCOMPARE(writesSent(rig), 4);
    }
}

// "Записать" before a complete read asks, naming the values it will write;
// "Нет" (or closing the question) sends no write. A failed read leaves the
// question in place.
void TestServicingDeviceDialog::writeBeforeReadAsks_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("failedRead");
    QTest::addColumn<int>("writes");
    QTest::newRow("no") << int(msg::ResNo) << false << 0;
    QTest::newRow("closed") << int(msg::Closed) << false << 0;
    QTest::newRow("no after a failed read") << int(msg::ResNo) << true << 0;
    QTest::newRow("yes") << int(msg::ResYes) << false << 4;
}

void TestServicingDeviceDialog::writeBeforeReadAsks() {
    QFETCH(int, answer);
    QFETCH(bool, failedRead);
    QFETCH(int, writes);
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.enableMode();
    if (failedRead) {
        // The adapter does not answer: nothing is read.
        rig.emu.servicingDevice().setAdapterConnected(false);
        w.readDevice();
        rig.emu.servicingDevice().setAdapterConnected(true);
        QCOMPARE(w.addressEdit->text(), QStringLiteral("255"));
    }
    QVERIFY(!w.config().fieldsKnown());
    rig.op.messages.clear();
    rig.requests.clear();
    rig.op.answers = {answer};
    w.writeDevice();
    QCOMPARE(rig.op.messages.first().text,
             QStringLiteral("Данные ОРЛИМ не считаны.$Записать адрес 255, скорость 9600, обмен "
                            "данными ASCII?"));
    QCOMPARE(rig.op.messages.first().kind, int(msg::Confirmation));
    QVERIFY(rig.op.messages.first().buttons & msg::FocusOnNo);
    QCOMPARE(writesSent(rig), writes);
    const auto p = rig.emu.servicingDevice().parameters();
    QCOMPARE(int(p[0]), writes ? 255 : 1);
    if (!writes) {
        QVERIFY(rig.requests.isEmpty());
        QCOMPARE(rig.op.messages.size(), 1);
    }
}

void TestServicingDeviceDialog::buttonsRestWhileBusy() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    {
        Exchange::BusyGuard other(rig.ex);
        for (GradientButton* b : analyzerButtons(w))
            QVERIFY(!b->isEnabled());
        QVERIFY(!w.addressEdit->isEnabled());
        QVERIFY(w.closeButton->isEnabled());
        w.enableMode(); // refused: another operation runs
    }
    for (GradientButton* b : analyzerButtons(w))
        QVERIFY(b->isEnabled());
    QVERIFY(!w.config().modeOn());
    QVERIFY(rig.requests.isEmpty());
}

void TestServicingDeviceDialog::focusReturnsToTheButton_data() {
    QTest::addColumn<QString>("button");
    for (const char* name : {"enableButton", "checkButton", "readButton", "disableButton"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestServicingDeviceDialog::focusReturnsToTheButton() {
    // Return on a button runs its operation; the buttons rest meanwhile, and
    // the focus comes back to that button, not to "Справка".
    QFETCH(QString, button);
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    QVERIFY(showForKeyboard(w, w.helpLink));
    if (button != QLatin1String("enableButton")) w.enableMode();
    auto* pressed = w.findChild<GradientButton*>(button);
    QVERIFY(pressed);
    QVERIFY(pressAndWaitForTheAnalyzer(pressed, rig.ex));
    QVERIFY(pressed->isEnabled());
    QCOMPARE(QApplication::focusWidget(), pressed);
}

void TestServicingDeviceDialog::escapeCloses() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.enableMode();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTest::keyClick(&w, Qt::Key_Escape);
    QVERIFY(!w.isVisible());
    QVERIFY(w.config().modeOn()); // closing leaves the mode as it is
    QVERIFY(rig.emu.configurationMode());
}

void TestServicingDeviceDialog::mainWindowKeepsTheDialog() {
    TempState state;
    QVERIFY(state.make());
    MainWindow w(*state, demoCommandLine());
    QVERIFY(showOnDemoPort(w));
    QAction* item = w.actions.servicingDeviceConfiguration;
    QVERIFY(item->isEnabled());
    QCOMPARE(item->text(), QStringLiteral("Р&ежим конфигурирования ОРЛИМ"));
    DialogAnswers answers;
    answers.start();

    // First opening: switch the mode on through the window, then close it.
    QWidget* shown = nullptr;
    bool offWhileBusy = false;
    QTimer::singleShot(0, this, [&] {
        ServicingDeviceDialog* d = w.servicingDeviceDialog();
        shown = QApplication::activeModalWidget();
        QMetaObject::Connection watch =
            connect(&w.exchange(), &Exchange::busyChanged, this, [&](bool busy) {
                if (busy)
                    QTimer::singleShot(0, this, [&] {
                        offWhileBusy = offWhileBusy || (w.exchange().busy() && !item->isEnabled() &&
                                                        !w.actions.download->isEnabled() &&
                                                        !d->readButton->isEnabled());
                    });
            });
        d->enableMode();
        disconnect(watch);
        d->closeButton->clicked();
    });
    item->trigger();
    QCOMPARE(shown, w.servicingDeviceDialog());
    QVERIFY(offWhileBusy);
    QVERIFY(item->isEnabled());
    QVERIFY(w.analyzer().demoAnalyzer()->configurationMode());

    // Opened again: the same dialog, the mode still on.
    bool stillOn = false;
    QColor colour;
    QTimer::singleShot(0, this, [&] {
        ServicingDeviceDialog* d = w.servicingDeviceDialog();
        stillOn = QApplication::activeModalWidget() == d && d->config().modeOn();
        colour = d->palette().color(QPalette::Window);
        d->reject();
    });
    item->trigger();
    answers.stop();
    QVERIFY(stillOn);
    QCOMPARE(colour, ModeOn);
    QCOMPARE(answers.texts, QStringList{"Режим конфигурирования ОРЛИМ разрешен"});
}

// Escape while the speed's first byte is written: the window stays, and
// warns with the fields written, perhaps written and not written.
void TestServicingDeviceDialog::escapeDuringWriteNamesTheFields() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.enableMode();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    rig.op.messages.clear();
    w.addressEdit->setText(QStringLiteral("17"));
    w.speedBox->setCurrentText(QStringLiteral("57600"));
    rig.op.answers = {msg::ResYes}; // nothing read: the values are confirmed
    // 69: adapter test, version, type, then the writes.
    bool pressed = false;
    rig.atRequest(Command::ServicingDevice, 5, 0, [&] {
        QTest::keyClick(&w, Qt::Key_Escape);
        pressed = true;
    });
    w.writeButton->clicked();
    QVERIFY(pressed);
    QVERIFY(w.isVisible());
    QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    QCOMPARE(rig.op.texts().size(), 2);
    QCOMPARE(rig.op.texts()[1],
             QStringLiteral("Устройство ОРЛИМ могло быть записано частично: проверьте "
                            "его и запишите снова.$Записан адрес.$Могла быть записана "
                            "скорость.$Не записан обмен данными."));
    QCOMPARE(rig.op.messages[1].kind, int(msg::Warning));
    QCOMPARE(w.progressBar->position(), 0u);
    QVERIFY(w.writeButton->isEnabled());
}

// Escape while the analyzer enters configuration mode: the mode is left
// again and the window stays in its mode-off colour.
void TestServicingDeviceDialog::escapeWhileEnteringTheModeLeavesIt() {
    AnalyzerRig rig;
    ServicingDeviceDialog w(rig.ex, rig.op);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    bool pressed = false;
    rig.atRequest(Command::ServicingDevice, 1, 0, [&] {
        QTest::keyClick(&w, Qt::Key_Escape);
        pressed = true;
    });
    w.enableButton->clicked();
    QVERIFY(pressed);
    QVERIFY(w.isVisible());
    QVERIFY(!w.config().modeOn());
    QVERIFY(!rig.emu.configurationMode());
    const QList<AnalyzerRig::Request> sent = rig.sent(Command::ServicingDevice);
    QCOMPARE(sent.size(), 2);
    QCOMPARE(int(sent[1].bytes[1]), 2); // leave
    QVERIFY(rig.op.messages.isEmpty());
    QCOMPARE(shownBackground(w, QStringLiteral("servicing-device-escaped.png")), ModeOff);
}

QTEST_MAIN(TestServicingDeviceDialog)
#include "tst_servicingdevicedialog.moc"
