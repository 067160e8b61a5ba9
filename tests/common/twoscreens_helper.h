// SPDX-License-Identifier: MIT
#pragma once
// For GUI tests only: the main of a test that needs two screens side by
// side, a large one (1280 x 1024) and the smallest the program runs on
// (1024 x 768). They are the offscreen platform's own, given in its
// configuration file before the application starts. Header only.

#include <QApplication>
#include <QDir>
#include <QTemporaryFile>
#include <QtTest>

template <typename Test> int runOnTwoScreens(int argc, char** argv) {
    // In the working folder, by a relative name: the platform's arguments
    // are split at colons, and a Windows path has one after its drive.
    QTemporaryFile config(QStringLiteral("screens-XXXXXX.json"));
    if (!config.open()) return 2;
    config.write(R"({"screens": [
        {"name": "large", "x": 0, "y": 0, "width": 1280, "height": 1024},
        {"name": "small", "x": 1280, "y": 0, "width": 1024, "height": 768}]})");
    config.flush();
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM",
                "offscreen:configfile=" +
                    QDir::current().relativeFilePath(config.fileName()).toLocal8Bit());
    QApplication app(argc, argv);
    Test test;
    return QTest::qExec(&test, argc, argv);
}
