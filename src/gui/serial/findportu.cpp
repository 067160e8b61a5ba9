/*
 * Shows the progress of a port search in a small non-modal window with one coloured text panel.
 * showSearch centres and paints it, setSearchText changes text and colour together, and hideSearch
 * only hides it, so the window can be used again.
 */
#include "serial/findportu.h"

#include "kit/PanelPB.h"
#include "kit/colorref.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

TFindPort::TFindPort(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindPort"));
    setWindowTitle(QStringLiteral("Поиск порта"));
    setFixedSize(401, 61);
    setModal(false);

    PanelPB1 = new TPanelPB(this);
    PanelPB1->setObjectName(QStringLiteral("PanelPB1"));
    QFont f = PanelPB1->font();
    f.setBold(true);
    PanelPB1->setFont(f);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(PanelPB1);
    setSearchText(QStringLiteral(" "), PanelColour::Blue);
}

void TFindPort::setSearchText(const QString& text, PanelColour colour) {
    colour_ = colour;
    // One colour serves both the text and the 2-pixel frame.
    const QColor c = colorFromBgr(PanelColourValue(colour));
    QPalette p = PanelPB1->palette();
    p.setColor(QPalette::WindowText, c);
    PanelPB1->setPalette(p);
    QPen pen = PanelPB1->pen();
    pen.setColor(c);
    pen.setWidth(2);
    PanelPB1->setPen(pen);
    PanelPB1->setCaption(text);
    // Paints at once rather than at the next pass of the event loop, which may not come while the
    // caller is busy.
    if (isVisible()) PanelPB1->repaint();
}

QString TFindPort::text() const {
    return PanelPB1->caption();
}

void TFindPort::showSearch() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen()) screen = parentWidget()->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Half of 401 by 61 is 200 by 30, so a free area of 1920 by 1080 at the origin, centred on
        // (959, 539), puts the corner at (759, 509).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
}

void TFindPort::hideSearch() {
    hide();
}
