// SPDX-License-Identifier: MIT
// The about box: its texts (name, version, release date, the Qt in use and
// the one built with), the program's picture, a fixed size that shows every
// text whole, Ok, Enter and Escape closing it, and the main window's menu
// item opening it modally. The program's icon renders: every size present
// and made from the current drawing. Pictures of the about box and of the
// help window over the shipped help go to the build folder.

#include "modalscript.h"
#include "scriptedoperator.h"
#include "tempstate_helper.h"

#include "app/aboutdialog.h"
#include "app/mainwindow.h"
#include "app/programicon.h"
#include "help/helpwindow.h"
#include "kit/gradientbutton.h"

#include <QAction>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QtTest>

namespace {

QString outDir() {
    const QString out = QStringLiteral(CORRODAT_TEST_OUT);
    QDir().mkpath(out);
    return out;
}

QString sourcePath(const QString& relative) {
    return QDir(QStringLiteral(CORRODAT_SOURCE_DIR)).filePath(relative);
}

// Copies the files of folder `from` (not its subfolders) into `to`.
bool copyFolder(const QString& from, const QString& to) {
    if (!QDir().mkpath(to)) return false;
    const QStringList names = QDir(from).entryList(QDir::Files);
    for (const QString& name : names)
        if (!QFile::copy(QDir(from).filePath(name), QDir(to).filePath(name))) return false;
    return !names.isEmpty();
}

} // namespace

class TestAboutBox : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(state_.make()); }
    void cleanup() { state_.drop(); }

    void texts();
    void pictureAndLayout();
    void closes_data();
    void closes();
    void menuItemOpensItModally();
    void iconRenders_data();
    void iconRenders();
    void iconRendersMatchTheDrawing();
    void helpWindowPicture();

private:
    TempState state_;
};

void TestAboutBox::texts() {
    AboutDialog box;
    QCOMPARE(box.objectName(), QStringLiteral("AboutBox"));
    QCOMPARE(box.windowTitle(), QStringLiteral("О программе"));
    const QString shown = box.shownText();
    const QStringList wanted{QStringLiteral("Анализатор ДЗМ"), QStringLiteral("V 12.10.30"),
                             QStringLiteral("30.10.2012"),
                             QStringLiteral("Работает на Qt ") + QString::fromLatin1(qVersion()),
                             QStringLiteral("собрана с Qt " QT_VERSION_STR)};
    for (const QString& text : wanted)
        QVERIFY2(shown.contains(text), qPrintable(text + QStringLiteral(" missing in:\n") + shown));
    // Each text is on a label of the window, not only in shownText().
    for (const QString& text : wanted) {
        bool onLabel = false;
        for (const QLabel* label : box.findChildren<QLabel*>())
            onLabel = onLabel || label->text().contains(text);
        QVERIFY2(onLabel, qPrintable(text));
    }
}

void TestAboutBox::pictureAndLayout() {
    AboutDialog box;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));

    const QPixmap picture = box.pictureLabel()->pixmap();
    QVERIFY(!picture.isNull());
    QCOMPARE(picture.size(), QSize(128, 128));
    const QImage image = picture.toImage();
    // The drawing: a rounded, opaque body with transparent corners.
    QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(image.pixel(64, 64)), 255);
    QVERIFY(box.pictureLabel()->isVisible());

    // Fixed size, and every text whole inside the window.
    QCOMPARE(box.minimumSize(), box.maximumSize());
    QVERIFY(box.okButton()->isVisible());
    for (const QWidget* child : box.findChildren<QWidget*>()) {
        if (!child->isVisible()) continue;
        const QRect inBox(child->mapTo(&box, QPoint(0, 0)), child->size());
        QVERIFY2(box.rect().contains(inBox), qPrintable(child->objectName()));
    }
    for (const QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        const int needed =
            label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
        QVERIFY2(needed <= label->height(), qPrintable(label->objectName()));
        if (!label->wordWrap())
            QVERIFY2(label->sizeHint().width() <= label->width(), qPrintable(label->objectName()));
    }

    QVERIFY(box.grab().save(outDir() + QStringLiteral("/about-box.png")));
}

void TestAboutBox::closes_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Ok clicked") << QStringLiteral("click") << int(QDialog::Accepted);
    QTest::newRow("Enter on Ok") << QStringLiteral("enter") << int(QDialog::Accepted);
    QTest::newRow("Escape") << QStringLiteral("escape") << int(QDialog::Rejected);
}

