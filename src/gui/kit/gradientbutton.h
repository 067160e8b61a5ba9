// SPDX-License-Identifier: MIT
#pragma once
// GradientButton: the program's gradient button, or a static coloured panel.
// Three looks (ParamLeave normal, ParamEnter mouse over, ParamPress pressed);
// a press shows the pressed look for DelayPress ms before clicked().
// A button takes keyboard focus; Enter presses it.

#include "kit/kitbutton.h"

#include <QRect>

enum class PanelMode { Panel, Button };

class GradientButton : public KitButton {
    Q_OBJECT
    Q_PROPERTY(QString Text READ text WRITE setText)
    Q_PROPERTY(int CommonBevel READ commonBevel WRITE setCommonBevel)

public:
    explicit GradientButton(QWidget* parent = nullptr);

    // The text painted on the control; empty shows objectName(). Setting it
    // schedules a repaint (no immediate one).
    QString text() const { return text_; }
    void setText(const QString& text);
    // The text actually painted.
    QString displayText() const { return text_.isEmpty() ? objectName() : text_; }
    QString label() const override { return text_; }

    // PanelMode::Panel: always the normal look, no click, no focus.
    PanelMode panelMode() const { return mode_; }
    void setPanelMode(PanelMode mode);

    // Non-zero: the frame width of every state instead of its BevelWidth.
    int commonBevel() const { return commonBevel_; }
    void setCommonBevel(int width);

    // Horizontal placement of the text: Qt::AlignHCenter (default),
    // Qt::AlignLeft or Qt::AlignRight; always vertically centred.
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment a);

signals:
    // Every key pressed while the control has focus, before it is handled;
    // the key event then goes on to the parent unless it was Enter.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

protected:
    bool actsAsButton() const override { return mode_ == PanelMode::Button; }
    int frameWidth(const KitParameters& p) const override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString text_;
    PanelMode mode_ = PanelMode::Button;
    int commonBevel_ = 0;
    Qt::Alignment alignment_ = Qt::AlignHCenter;
};

// A button of a fixed-layout window: named, captioned, placed, and with a
// hint when one is given.
GradientButton* makeGradientButton(QWidget* parent, const char* objectName, const QString& text,
                                   const QRect& geometry, const QString& hint = QString());
