// SPDX-License-Identifier: MIT
#include "kit/restingcontrols.h"

RestingControls::RestingControls(QWidget* window, const QList<QWidget*>& controls)
    : QObject(window), window_(window) {
    setObjectName(QStringLiteral("restingControls"));
    for (QWidget* w : controls)
        controls_ << w;
}

void RestingControls::setResting(bool resting) {
    if (resting) {
        // Noted before anything is disabled: the window's focus widget is
        // kept while the window is inactive (a question box above it).
        if (!resting_) {
            QWidget* focus = window_->window()->focusWidget();
            focus_ = focus && window_->isAncestorOf(focus) ? focus : nullptr;
        }
        resting_ = true;
        for (QWidget* w : controls_)
            if (w) w->setEnabled(false);
        return;
    }
    resting_ = false;
    for (QWidget* w : controls_)
        if (w) w->setEnabled(true);
    QWidget* back = focus_;
    focus_ = nullptr;
    if (back && back->isEnabled() && back->isVisibleTo(window_) &&
        back->focusPolicy() != Qt::NoFocus)
        back->setFocus(Qt::OtherFocusReason);
}