void TestAboutBox::closes() {
    QFETCH(QString, how);
    QFETCH(int, result);
    AboutDialog box;
    box.setResult(-1);
    box.open();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QVERIFY(box.okButton()->hasFocus());
    if (how == QLatin1String("click"))
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    else if (how == QLatin1String("enter"))
        QTest::keyClick(box.okButton(), Qt::Key_Return);
    else
        QTest::keyClick(&box, Qt::Key_Escape);
    QTRY_VERIFY(!box.isVisible());
    QCOMPARE(box.result(), result);
}

void TestAboutBox::menuItemOpensItModally() {
    MainWindow w(*state_, CommandLine{});
    QString name;
    QString title;
    bool modal = false;
    ModalScript script;
    script.steps = {{"AboutDialog", [&](QWidget* box) {
                         name = box->objectName();
                         title = box->windowTitle();
                         modal = box->isModal();
                         QTest::keyClick(box, Qt::Key_Escape);
                     }}};
    script.start();
    w.actions.about->trigger();
    script.stop();
    QCOMPARE(script.done, 1);
    QVERIFY2(script.unexpected.isEmpty(), qPrintable(script.unexpected.join(QLatin1Char(' '))));
    QCOMPARE(name, QStringLiteral("AboutBox"));
    QCOMPARE(title, QStringLiteral("О программе"));
    QVERIFY(modal);
    QCOMPARE(w.actions.about->text(), QStringLiteral("&О программе"));
}

void TestAboutBox::iconRenders_data() {
    QTest::addColumn<int>("size");
    for (int size : programicon::renderedSizes())
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void TestAboutBox::iconRenders() {
    QFETCH(int, size);
    const QImage image(programicon::resourcePath(size));
    QVERIFY2(!image.isNull(), qPrintable(programicon::resourcePath(size)));
    QCOMPARE(image.size(), QSize(size, size));
    QVERIFY(image.hasAlphaChannel());
    QVERIFY(programicon::icon().availableSizes().contains(QSize(size, size)));
    // The icon hands out that very render at its size (compared premultiplied,
    // as a pixmap holds it).
    const auto premultiplied = QImage::Format_ARGB32_Premultiplied;
    QCOMPARE(programicon::icon().pixmap(QSize(size, size)).toImage().convertToFormat(premultiplied),
             image.convertToFormat(premultiplied));
}

void TestAboutBox::iconRendersMatchTheDrawing() {
    // scripts/render-icon.sh notes the checksum of the drawing it rendered;
    // a drawing changed since then needs the renders made again.
    QFile svg(sourcePath(QStringLiteral("resources/corrodat.svg")));
    QVERIFY2(svg.open(QIODevice::ReadOnly), qPrintable(svg.fileName()));
    QFile noted(sourcePath(QStringLiteral("resources/icons/corrodat.svg.sha256")));
    QVERIFY2(noted.open(QIODevice::ReadOnly), qPrintable(noted.fileName()));
    const QByteArray sum =
        QCryptographicHash::hash(svg.readAll(), QCryptographicHash::Sha256).toHex();
    QCOMPARE(noted.readAll().trimmed(), sum);
}

void TestAboutBox::helpWindowPicture() {
    // The shipped help, copied so that a page still to be written can be
    // added without touching the source tree.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("help"));
    QVERIFY(copyFolder(sourcePath(QStringLiteral("help")), folder));
    const help::HelpLocation location =
        help::findHelpFolder(dir.path(), QString(), QStringLiteral("Corrodat"));
    QVERIFY(location.found);

    ScriptedOperator op;
    HelpWindow window(QStringLiteral("Corrodat"), op);
    QVERIFY(window.loadHelp(location));
    const help::HelpTopic& first = window.book().index().topics[0];
    QVERIFY2(!first.page.isEmpty(), "the shipped help has no topic 0");
    const QString page = QDir(folder).filePath(first.page);
    if (!QFile::exists(page)) {
        QFile f(page);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("Главное окно программы\n\nМеню, таблица записей индикаторов и строка "
                "состояния.\n");
    }
    window.resize(760, 480);
    QVERIFY(window.showTopic(0));
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.currentTopic(), 0);
    QVERIFY(!window.pageText().trimmed().isEmpty());
    QVERIFY(window.contentsList()->count() > 0);
    QVERIFY(window.grab().save(outDir() + QStringLiteral("/help-window.png")));
}

QTEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
