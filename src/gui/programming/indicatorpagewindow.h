// SPDX-License-Identifier: MIT
#pragma once
// IndicatorPageWindow: one page of the analyzer's memory read afresh and
// shown as text (the analyzer's number, the indicator's installation data,
// its initialisation date and the state of each element), the search of the
// page that holds an indicator, and the deletion of a page's record. The
// page field keeps its number between openings. Opened from the main menu
// and from the memory map.

#include "programming/pageview.h"

#include <QDialog>

#include <array>
#include <functional>

class HelpLink;
class Exchange;
class GradientButton;
class Operator;
class QGroupBox;
class QLabel;
class QLineEdit;
class RestingControls;

class IndicatorPageWindow : public QDialog {
    Q_OBJECT
public:
    IndicatorPageWindow(Exchange& ex, Operator& op, QWidget* parent = nullptr);

    // The page field's text ("0" at first).
    QString pageField() const;
    void setPageField(const QString& text);

    // "Считать": reads the page of the field and shows it.
    void readPage();
    // "+1" / "-1": the field moves within 0..499; nothing is read.
    void nextPage();
    void previousPage();
    // "По идент. номеру": asks for the number and looks for its page.
    void searchById();
    // "Удалить": clears the page of the field after the question.
    void deletePage();

    // What the panels show.
    const pageview::PageView& view() const { return view_; }

    QLabel* heading = nullptr;
    QGroupBox* analyzerBox = nullptr;
    QGroupBox* installationBox = nullptr;
    QGroupBox* operationBox = nullptr;
    QGroupBox* pageBox = nullptr;
    GradientButton* analyzerPanel = nullptr;
    GradientButton* numberPanel = nullptr;
    GradientButton* releaseDatePanel = nullptr;
    GradientButton* elementCountPanel = nullptr;
    GradientButton* elementThicknessPanel = nullptr;
    GradientButton* designPanel = nullptr;
    GradientButton* firstThicknessPanel = nullptr;
    GradientButton* initDatePanel = nullptr;
    std::array<GradientButton*, pageview::ElementPanelCount> elementPanels{};
    QLineEdit* pageEdit = nullptr;
    // Under the panels: the page they show, or that the field's page is
    // not read.
    QLabel* shownPageLabel = nullptr;
    GradientButton* nextButton = nullptr;     // "+1"
    GradientButton* previousButton = nullptr; // "-1"
    GradientButton* readButton = nullptr;     // "Считать"
    GradientButton* searchButton = nullptr;   // "По идент. номеру"
    GradientButton* deleteButton = nullptr;   // "Удалить"
    GradientButton* helpButton = nullptr;     // "Справка"
    // The button and F1 open help topic 10 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    static constexpr int HelpTopic = 10;
    GradientButton* closeButton = nullptr; // "Закрыть"

    // Closing while the analyzer works stops the operation instead; the
    // window stays until it is over.
    void reject() override;

private:
    // Runs an operation on the field's text and writes the text back.
    void withField(const std::function<void(QString& field)>& operation);
    void showView();

    Exchange& ex_;
    Operator& op_;
    pageview::PageView view_;
    RestingControls* resting_ = nullptr;
};
