/*
 * Shows the state of a port search in a small non-modal window, as text in a framed label with a
 * grey gradient. The text colour and the frame colour are both set through one style sheet,
 * rebuilt by each setSearchText call. showSearch centres the window and paints it immediately;
 * hideSearch keeps it for the next search.
 */
#include "serial/findportu.h"

#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The value has red in its low byte, the reverse of the order in rgb(): 0x00FF8000 becomes
// rgb(0,128,255).
QString cssColour(PanelColour c) {
    const uint32_t bgr = PanelColourValue(c);
    return QStringLiteral("rgb(%1,%2,%3)")
        .arg(bgr & 0xFF)
        .arg((bgr >> 8) & 0xFF)
        .arg((bgr >> 16) & 0xFF);
}
} // namespace

TFindPort::TFindPort(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FindPort"));
    setWindowTitle(QStringLiteral("Поиск порта"));
    setFixedSize(401, 61);
    setModal(false);

    // A plain label until the panel of the component kit takes its place.
    PanelPB1 = new QLabel(this);
    PanelPB1->setObjectName(QStringLiteral("PanelPB1"));
    PanelPB1->setAlignment(Qt::AlignCenter);
    QFont f = PanelPB1->font();
    f.setBold(true);
    PanelPB1->setFont(f);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(PanelPB1);
    setSearchText(QString(), PanelColour::Blue);
}

void TFindPort::setSearchText(const QString& text, PanelColour colour) {
    colour_ = colour;
    const QString c = cssColour(colour);
    // A single arg call fills both %1 places, so text and border cannot differ in colour.
    PanelPB1->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 2px solid %1; "
                                           "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, "
                                           "stop:0 #c0c0c0, stop:0.5 #ffffff, stop:1 #c0c0c0); }")
                                .arg(c));
    PanelPB1->setText(text);
    // Forces the new text onto the screen without waiting for the event loop; a hidden window is
    // painted when shown.
    if (isVisible()) PanelPB1->repaint();
}

QString TFindPort::text() const {
    return PanelPB1->text();
}

void TFindPort::showSearch() {
    // The primary screen is the fallback for a window without a parent; otherwise the search
    // appears on the parent's screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (parentWidget() && parentWidget()->screen()) screen = parentWidget()->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    repaint();
}

void TFindPort::hideSearch() {
    hide();
}
