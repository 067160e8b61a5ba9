// SPDX-License-Identifier: MIT
#pragma once
// Running corrodat-cli's service commands against the simulator tool with
// a data folder of nothing but the remembered port, and reading what they print: the rows of
// `info --json` and single output lines. Header only.

#include "clirun_helper.h"
#include "simulator_helper.h"

#include <QByteArray>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QtTest>

namespace cliservice {

// A data folder for the tool's runs: no database, and a settings file that
// holds only the port remembered by onSim.
class EmptyDataDir {
public:
    QString path() const { return dir_.path(); }
    // For initTestCase(): the tool is built and the folder made.
    void verifyReady() const {
        QVERIFY2(QFileInfo::exists(cliProgram()), qPrintable(cliProgram()));
        QVERIFY(dir_.isValid());
    }
    // The tool's run of `command` against the simulator `sim`, with this
    // folder as its data folder and the simulator's terminal as the port
    // remembered there (onRememberedPort).
    SimRun onSim(const SimulatorProcess& sim, const QStringList& command) const {
        return onRememberedPort(dir_.path(), sim.path(), command);
    }

private:
    QTemporaryDir dir_;
};

struct Row {
    QString name;
    QString value;
    QString nameColour;
    QString valueColour;
};

inline QList<Row> rowsOf(const QByteArray& json, QString* why) {
    QJsonParseError e;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &e);
    QList<Row> rows;
    if (!doc.isArray()) {
        *why = QStringLiteral("not a JSON array: ") + e.errorString();
        return rows;
    }
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        if (o.keys() != QStringList{"name", "name_colour", "value", "value_colour"})
            *why = QStringLiteral("unexpected keys: ") + o.keys().join(QLatin1Char(','));
        rows.append({o.value("name").toString(), o.value("value").toString(),
                     o.value("name_colour").toString(), o.value("value_colour").toString()});
    }
    return rows;
}

// The value of the first row of that name in `info --json`; a null string
// when there is none.
inline QString rowValue(const QByteArray& json, const QString& name) {
    QString why;
    for (const Row& r : rowsOf(json, &why))
        if (r.name == name) return r.value;
    return QString();
}

// A command's one line of output, without its line end.
inline QString line(const QByteArray& out) {
    return QString::fromUtf8(out).chopped(out.endsWith('\n') ? 1 : 0);
}

} // namespace cliservice
