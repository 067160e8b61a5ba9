#include "clioutput.h"

#include "programming/pageview.h"

#include <QJsonArray>
#include <QList>

#include <cstdio>
#include <utility>

namespace cli {

void writeOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void writeOut(const QString& text) {
    writeOut(text.toUtf8());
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
    return "none";
}

QList<std::pair<const char*, QString>> panels(const pageview::PageView& v,
                                              AnalyzerPanel analyzer) {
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
    QJsonObject obj;
    for (const auto& [name, text] : panels(v, analyzer))
        obj.insert(QLatin1String(name), text);
    QJsonArray elements;
    for (int k = 0; k < pageview::ElementPanelCount; ++k) {
        const pageview::ElementPanel& e = v.elements[size_t(k)];
        if (!e.visible) continue;
        QJsonObject o;
        o.insert(QStringLiteral("element"), k + 1);
        o.insert(QStringLiteral("text"), e.text);
        o.insert(QStringLiteral("colour"), QLatin1String(colourName(e.colour)));
        elements.append(o);
    }
    obj.insert(QStringLiteral("elements"), elements);
    return obj;
}

} // namespace cli
