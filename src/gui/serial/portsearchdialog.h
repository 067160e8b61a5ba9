// SPDX-License-Identifier: MIT
#pragma once
// PortSearchDialog: the small window shown while the analyzer is searched for on
// the serial ports. It holds one text panel whose font and frame take the
// colour the search gives (blue opening, red searching, green found). The
// window widens for a long port name, up to the screen's width.

#include "protocol/searchview.h"

#include <QDialog>

class GradientLabel;
class QScreen;

class PortSearchDialog : public QDialog, public SearchView {
    Q_OBJECT
public:
    explicit PortSearchDialog(QWidget* parent = nullptr);

    // SearchView
    void setSearchText(const QString& text, PanelColour colour) override;
    void showSearch() override;
    void hideSearch() override;

    QString text() const;
    PanelColour colour() const { return colour_; }

    GradientLabel* searchPanel = nullptr;

private:
    void fitWidthTo(const QString& text);
    const QScreen* searchScreen() const;
    void centreOnScreen();

    PanelColour colour_ = PanelColour::Blue;
};
