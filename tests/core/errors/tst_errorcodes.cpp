// SPDX-License-Identifier: MIT
#include "errors/errorcodes.h"
#include "scriptedoperator.h"

#include <QtTest>

#include <array>

// Checks how an ErrorState turns numeric codes into messages for the operator, with a
// ScriptedOperator recording what would be shown. Qt Test runs the private slots as tests; a slot
// ending in _data fills the rows for the slot of the same name without that ending, which runs
// once per row and reads its columns with QFETCH. A message arises in two ways: a test sets
// lastError and calls a show method, or it passes a raw reply to deviceErrorToCode, which shows
// the message itself. No ErrorState outlives one test run, so a pending code or a changed text
// cannot leak into the next row.
class TestErrorCodes : public QObject {
    Q_OBJECT
private slots:
    void texts_data();
    void texts();
    void showLastError_data();
    void showLastError();
    void nothingShownWithoutCode();
    void showLastErrorBox();
    void deviceErrorToCode_data();
    void deviceErrorToCode();
    void shortDeviceReply_data();
    void shortDeviceReply();
    void systemErrorReplacesCode26();
};

void TestErrorCodes::texts_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    QTest::newRow("1") << 1 << QStringLiteral("Номер ошибки не определен.");
    QTest::newRow("2") << 2 << QStringLiteral("Устройство не готово для приема.");
    QTest::newRow("6") << 6 << QStringLiteral("Нет связи через СОМ порт.");
    QTest::newRow("8 without a full stop")
        << 8 << QStringLiteral("Устройство не готово для передачи");
    QTest::newRow("14") << 14 << QStringLiteral("Ошибка SetCommTimeouts.");
    QTest::newRow("20") << 20 << QStringLiteral("Ошибка цифрового символа.");
    QTest::newRow("21") << 21 << QStringLiteral("Несоответствие цифрового диапазона.");
    QTest::newRow("26 at start") << 26 << QStringLiteral("Отрицательный адрес.");
    QTest::newRow("32") << 32 << QStringLiteral("Файл не найден.");
    QTest::newRow("39 with +crlf+")
        << 39
        << QStringLiteral(
               "Данные на микросхему найдены в библиотеке. +crlf+  Сделать их текущими ?");
    // The Latin p is added as a separate QLatin1Char because it looks just like the Cyrillic
    // letter. Retyping the word as one Cyrillic string would look the same and fail the
    // comparison.
    QTest::newRow("56 with quotes")
        << 56
        << QStringLiteral("Попытка записи в файл с ат") + QLatin1Char('p') +
               QStringLiteral("ибутом \"только для чтения\".");
    QTest::newRow("75") << 75 << QStringLiteral("Ошибка открытия порта.");
    QTest::newRow("76 leading space")
        << 76 << QStringLiteral(" Батарея не установлена или перепутана полярность.");
    // Same text as the "device 25" row of deviceErrorToCode_data, which must arrive at code 85.
    QTest::newRow("85 replaced by the adapter's text")
        << 85 << QStringLiteral("25 - адаптер не готов для передачи");
    QTest::newRow("86 leading space")
        << 86 << QStringLiteral(" Ошибка открытия порта или устройство не готово.");
    QTest::newRow("88") << 88 << QStringLiteral("22 - ошибка КС при обмене с RS485");
    // The dash is written as an escape because an en dash is easily mistaken for the plain hyphen
    // used in rows such as 88.
    QTest::newRow("96 en dash")
        << 96 << QStringLiteral("7 \u2013 индикатор коррозионных процессов не инициализирован");
    QTest::newRow("97 em dash and guillemets")
        << 97 << QStringLiteral("10 \u2014 регистр имеет статус \u00abтолько для чтения\u00bb");
    QTest::newRow("101") << 101 << QStringLiteral("24 - адаптер не готов для приема");
    QTest::newRow("102 leading space") << 102 << QStringLiteral(" Файл не найден.");
    // Latin "p" inside the Russian word, as the program has always shown it.
    QTest::newRow("206 Latin p") << 206
                                 << QStringLiteral("Ошибка циф") + QLatin1Char('p') +
                                        QStringLiteral("ового символа.");
    QTest::newRow("262") << 262
                         << QStringLiteral("Сбой аппа") + QLatin1Char('p') + QStringLiteral("ату") +
                                QLatin1Char('p') + QStringLiteral("ы.");
    QTest::newRow("316") << 316
                         << QStringLiteral("Ошибка п") + QLatin1Char('p') + QStringLiteral("и ") +
                                QLatin1Char('p') + QStringLiteral("аботе с объектом.");
    // QString compares null and empty as equal, so these rows accept either one for a code without
    // text.
    QTest::newRow("0 has no text") << 0 << QString();
    QTest::newRow("unfilled 150") << 150 << QString();
    QTest::newRow("unfilled 399") << 399 << QString();
    QTest::newRow("outside the table") << 400 << QString();
    QTest::newRow("negative") << -1 << QString();
}

