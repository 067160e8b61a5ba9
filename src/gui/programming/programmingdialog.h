// SPDX-License-Identifier: MIT
#pragma once
// ProgrammingDialog: writes an indicator's identity into its memory through
// the analyzer and verifies it ("Программирование ДЗМ"). The fields keep
// their texts between openings; the element-by-element mode (the element
// dates window) is available only when opened with the extended code, and
// ends whenever the window closes.

#include "programming/indicatorprogramming.h"

#include <QDialog>

class HelpLink;
class ElementDatesWindow;
class Exchange;
class GradientButton;
class GradientProgressBar;
class Operator;
class QCheckBox;
class QLabel;
class QLineEdit;
class RestingControls;

class ProgrammingDialog : public QDialog, public indicatorprogramming::ProgrammingView {
    Q_OBJECT
public:
    ProgrammingDialog(Exchange& ex, Operator& op, QWidget* parent = nullptr);

    // Prepares an opening: the mode button on only with the extended code,
    // normal mode, the device and stage labels cleared, the bar hidden.
    // exec() shows it.
    void prepare(bool extended);

    // The buttons' work.
    void runProgramming();        // "Программировать"
    void enableProgrammingMode(); // "Разрешить"
    void cancelProgrammingMode(); // "Запретить"
    void checkConnection();       // "Проверить"
    void toggleElementMode(); // "Поэлементное / Обычное программирование"

    bool elementMode() const { return elementMode_; }
    indicatorprogramming::ProgrammingFields fields() const;
    // The date today for a run in normal mode; the system's date when unset.
    void setToday(const QDate& today) { today_ = today; }
    indicatorprogramming::RunResult lastResult() const { return lastResult_; }

    // ProgrammingView
    void setStage(const QString& text, bool red) override;
    void setDevice(const QString& text) override;
    void setProgress(int position, bool visible) override;

    QCheckBox* monolithBox = nullptr;
    QLabel* firstThicknessLabel = nullptr;
    QLineEdit* firstThicknessEdit = nullptr;
    QLabel* thicknessLabel = nullptr;
    QLineEdit* thicknessEdit = nullptr;
    QLabel* countLabel = nullptr;
    QLineEdit* countEdit = nullptr;
    QLabel* numberLabel = nullptr;
    QLineEdit* numberEdit = nullptr;
    QLabel* stageLabel = nullptr;
    QLabel* deviceLabel = nullptr;
    GradientButton* programButton = nullptr; // "Программировать"
    GradientButton* enableButton = nullptr;  // "Разрешить"
    GradientButton* disableButton = nullptr; // "Запретить"
    GradientButton* checkButton = nullptr;   // "Проверить"
    GradientButton* helpButton = nullptr;    // "Справка"
    // The button and F1 open help topic 18 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    static constexpr int HelpTopic = 18;
    GradientButton* closeButton = nullptr; // "Закрыть"
    GradientButton* modeButton = nullptr; // "Поэлементное программирование"
    GradientProgressBar* progressBar = nullptr;
    ElementDatesWindow* elementWindow = nullptr;

    // "Закрыть" and Escape: the element window goes, normal mode again.
    // While the analyzer works the operation is stopped instead.
    void reject() override;

private:
    void analyzerBusy(bool busy);
    void endElementMode();

    Exchange& ex_;
    Operator& op_;
    bool elementMode_ = false;
    bool modeAllowed_ = false; // opened with the extended code
    RestingControls* resting_ = nullptr;
    QDate today_;
    indicatorprogramming::RunResult lastResult_ = indicatorprogramming::RunResult::Failed;
};
