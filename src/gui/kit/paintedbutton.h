// SPDX-License-Identifier: MIT
#pragma once
// PaintedButton: the gradient button as a plain painted box: the same three
// looks and press pause as GradientButton, mouse only (it never takes focus),
// text centred, the frame rounded when Radius is non-zero.

#include "kit/kitbutton.h"

class PaintedButton : public KitButton {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)

public:
    explicit PaintedButton(QWidget* parent = nullptr);

    // Empty shows objectName().
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString displayText() const { return caption_.isEmpty() ? objectName() : caption_; }
    QString label() const override { return caption_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString caption_;
};
