// SPDX-License-Identifier: MIT
#pragma once
// A test bench for the serial link on the virtual clock: emulated ports
// behind a router, one of them served by a device, a driver and an exchange,
// and recording doubles of the search window and the port panel.

#include "errors/errorcodes.h"
#include "fakeanalyzer_helper.h"
#include "link/clock.h"
#include "link/emulatedlink.h"
#include "link/portrouter.h"
#include "link/serialdriver.h"
#include "protocol/exchange.h"
#include "scriptedoperator.h"

#include <QStringList>
#include <memory>
#include <vector>

class RecordingSearchView : public SearchView {
public:
    QStringList events; // "text|colour", "show", "hide"
    bool visible = false;
    void setSearchText(const QString& text, PanelColour colour) override;
    void showSearch() override {
        events << QStringLiteral("show");
        visible = true;
    }
    void hideSearch() override {
        events << QStringLiteral("hide");
        visible = false;
    }
    bool shown() const { return events.contains(QStringLiteral("show")); }
};

class RecordingPortPanel : public PortPanel {
public:
    QString caption;
    PanelColour colour = PanelColour::Blue;
    QStringList events;
    void setPortCaption(const QString& c) override {
        caption = c;
        events << QStringLiteral("caption|") + c;
    }
    void setPortColour(PanelColour c) override {
        colour = c;
        events << QStringLiteral("colour|") + QString::number(int(c));
    }
};

QString colourName(PanelColour c);

struct SerialRig {
    // Ports named `names`; the device answers on `devicePort` (none if empty).
    explicit SerialRig(const QStringList& names = {QStringLiteral("COM1"), QStringLiteral("COM2"),
                                                   QStringLiteral("COM3")},
                       const QString& devicePort = QStringLiteral("COM3"));

    EmulatedLink* port(const QString& name);
    // Opens the analyzer's port through a first command; true on success.
    bool connect();

    VirtualClock clock;
    ErrorState errors;
    ScriptedOperator op;
    FakeAnalyzer device;
    PortRouter router;
    std::vector<std::unique_ptr<EmulatedLink>> ports;
    SerialDriver driver;
    Exchange ex;
    RecordingSearchView search;
    RecordingPortPanel panel;
};
