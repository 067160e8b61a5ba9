// SPDX-License-Identifier: MIT
#include "serialrig_helper.h"

#include "session/analyzerconnection.h"

// Wires emulated ports, router, driver and exchange into one bench and records what the search
// window is told. A command sent through the exchange goes by the driver and router to the links,
// and the one named devicePort feeds its bytes to the device member.
QString colourName(PanelColour c) {
    switch (c) {
    case PanelColour::Blue:
        return QStringLiteral("blue");
    case PanelColour::Red:
        return QStringLiteral("red");
    case PanelColour::Green:
        return QStringLiteral("green");
    case PanelColour::Teal:
        return QStringLiteral("teal");
    }
    return QString();
}

void RecordingSearchView::setSearchText(const QString& text, PanelColour colour) {
    events << text + QLatin1Char('|') + colourName(colour);
}

SerialRig::SerialRig(const QStringList& names, const QString& devicePort)
    : driver(router, clock, errors), ex(driver) {
    attachOperator(ex, op);
    for (const QString& name : names) {
        EmulatedLink::Device dev;
        // The lambda keeps `this`, so the rig must stay at its address. Other ports get an empty
        // Device.
        if (name == devicePort) dev = [this](const QByteArray& b) { return device.feed(b); };
        ports.push_back(std::make_unique<EmulatedLink>(name, clock, dev));
        // The router gets a plain pointer; it stays valid as the vector grows because each link
        // has its own allocation.
        router.addLink(ports.back().get());
    }
    ex.setSearchView(&search);
    ex.setPortPanel(&panel);
}

EmulatedLink* SerialRig::port(const QString& name) {
    for (auto& p : ports)
        if (p->name() == name) return p.get();
    return nullptr;
}

bool SerialRig::connect() {
    return ex.send(Request::serialNumber()) && !ex.devicePort().isEmpty();
}
