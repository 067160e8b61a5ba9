// SPDX-License-Identifier: MIT
#include "serial/portsearchdialog.h"

#include "kit/colorref.h"
#include "kit/gradientlabel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr int BaseWidth = 401;
constexpr int Height = 61;
constexpr int Margin = 4; // around the panel
} // namespace

PortSearchDialog::PortSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortSearchDialog"));
    setWindowTitle(QStringLiteral("Поиск порта"));
    setFixedSize(BaseWidth, Height);
    setModal(false);

    searchPanel = new GradientLabel(this);
    searchPanel->setObjectName(QStringLiteral("searchPanel"));
    QFont f = searchPanel->font();
    f.setBold(true);
    searchPanel->setFont(f);
    // A text wider than even the widest window (a very long port path) loses
    // the middle of the path, not the found number or the word at the end.
    searchPanel->setElideMode(Qt::ElideMiddle);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(Margin, Margin, Margin, Margin);
    lay->addWidget(searchPanel);
    setSearchText(QStringLiteral(" "), PanelColour::Blue);
}

void PortSearchDialog::setSearchText(const QString& text, PanelColour colour) {
    colour_ = colour;
    const QColor c = colourFromBgr(panelColourValue(colour));
    QPalette p = searchPanel->palette();
    p.setColor(QPalette::WindowText, c);
    searchPanel->setPalette(p);
    QPen pen = searchPanel->pen();
    pen.setColor(c);
    pen.setWidth(2);
    searchPanel->setPen(pen);
    fitWidthTo(text);
    searchPanel->setCaption(text);
    if (isVisible()) searchPanel->repaint();
}

void PortSearchDialog::fitWidthTo(const QString& text) {
    // The window widens for a long port name, as far as the screen allows,
    // and returns to its own width for a short text.
    const int chrome = 2 * Margin + (searchPanel->width() - searchPanel->textWidth());
    int wanted = qMax(BaseWidth, searchPanel->fontMetrics().horizontalAdvance(text) + chrome + 1);
    if (const QScreen* s = searchScreen()) wanted = qMin(wanted, s->availableGeometry().width());
    if (wanted == width()) return;
    setFixedSize(wanted, Height);
    if (isVisible()) centreOnScreen();
}

const QScreen* PortSearchDialog::searchScreen() const {
    if (parentWidget() && parentWidget()->screen()) return parentWidget()->screen();
    return QGuiApplication::primaryScreen();
}

void PortSearchDialog::centreOnScreen() {
    if (const QScreen* s = searchScreen()) {
        const QRect area = s->availableGeometry();
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
}

QString PortSearchDialog::text() const {
    return searchPanel->caption();
}

void PortSearchDialog::showSearch() {
    centreOnScreen();
    show();
    raise();
    repaint();
}

void PortSearchDialog::hideSearch() {
    hide();
}