void TestErrorCodes::texts() {
    QFETCH(int, code);
    QFETCH(QString, text);
    const ErrorState e;
    QCOMPARE(e.text(code), text);
    QCOMPARE(e.text(code).toUtf8(), text.toUtf8());
}

void TestErrorCodes::showLastError_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("text");
    // The suffix column holds QString although the literal is plain, since Qt Test stores a const
    // char* as a QString.
    QTest::newRow("6") << 6 << "6" << QStringLiteral("Нет связи через СОМ порт.");
    // A code beyond the table is replaced as a whole: 412 must give both the suffix 1 and the text
    // of code 1.
    QTest::newRow("412 shown as 1") << 412 << "1" << QStringLiteral("Номер ошибки не определен.");
    QTest::newRow("400 shown as 1") << 400 << "1" << QStringLiteral("Номер ошибки не определен.");
    QTest::newRow("negative shown as 1")
        << -7 << "1" << QStringLiteral("Номер ошибки не определен.");
    // 399 is still inside the table, so it keeps its own number and a message appears even though
    // its text is empty. Compare 400 above, which falls back to 1.
    QTest::newRow("code without text") << 399 << "399" << QString();
}

void TestErrorCodes::showLastError() {
    QFETCH(int, code);
    QFETCH(QString, suffix);
    QFETCH(QString, text);

    ErrorState e;
    ScriptedOperator op;
    e.lastError = code;
    e.showLastError(op);
    // QCOMPARE leaves the test function on failure, so this check also keeps messages[0] from
    // being read in an empty list.
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].suffix, suffix);
    QCOMPARE(op.messages[0].text, text);
    QCOMPARE(op.messages[0].kind, int(msg::Error));
    QCOMPARE(op.messages[0].buttons, int(msg::Ok));
    QCOMPARE(e.lastError, 0);

    // Shown once: the code is gone.
    e.showLastError(op);
    // The operator keeps the earlier message, so an unchanged count shows that the second call
    // added nothing.
    QCOMPARE(op.messages.size(), 1);
}

void TestErrorCodes::nothingShownWithoutCode() {
    ErrorState e;
    ScriptedOperator op;
    e.showLastError(op);
    e.showLastErrorBox(op, 0);
    // Code 0 means that nothing is pending, so neither way of showing may produce output. The two
    // record into separate lists, hence two checks.
    QVERIFY(op.messages.isEmpty());
    QVERIFY(op.standardBoxes.isEmpty());
    QCOMPARE(e.lastError, 0);
}

void TestErrorCodes::showLastErrorBox() {
    ErrorState e;
    ScriptedOperator op;
    e.lastError = 75;
    e.showLastErrorBox(op, 0);
    // Comparing the whole list proves that exactly one box was shown, with the text alone and no
    // code number.
    QCOMPARE(op.standardBoxes, QStringList{QStringLiteral("Ошибка открытия порта.")});
    QVERIFY(op.messages.isEmpty());
    QCOMPARE(e.lastError, 0);

    // The fallback to the text of code 1 applies to the box as well. The list already holds the
    // first box, so the check below looks at the last entry.
    e.lastError = 1000;
    e.showLastErrorBox(op, 0);
    QCOMPARE(op.standardBoxes.last(), QStringLiteral("Номер ошибки не определен."));
    QCOMPARE(e.lastError, 0);
}

void TestErrorCodes::deviceErrorToCode_data() {
    QTest::addColumn<int>("byte1");
    QTest::addColumn<int>("byte3");
    QTest::addColumn<bool>("success");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");

    // Device numbers do not map to codes by a fixed offset: 7 gives 96, but 21 gives 87 and 25
    // gives 85. Each pair is therefore spelled out.
    const struct {
        int device;
        int code;
        const char16_t* text;
    } table[] = {
        {1, 91, u"1 - некорректная функция (не поддерживается Устройством)"},
        {3, 92, u"3 - не подключен индикатор коррозионных процессов"},
        {4, 93,
         u"4 - верификация микросхемы ПЗУ Устройства выявила ошибки (режим конфигурирования)"},
        {5, 94,
         u"5 - заданная скорость обмена не поддерживается Устройством (режим конфигурирования)"},
        {6, 95, u"6 - данный тип индикатора не обслуживается"},
        {7, 96, u"7 \u2013 индикатор коррозионных процессов не инициализирован"},
        {10, 97, u"10 \u2014 регистр имеет статус \u00abтолько для чтения\u00bb"},
        {11, 98, u"11 \u2014 регистр недоступен (зарезервирован)"},
        {12, 99, u"12 \u2014 запрошено слишком много регистров"},
        {13, 100, u"13 \u2014 недопустимый адрес регистра"},
        {21, 87, u"21 - нет ответа от устройства RS485 или не подключено"},
        {22, 88, u"22 - ошибка КС при обмене с RS485"},
        {23, 89, u"23 - устройство RS485 не определено"},
        {24, 101, u"24 - адаптер не готов для приема"},
        {25, 85, u"25 - адаптер не готов для передачи"},
        {26, 90, u"26 - команда адаптером не опознана"},
    };
    for (const auto& row : table) {
        // addRow builds the row name printf-style, so device 22 is reported as "device 22".
        QTest::addRow("device %d", row.device)
            << 0x83 << row.device << false << row.code << QString::fromUtf16(row.text);
    }
    const QString unknown = QStringLiteral("Номер ошибки не определен.");
    // A device number missing from the table must end as code 1, whichever error value byte 1
    // holds.
    QTest::newRow("unlisted 2") << 0x83 << 2 << false << 1 << unknown;
    QTest::newRow("unlisted 0") << 0xFF << 0 << false << 1 << unknown;
    QTest::newRow("unlisted 255") << 129 << 255 << false << 1 << unknown;
    // The limit lies between 128 and 129: only a byte 1 above 128 marks an error. Here byte 3 is
    // 22, which would give code 88 after an error, but it must be ignored.
    QTest::newRow("byte1 128 is success") << 128 << 22 << true << 0 << QString();
    QTest::newRow("byte1 0 is success") << 0 << 22 << true << 0 << QString();
}

