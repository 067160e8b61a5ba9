// SPDX-License-Identifier: MIT
#pragma once
// ReinitWizard: the five steps that return an initialised, uncorroded
// indicator to the "new" state. The memo shows what to do at the current
// step, "Ok" runs its action (reinit::Wizard), "< Назад" and "Вперед >" move
// between the steps without sending anything. The heading panel serves as
// the wizard's status line. Every opening starts at step 1; a corroded
// indicator closes the wizard after its error.

#include "programming/reinit.h"

#include <QDialog>

class HelpLink;
class Exchange;
class GradientButton;
class GradientProgressBar;
class Operator;
class PaintedButton;
class QLabel;
class QPlainTextEdit;

class ReinitWizard : public QDialog, public reinit::WizardView {
    Q_OBJECT
public:
    ReinitWizard(Exchange& ex, Operator& op, QWidget* parent = nullptr);

    // Step 1, its text, the progress bar at 0 and the heading " - ".
    void restart();
    // restart(), then shown modally until closed.
    int openWizard();

    // The buttons' work, also for the tests.
    void goBack();
    void goForward();
    void runStep();

    const reinit::Wizard& wizard() const { return wizard_; }

    // WizardView
    void setHeading(const QString& text) override;
    void setProgress(int position, int maximum) override;

    // Closing while the analyzer works stops the step instead; the wizard
    // stays until it is over.
    void reject() override;

    GradientButton* headingPanel = nullptr;
    QPlainTextEdit* stepMemo = nullptr;
    QLabel* stepLabel = nullptr;
    GradientProgressBar* progressBar = nullptr;
    PaintedButton* backButton = nullptr;    // "< Назад"
    PaintedButton* forwardButton = nullptr; // "Вперед >"
    PaintedButton* okButton = nullptr;      // "Ok"
    PaintedButton* helpButton = nullptr;    // "Справка"
    // The button and F1 open help topic 16 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    static constexpr int HelpTopic = 16;
    PaintedButton* closeButton = nullptr; // "Закрыть"

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The step's text, its label and the buttons that fit it.
    void showStep();
    void updateButtons();
    void analyzerBusy(bool busy);

    Exchange& ex_;
    Operator& op_;
    reinit::Wizard wizard_;
};
