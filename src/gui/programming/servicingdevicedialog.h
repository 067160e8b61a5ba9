// SPDX-License-Identifier: MIT
#pragma once
// ServicingDeviceDialog: the configuration of the stationary servicing
// device through the analyzer. It switches the analyzer's configuration mode
// on and off, tests the RS485 adapter, reads the device's data into the memo
// and writes its address, exchange speed and exchange format. The window's
// colour tells the mode as its buttons last switched it; the main window
// keeps one dialog for the whole run, so closing it leaves the mode as it is.

#include "programming/servicingdevice.h"

#include <QDialog>

class HelpLink;
class Exchange;
class GradientButton;
class GradientProgressBar;
class Operator;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class RestingControls;

class ServicingDeviceDialog : public QDialog {
    Q_OBJECT
public:
    // Window colours (0x00BBGGRR): configuration mode off and on.
    static constexpr quint32 ModeOffColour = 0x6F7EEA;
    static constexpr quint32 ModeOnColour = 0x82D784;

    ServicingDeviceDialog(Exchange& ex, Operator& op, QWidget* parent = nullptr);

    const servicingdevice::ServicingDeviceConfig& config() const { return config_; }

    // The buttons.
    void enableMode();   // "Разрешить"
    void disableMode();  // "Запретить"
    void checkAdapter(); // "Проверить"
    void readDevice();   // "Считать"
    void writeDevice();  // "Записать"

    QLabel* dataLabel = nullptr;     // "Данные ОРЛИМ"
    QPlainTextEdit* memo = nullptr;  // what was read
    QLabel* settingsLabel = nullptr; // "Конфигурационные установки"
    QLabel* addressLabel = nullptr;
    QLineEdit* addressEdit = nullptr;
    QLabel* speedLabel = nullptr;
    QComboBox* speedBox = nullptr;
    QLabel* formatLabel = nullptr;
    QComboBox* formatBox = nullptr;
    GradientProgressBar* progressBar = nullptr;
    GradientButton* enableButton = nullptr;  // "Разрешить"
    GradientButton* disableButton = nullptr; // "Запретить"
    GradientButton* checkButton = nullptr;   // "Проверить"
    GradientButton* readButton = nullptr;    // "Считать"
    GradientButton* writeButton = nullptr;   // "Записать"
    GradientButton* helpButton = nullptr;    // "Справка"
    // The button and F1 open help topic 17 once the main window gives
    // the help handler.
    HelpLink* helpLink = nullptr;
    static constexpr int HelpTopic = 17;
    GradientButton* closeButton = nullptr; // "Закрыть"

    // Closing while the analyzer works stops the operation instead; the
    // window stays until it is over.
    void reject() override;

private:
    void showState();

    Exchange& ex_;
    Operator& op_;
    servicingdevice::ServicingDeviceConfig config_;
    RestingControls* resting_ = nullptr;
};
