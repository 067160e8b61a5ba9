// SPDX-License-Identifier: MIT
#pragma once
// GradientLabel: a text strip with a gradient background and a frame, used for
// captions and status lines. A new caption is painted at once, so a status
// line shows while the UI thread is busy with a long exchange.

#include <QColor>
#include <QPen>
#include <QWidget>

#include <array>

enum class PanelAlignment { Left, Center };

class GradientLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int Colours READ colours WRITE setColours)
    Q_PROPERTY(bool HorizontalGradient READ horizontalGradient WRITE setHorizontalGradient)

public:
    explicit GradientLabel(QWidget* parent = nullptr);

    // Empty shows objectName(). A changed caption is repainted immediately.
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString displayText() const { return caption_.isEmpty() ? objectName() : caption_; }

    // Gradient stops ColourGrad1..ColourGrad6 (i = 1..6).
    QColor colourGrad(int i) const;
    void setColourGrad(int i, const QColor& c);
    // Number of stops used, 2..6; anything else paints plain ColourGrad1.
    int colours() const { return colours_; }
    void setColours(int n);
    bool horizontalGradient() const { return horizontalGradient_; }
    void setHorizontalGradient(bool on);
    PanelAlignment alignment() const { return alignment_; }
    void setAlignment(PanelAlignment a);
    // The frame; Qt::NoPen or width 0 draws none.
    QPen pen() const { return pen_; }
    void setPen(const QPen& pen);
    // How a caption wider than the strip is shortened: Qt::ElideNone paints it
    // as it is (cut by the strip's edges); any other mode puts the ellipsis
    // there and keeps the whole caption in the tooltip while it is shortened.
    Qt::TextElideMode elideMode() const { return elideMode_; }
    void setElideMode(Qt::TextElideMode mode);
    // The text as painted at the strip's current width.
    QString shownText() const;
    // The width the text may take inside the frame.
    int textWidth() const;

    QSize sizeHint() const override { return QSize(104, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateToolTip();

    QString caption_;
    std::array<QColor, 6> grad_;
    int colours_ = 3;
    bool horizontalGradient_ = false;
    PanelAlignment alignment_ = PanelAlignment::Center;
    QPen pen_;
    Qt::TextElideMode elideMode_ = Qt::ElideNone;
};
