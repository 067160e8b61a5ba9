// SPDX-License-Identifier: MIT
#include "serial/widgetportpanel.h"

#include <QLabel>
#include <QVariant>

void WidgetPortPanel::setPortCaption(const QString& caption) {
    // The QPointer turns null when the widget is destroyed, so late calls do nothing.
    if (!panel_) return;
    // QLabel has no "caption" property; setting one would leave its visible text unchanged.
    if (auto* label = qobject_cast<QLabel*>(panel_.data()))
        label->setText(caption);
    else
        panel_->setProperty("caption", caption);
    panel_->repaint();
}

void WidgetPortPanel::setPortColour(PanelColour colour) {
    if (!panel_) return;
    // Red is the lowest byte: 0x0000FF gives QColor(255, 0, 0).
    const uint32_t bgr = panelColourValue(colour);
    QPalette p = panel_->palette();
    p.setColor(QPalette::WindowText,
               QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF)));
    panel_->setPalette(p);
    panel_->repaint();
}
