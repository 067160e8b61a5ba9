// SPDX-License-Identifier: MIT
#pragma once
// What the two gradient buttons of the kit (GradientButton, PaintedButton)
// have in common: three looks (normal, mouse over, pressed), the press pause,
// the painting of a face and, on a control that acts as a button, a dotted
// focus frame while it has the keyboard focus.

#include "kit/parameters.h"

#include <QTimer>
#include <QWidget>

class KitButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int DelayPress READ delayPress WRITE setDelayPress)
    Q_PROPERTY(int Radius READ radius WRITE setRadius)

public:
    enum State : int { Normal = 0, MouseOver = 1, Pressed = 2 };

    explicit KitButton(QWidget* parent = nullptr);

    // Looks of the three states; changing them repaints the control.
    KitParameters* normalLook() const { return normalLook_; }
    KitParameters* mouseOverLook() const { return mouseOverLook_; }
    KitParameters* pressedLook() const { return pressedLook_; }
    KitParameters* look(State s) const;

    // Milliseconds the pressed look stays before clicked() is emitted.
    quint16 delayPress() const { return delayPress_; }
    void setDelayPress(int ms) { delayPress_ = quint16(qBound(0, ms, 65535)); }
    quint8 radius() const { return radius_; }
    void setRadius(int r);

    State state() const { return state_; }
    // Whether it acts as a button now (a static panel does not).
    bool isButton() const { return actsAsButton(); }
    // The text it shows of its own (empty: none); its accessible name.
    virtual QString label() const { return QString(); }
    // True while the pressed look is shown and the click is still to come.
    bool isPressing() const { return pressTimer_.isActive(); }
    // Runs the press: pressed look, pause of delayPress() ms with the event
    // loop running, then the mouse-over look (normal when the mouse is not
    // over the control) and clicked(). A press during the pause is ignored.
    // Does nothing when the control does not act as a button.
    void press();
    // Back to the look at rest, a pending click dropped: for a control that
    // is shown again for something new (the buttons of a reused dialog).
    void resetLook();

    QSize sizeHint() const override { return QSize(104, 24); }

signals:
    void clicked();

protected:
    // Whether mouse and key presses act (false for a static panel).
    virtual bool actsAsButton() const { return true; }
    // Frame width for a look.
    virtual int frameWidth(const KitParameters& p) const { return p.bevelWidth(); }

    void setState(State s);
    // Paints background, text and frame of the current state.
    void paintFace(QPainter& painter, const QString& text, Qt::Alignment align, bool rounded) const;

    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void finishPress();

    KitParameters* normalLook_;
    KitParameters* mouseOverLook_;
    KitParameters* pressedLook_;
    quint16 delayPress_ = 50;
    quint8 radius_ = 0;
    State state_ = Normal;
    // Child of the control: a control destroyed during the pause takes its
    // pending click with it.
    QTimer pressTimer_;
};
