#include "serial/portsearchdialog.h"

#include "kit/colorref.h"
#include "kit/gradientlabel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

PortSearchDialog::PortSearchDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PortSearchDialog"));
    setWindowTitle(QStringLiteral("Поиск порта"));
    setFixedSize(401, 61);
    setModal(false);

    searchPanel = new GradientLabel(this);
    searchPanel->setObjectName(QStringLiteral("searchPanel"));
    QFont f = searchPanel->font();
    f.setBold(true);
    searchPanel->setFont(f);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(4, 4, 4, 4);
    lay->addWidget(searchPanel);
    setSearchText(QStringLiteral(" "), PanelColour::Blue);
}

void PortSearchDialog::setSearchText(const QString& text, PanelColour colour) {
    colour_ = colour;
    const QColor c = colorFromBgr(panelColourValue(colour));
    QPalette p = searchPanel->palette();
    p.setColor(QPalette::WindowText, c);
    searchPanel->setPalette(p);
    QPen pen = searchPanel->pen();
    pen.setColor(c);
    pen.setWidth(2);
    searchPanel->setPen(pen);
    searchPanel->setCaption(text);
    if (isVisible()) searchPanel->repaint();
}

QString PortSearchDialog::text() const {
    return searchPanel->caption();
}

void PortSearchDialog::showSearch() {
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

void PortSearchDialog::hideSearch() {
    hide();
}
