#pragma once
// GradientLabel: a text strip with a gradient background and a frame, used for
// captions and status lines. A new caption is painted at once, so a status
// line shows while the UI thread is busy with a long exchange.

#include <QColor>
#include <QPen>
#include <QWidget>

#include <array>

enum class TPanelAligment { paLeft, paCenter };
constexpr TPanelAligment paLeft = TPanelAligment::paLeft;
constexpr TPanelAligment paCenter = TPanelAligment::paCenter;

class GradientLabel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString caption READ caption WRITE setCaption)
    Q_PROPERTY(int Colors READ colors WRITE setColors)
    Q_PROPERTY(bool GradHor READ gradHor WRITE setGradHor)

public:
    explicit GradientLabel(QWidget* parent = nullptr);

    // Empty shows objectName(). A changed caption is repainted immediately.
    QString caption() const { return caption_; }
    void setCaption(const QString& caption);
    QString displayText() const { return caption_.isEmpty() ? objectName() : caption_; }

    // Gradient stops ColorGrad1..ColorGrad6 (i = 1..6).
    QColor colorGrad(int i) const;
    void setColorGrad(int i, const QColor& c);
    // Number of stops used, 2..6; anything else paints plain ColorGrad1.
    int colors() const { return colors_; }
    void setColors(int n);
    bool gradHor() const { return gradHor_; }
    void setGradHor(bool on);
    TPanelAligment aligment() const { return aligment_; }
    void setAligment(TPanelAligment a);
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
    int colors_ = 3;
    bool gradHor_ = false;
    TPanelAligment aligment_ = paCenter;
    QPen pen_;
    Qt::TextElideMode elideMode_ = Qt::ElideNone;
};
