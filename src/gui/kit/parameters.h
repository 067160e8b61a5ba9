// SPDX-License-Identifier: MIT
#pragma once
// KitParameters: the look of one state of a kit button (normal, mouse over,
// pressed): gradient stops, their count and direction, cursor, frame and font.
// A change emits changed() so the owning control repaints with the new look.

#include <QColor>
#include <QFont>
#include <QObject>

#include <array>

class KitParameters : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Colours READ colours WRITE setColours NOTIFY changed)
    Q_PROPERTY(Qt::CursorShape Cursor READ cursor WRITE setCursor NOTIFY changed)
    Q_PROPERTY(QColor BevelColour READ bevelColour WRITE setBevelColour NOTIFY changed)
    Q_PROPERTY(int BevelWidth READ bevelWidth WRITE setBevelWidth NOTIFY changed)
    Q_PROPERTY(QFont Font READ font WRITE setFont NOTIFY changed)
    Q_PROPERTY(QColor FontColour READ fontColour WRITE setFontColour NOTIFY changed)
    Q_PROPERTY(
        bool HorizontalGradient READ horizontalGradient WRITE setHorizontalGradient NOTIFY changed)

public:
    // Defaults: three stops (grey, white, grey; the rest grey), arrow cursor,
    // top-to-bottom, "Tahoma" 8 pt black, a one-pixel blue frame.
    explicit KitParameters(QObject* parent = nullptr);

    // Stop i, 1..6 (other indexes: invalid colour / ignored).
    QColor colour(int i) const;
    void setColour(int i, const QColor& c);
    const std::array<QColor, 6>& stops() const { return stops_; }

    // Number of stops used, 2..6; 1, 0 or more than 6 paints plain colour(1).
    int colours() const { return colours_; }
    void setColours(int n);
    Qt::CursorShape cursor() const { return cursor_; }
    void setCursor(Qt::CursorShape shape);
    QColor bevelColour() const { return bevelColour_; }
    void setBevelColour(const QColor& c);
    // Frame width; 0 draws no frame.
    int bevelWidth() const { return bevelWidth_; }
    void setBevelWidth(int w);
    QFont font() const { return font_; }
    void setFont(const QFont& f);
    QColor fontColour() const { return fontColour_; }
    void setFontColour(const QColor& c);
    // true: colours change from left to right; false: from top to bottom.
    bool horizontalGradient() const { return horizontalGradient_; }
    void setHorizontalGradient(bool on);

signals:
    void changed();

private:
    std::array<QColor, 6> stops_;
    int colours_ = 3;
    Qt::CursorShape cursor_ = Qt::ArrowCursor;
    QColor bevelColour_;
    int bevelWidth_ = 1;
    QFont font_;
    QColor fontColour_;
    bool horizontalGradient_ = false;
};
