// SPDX-License-Identifier: MIT
#pragma once
// The main window's port panel as the exchange sees it: any widget with a
// "caption" property (the kit's panel) or a QLabel; the font colour is the
// widget's window-text colour.

#include "protocol/searchview.h"

#include <QPointer>
#include <QWidget>

class WidgetPortPanel : public PortPanel {
public:
    explicit WidgetPortPanel(QWidget* panel) : panel_(panel) {}
    void setPortCaption(const QString& caption) override;
    void setPortColour(PanelColour colour) override;

private:
    QPointer<QWidget> panel_;
};
