#pragma once
// PortSearchDialog: the small window shown while the analyzer is searched for on
// the serial ports. It holds one text panel whose font and frame take the
// colour the search gives (blue opening, red searching, green found).

#include "protocol/searchview.h"

#include <QDialog>

class GradientLabel;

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
    PanelColour colour_ = PanelColour::Blue;
};
