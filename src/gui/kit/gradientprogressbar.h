// SPDX-License-Identifier: MIT
#pragma once
// GradientProgressBar: the progress bar whose bar is a gradient. A new Position is
// painted at once (long exchanges move it while the UI thread is busy).

#include <QBrush>
#include <QColor>
#include <QObject>
#include <QWidget>

#include <array>

// Colours of the bar.
class ProgressBarGradient : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Colours READ colours WRITE setColours NOTIFY changed)
    Q_PROPERTY(bool Horizontal READ horizontal WRITE setHorizontal NOTIFY changed)

public:
    // Three stops grey, white, grey (the rest grey), top to bottom.
    explicit ProgressBarGradient(QObject* parent = nullptr);

    // Stop i, 1..6.
    QColor colour(int i) const;
    void setColour(int i, const QColor& c);
    const std::array<QColor, 6>& stops() const { return stops_; }
    // 2..6 stops; anything else paints plain colour(1).
    int colours() const { return colours_; }
    void setColours(int n);
    // true: colours change from left to right.
    bool horizontal() const { return horizontal_; }
    void setHorizontal(bool on);

signals:
    void changed();

private:
    std::array<QColor, 6> stops_;
    int colours_ = 3;
    bool horizontal_ = false;
};

enum class TEQProgressbarOrientation { eqpbHorizontal, eqpbVertical };

class GradientProgressBar : public QWidget {
    Q_OBJECT
    Q_PROPERTY(quint32 Max READ maximum WRITE setMaximum)
    Q_PROPERTY(quint32 Min READ minimum WRITE setMinimum)
    Q_PROPERTY(quint32 Position READ position WRITE setPosition)
    Q_PROPERTY(bool VisibleText READ visibleText WRITE setVisibleText)
    Q_PROPERTY(int Margin READ margin WRITE setMargin)
    Q_PROPERTY(bool OutTextAsPosition READ outTextAsPosition WRITE setOutTextAsPosition)

public:
    explicit GradientProgressBar(QWidget* parent = nullptr);

    // The range. Max 0 paints no bar. Position is pulled into a changed range.
    quint32 maximum() const { return max_; }
    void setMaximum(quint32 max);
    quint32 minimum() const { return min_; }
    void setMinimum(quint32 min);
    // Unchanged value: nothing. Otherwise kept within Min..Max, stored and
    // painted at once.
    quint32 position() const { return position_; }
    void setPosition(quint32 position);

    ProgressBarGradient* gradient() const { return gradient_; }

    bool visibleText() const { return visibleText_; }
    void setVisibleText(bool on);
    // The text drawn in the middle when VisibleText is set.
    QString text() const { return text_; }
    void setText(const QString& text);
    // The text is the decimal Position.
    bool outTextAsPosition() const { return outTextAsPosition_; }
    void setOutTextAsPosition(bool on);
    // Stored only: the bar is always painted horizontally.
    TEQProgressbarOrientation orientation() const { return orientation_; }
    void setOrientation(TEQProgressbarOrientation o) { orientation_ = o; }
    // Inset of the bar area from the edge.
    int margin() const { return margin_; }
    void setMargin(int margin);
    // Fills the whole control / the bar area.
    QBrush brushBackground() const { return brushBackground_; }
    void setBrushBackground(const QBrush& brush);
    QBrush brushGradient() const { return brushGradient_; }
    void setBrushGradient(const QBrush& brush);

    // Right edge (exclusive) of the bar for the current values and width; the
    // bar spans margin()..barEnd(), none when barEnd() <= margin().
    int barEnd() const;

    QSize sizeHint() const override { return QSize(256, 24); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    quint32 max_ = 100;
    quint32 min_ = 0;
    quint32 position_ = 0;
    ProgressBarGradient* gradient_;
    bool visibleText_ = false;
    QString text_;
    bool outTextAsPosition_ = false;
    TEQProgressbarOrientation orientation_ = TEQProgressbarOrientation::eqpbHorizontal;
    int margin_ = 5;
    QBrush brushBackground_;
    QBrush brushGradient_;
};
