// SPDX-License-Identifier: MIT
#include "clioutput.h"

#include "consoletext.h"

#include "programming/pageview.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>

#include <cstdio>
#include <utility>

namespace cli {

void writeOut(const QByteArray& bytes) {
    writeText(stdout, bytes);
}

void writeOut(const QString& text) {
    writeOut(text.toUtf8());
}

namespace {
// The document of this run, written by endJson.
QByteArray& heldJson() {
    // One buffer for the whole process, shared by both writeJson overloads and endJson. It has no
    // lock, so they belong on one thread.
    static QByteArray held;
    return held;
}
} // namespace

void writeJson(const QJsonObject& document) {
    // Replaces what was held: of two documents written before endJson, only the last is printed.
    heldJson() = QJsonDocument(document).toJson(QJsonDocument::Indented);
}

void writeJson(const QJsonArray& document) {
    heldJson() = QJsonDocument(document).toJson(QJsonDocument::Indented);
}

void endJson(bool succeeded) {
    // A command that printed plain text holds nothing, and then no bytes are added to its output.
    if (succeeded && !heldJson().isEmpty()) writeOut(heldJson());
    // Cleared after success and failure alike, so a second call cannot print the document again.
    heldJson().clear();
}

QJsonValue isoDate(const RecordDate& d) {
    if (d.isEmpty()) return QJsonValue::Null;
    // The year byte counts from 2000. The bytes 24, 2, 29 give "2024-02-29", while 24, 2, 30 name
    // no real day and give null.
    const QDate date(2000 + d.year, d.month, d.day);
    if (!date.isValid()) return QJsonValue::Null;
    return date.toString(Qt::ISODate);
}

QJsonValue numberOrNull(std::optional<double> value) {
    // An explicit null keeps the key in the object, so a reader can tell a figure that does not
    // exist from 0.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

namespace {

const char* colourName(pageview::ElementColour c) {
    switch (c) {
    case pageview::ElementColour::Red:
        return "red";
    case pageview::ElementColour::Green:
        return "green";
    case pageview::ElementColour::Unset:
        return "none";
    }
    // The switch has no default, which lets a compiler warn when a colour is added; a value
    // outside the enumeration ends here.
    return "none";
}

// The order of the appends is the order of the printed lines. The analyzer's number and the first
// thickness are the two entries that may be absent.
QList<std::pair<const char*, QString>> panels(const pageview::PageView& v, AnalyzerPanel analyzer) {
    QList<std::pair<const char*, QString>> list;
    if (analyzer == AnalyzerPanel::Shown) list.append({"analyzer", v.analyzer});
    list.append({"number", v.number});
    list.append({"releaseDate", v.releaseDate});
    list.append({"elementCount", v.elementCount});
    list.append({"elementThickness", v.elementThickness});
    list.append({"design", v.design});
    if (v.firstThicknessVisible) list.append({"firstThickness", v.firstThickness});
    list.append({"initDate", v.initDate});
    return list;
}

} // namespace

// Hidden panels leave no blank line, so the number of lines varies and a line's position alone
// does not tell which panel it is.
QString pageViewText(const pageview::PageView& v, AnalyzerPanel analyzer) {
    QString out;
    for (const auto& panel : panels(v, analyzer))
        out += panel.second + QLatin1Char('\n');
    for (const pageview::ElementPanel& e : v.elements)
        if (e.visible)
            out += e.text + QLatin1Char('\t') + QLatin1String(colourName(e.colour)) +
                   QLatin1Char('\n');
    return out;
}

QJsonObject pageViewJson(const pageview::PageView& v, AnalyzerPanel analyzer) {
    const AnalyzerPage& page = v.source;
    QJsonObject obj;
    if (analyzer == AnalyzerPanel::Shown) {
        obj.insert(QStringLiteral("analyzer"), double(v.analyzerNumber));
        obj.insert(QStringLiteral("analyzer_text"), v.analyzer);
    }
    // QJsonValue has no constructor for unsigned integers; a double takes any 32-bit number
    // exactly.
    obj.insert(QStringLiteral("number"), double(page.id()));
    obj.insert(QStringLiteral("number_text"), v.number);
    // Null when the bytes make no real date, while the text key below still carries what the
    // window shows.
    obj.insert(QStringLiteral("release_date"), isoDate(page.madeDate()));
    obj.insert(QStringLiteral("release_date_text"), v.releaseDate);
    obj.insert(QStringLiteral("element_count"), int(page.elementCount()));
    obj.insert(QStringLiteral("element_count_text"), v.elementCount);
    obj.insert(QStringLiteral("element_thickness_um"), int(page.elementThickness()));
    obj.insert(QStringLiteral("element_thickness_text"), v.elementThickness);
    obj.insert(QStringLiteral("monolithic"), page.isMonolithic());
    obj.insert(QStringLiteral("design_text"), v.design);
    // A plate indicator has no first element of its own thickness.
    if (v.firstThicknessVisible) {
        obj.insert(QStringLiteral("first_thickness_um"), int(page.firstElementThickness()));
        obj.insert(QStringLiteral("first_thickness_text"), v.firstThickness);
    } else {
        // Both keys stay, with null, so the set of keys is the same for either design; the text
        // form drops the line instead.
        obj.insert(QStringLiteral("first_thickness_um"), QJsonValue::Null);
        obj.insert(QStringLiteral("first_thickness_text"), QJsonValue::Null);
    }
    obj.insert(QStringLiteral("init_date"), isoDate(page.initDate()));
    obj.insert(QStringLiteral("init_date_text"), v.initDate);
    QJsonArray elements;
    for (int k = 0; k < pageview::ElementPanelCount; ++k) {
        // The panels count from 0 but the page's dates from 1, so panel 0 goes with dates(1) and
        // is written as element 1.
        const pageview::ElementPanel& e = v.elements[size_t(k)];
        // Skipped panels leave no entry, so a reader must go by the "element" key and not by the
        // place in the array.
        if (!e.visible) continue;
        const RecordDate date = page.dates(k + 1);
        QJsonObject o;
        o.insert(QStringLiteral("element"), k + 1);
        // As the window colours it: any date byte set means corroded.
        o.insert(QStringLiteral("corroded"), date.year != 0 || date.month != 0 || date.day != 0);
        // May be null for a corroded element: year 0 with month 5 sets "corroded" but makes no
        // date.
        o.insert(QStringLiteral("date"), isoDate(date));
        o.insert(QStringLiteral("text"), e.text);
        o.insert(QStringLiteral("colour"), QLatin1String(colourName(e.colour)));
        elements.append(o);
    }
    obj.insert(QStringLiteral("elements"), elements);
    return obj;
}

} // namespace cli
