// SPDX-License-Identifier: MIT
// The screenshot the AppStream metadata shows: the main window at its design
// size with a database of sample records, taken here on the offscreen
// platform at the size the metadata names. The repository keeps the one
// published (resources/screenshots/); scripts/take-screenshot.sh renews it
// with this test after the window changed.

#include "app/mainwindow.h"
#include "recordbuilder.h"
#include "tempstate_helper.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QTableView>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

const char* const MetainfoTemplate =
    CORRODAT_SOURCE_DIR "/resources/org.example.corrodat.metainfo.xml.in";

// The default screenshot of the metadata: the address of its image and the
// size it says the image has.
struct MetainfoScreenshot {
    QString url;
    QSize size;
};

// Empty url when the file cannot be read or has no default screenshot with
// a sized source image.
MetainfoScreenshot defaultScreenshot(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QXmlStreamReader xml(&file);
    bool inDefault = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("screenshot"))
            inDefault = xml.attributes().value(QLatin1String("type")) == QLatin1String("default");
        if (xml.isEndElement() && xml.name() == QLatin1String("screenshot")) inDefault = false;
        if (inDefault && xml.isStartElement() && xml.name() == QLatin1String("image") &&
            xml.attributes().value(QLatin1String("type")) == QLatin1String("source")) {
            const QSize size(xml.attributes().value(QLatin1String("width")).toInt(),
                             xml.attributes().value(QLatin1String("height")).toInt());
            return {xml.readElementText().trimmed(), size};
        }
    }
    return {};
}

// The image's file name: the last part of its address.
QString fileNameOf(const QString& url) {
    return url.section(QLatin1Char('/'), -1);
}

} // namespace

class TestScreenshot : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(state_.make()); }
    void cleanup() { state_.drop(); }
    void metadataNamesTheRepositoryCopy();
    void takenAtTheSizeTheMetadataNames();

private:
    TempState state_;
};

// The address is the web site's screenshots/ folder, which publishes
// resources/screenshots/; the copy there has the size the metadata says.
void TestScreenshot::metadataNamesTheRepositoryCopy() {
    const MetainfoScreenshot shot = defaultScreenshot(QString::fromUtf8(MetainfoTemplate));
    QVERIFY2(!shot.url.isEmpty(), "no default screenshot with a sized source image");
    QVERIFY2(shot.url.startsWith(QLatin1String("@CORRODAT_HOMEPAGE@/screenshots/")),
             qPrintable(shot.url));
    QVERIFY(fileNameOf(shot.url).endsWith(QLatin1String(".png")));
    const QString copy =
        QStringLiteral(CORRODAT_SOURCE_DIR "/resources/screenshots/") + fileNameOf(shot.url);
    const QImage image(copy);
    QVERIFY2(!image.isNull(), qPrintable(copy + QStringLiteral(" is no image")));
    QCOMPARE(image.size(), shot.size);
}

// The window at its design size (the client area 1005 x 612 under the menu
// bar) is the size the metadata names, and it shows the records.
void TestScreenshot::takenAtTheSizeTheMetadataNames() {
    const MetainfoScreenshot shot = defaultScreenshot(QString::fromUtf8(MetainfoTemplate));
    QVERIFY(!shot.url.isEmpty());

    MainWindow w(*state_, CommandLine{});
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(1005, 612 + w.menuBar()->sizeHint().height());
    QCoreApplication::processEvents();
    QCOMPARE(w.centralWidget()->size(), QSize(1005, 612));
    const QImage empty = w.grab().toImage();

    fillSampleDatabase(state_->db);
    state_->fillTable();
    QCoreApplication::processEvents();
    QVERIFY(state_->table.filledRows() > 0);
    const QImage image = w.grab().toImage();
    QCOMPARE(image.size(), shot.size);
    // The records are in the picture: the table's area differs from the
    // empty table's.
    const QRect table = w.recordTable->geometry().translated(w.centralWidget()->pos());
    QVERIFY(image.copy(table) != empty.copy(table));

    // CORRODAT_SCREENSHOT_DIR: where scripts/take-screenshot.sh wants it.
    QString dir = qEnvironmentVariable("CORRODAT_SCREENSHOT_DIR");
    if (dir.isEmpty()) dir = QStringLiteral(CORRODAT_TEST_OUT "/screenshots");
    QVERIFY(QDir().mkpath(dir));
    const QString out = dir + QLatin1Char('/') + fileNameOf(shot.url);
    QVERIFY(image.save(out, "PNG"));
    QCOMPARE(QImage(out).size(), shot.size);
}

QTEST_MAIN(TestScreenshot)
#include "tst_screenshot.moc"