void TestErrorCodes::deviceErrorToCode() {
    QFETCH(int, byte1);
    QFETCH(int, byte3);
    QFETCH(bool, success);
    QFETCH(int, code);
    QFETCH(QString, text);

    ErrorState e;
    ScriptedOperator op;
    // Only bytes 1 and 3 vary between rows. The unsigned type keeps 129 and 0xFF above 128.
    const std::array<uint8_t, 4> reply = {0x45, uint8_t(byte1), 0x00, uint8_t(byte3)};
    QCOMPARE(e.deviceErrorToCode(reply.data(), int(reply.size()), op), success);
    QCOMPARE(e.lastError, 0); // shown and reset, or never set
    if (success) {
        QVERIFY(op.messages.isEmpty());
        return;
    }
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].suffix, QString::number(code));
    QCOMPARE(op.messages[0].text, text);
    QCOMPARE(op.messages[0].kind, int(msg::Error));
}

void TestErrorCodes::shortDeviceReply_data() {
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<bool>("success");
    QTest::addColumn<QString>("suffix");
    QTest::newRow("empty") << QByteArray() << false << "1";
    QTest::newRow("no status byte") << QByteArray::fromHex("00") << false << "1";
    QTest::newRow("error flag, no number") << QByteArray::fromHex("0083") << false << "1";
    // 0x16 is 22, a listed device number, but it sits at index 2. Byte 3 is absent, so the result
    // is code 1 and not 88.
    QTest::newRow("error flag, 3 bytes") << QByteArray::fromHex("008316") << false << "1";
    // Two bytes are enough for success, since 0x05 is not above 128 and no device number is
    // needed. The suffix is not read in this case.
    QTest::newRow("success, 2 bytes") << QByteArray::fromHex("0005") << true << QString();
}

void TestErrorCodes::shortDeviceReply() {
    QFETCH(QByteArray, reply);
    QFETCH(bool, success);
    QFETCH(QString, suffix);

    ErrorState e;
    ScriptedOperator op;
    // For the empty row constData still returns a valid pointer, so only the length of 0 tells
    // that there is no status byte to read.
    QCOMPARE(e.deviceErrorToCode(reinterpret_cast<const uint8_t*>(reply.constData()),
                                 int(reply.size()), op),
             success);
    QCOMPARE(e.lastError, 0);
    if (success) {
        QVERIFY(op.messages.isEmpty());
    } else {
        QCOMPARE(op.messages.size(), 1);
        QCOMPARE(op.messages[0].suffix, suffix);
        QCOMPARE(op.messages[0].text, QStringLiteral("Номер ошибки не определен."));
    }
}

void TestErrorCodes::systemErrorReplacesCode26() {
    ErrorState e;
    ScriptedOperator op;
    // One call does two things: it makes 26 the pending code and puts the number into the text of
    // that code.
    e.setSystemError(5);
    QCOMPARE(e.lastError, 26);
    QCOMPARE(e.text(26), QStringLiteral("System [5]$"));
    e.showLastError(op);
    QCOMPARE(op.messages.size(), 1);
    QCOMPARE(op.messages[0].suffix, QStringLiteral("26"));
    QCOMPARE(op.messages[0].text, QStringLiteral("System [5]$"));
    QCOMPARE(e.lastError, 0);

    // The start-up text does not come back by itself.
    e.lastError = 26;
    e.showLastError(op);
    QCOMPARE(op.messages.last().text, QStringLiteral("System [5]$"));
    // The second number must replace the first, not be appended to it.
    e.setSystemError(110);
    QCOMPARE(e.text(26), QStringLiteral("System [110]$"));
    // Only code 26 changes.
    const ErrorState fresh;
    for (int code = 0; code < ErrorState::TableSize; ++code) {
        // Code 26 is skipped because the fresh object still has its start-up text there.
        if (code != 26) QCOMPARE(e.text(code), fresh.text(code));
    }

    // Calling fill on the same object brings the start-up text back, which showing the message did
    // not do.
    e.fill();
    QCOMPARE(e.text(26), QStringLiteral("Отрицательный адрес."));
}

// The guiless main creates a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestErrorCodes)
#include "tst_errorcodes.moc"
