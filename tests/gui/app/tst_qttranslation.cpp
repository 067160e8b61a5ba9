// SPDX-License-Identifier: MIT
// Qt's own dialogs inside the program read in Russian.

#include "app/qttranslation.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QPushButton>
#include <QtTest>

// Installs Qt's Russian translation once for the whole run, then shows each dialog and compares
// the text of its Cancel button. If the installation fails in initTestCase, Qt Test skips the
// rows.
class TestQtTranslation : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void standardButtonsRead_data();
    void standardButtonsRead();
};

void TestQtTranslation::initTestCase() {
    QVERIFY2(installQtTranslation(*QCoreApplication::instance()),
             "qtbase_ru.qm not found (package qt6-translations-l10n)");
}

void TestQtTranslation::standardButtonsRead_data() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("cancel");
    QTest::newRow("input box") << QStringLiteral("input") << QStringLiteral("Отмена");
    QTest::newRow("colour dialog") << QStringLiteral("colour") << QStringLiteral("Отмена");
}

void TestQtTranslation::standardButtonsRead() {
    QFETCH(QString, dialog);
    QFETCH(QString, cancel);
    std::unique_ptr<QDialog> dlg;
    // Any name but "input" gives the colour dialog, so a third kind needs its own branch.
    if (dialog == QLatin1String("input")) {
        dlg = std::make_unique<QInputDialog>();
    } else {
        auto colour = std::make_unique<QColorDialog>();
        colour->setOption(QColorDialog::DontUseNativeDialog);
        dlg = std::move(colour);
    }
    // Shown before the search because QInputDialog builds its button box only when first laid out.
    dlg->show();
    auto* box = dlg->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QPushButton* button = box->button(QDialogButtonBox::Cancel);
    QVERIFY(button);
    // The mnemonic mark is dropped, so "&Отмена" equals "Отмена".
    QCOMPARE(button->text().remove(QLatin1Char('&')), cancel);
    dlg->hide();
}

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
