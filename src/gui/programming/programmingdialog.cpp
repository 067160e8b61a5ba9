// SPDX-License-Identifier: MIT
#include "programming/programmingdialog.h"

#include "help/helplink.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "kit/restingcontrols.h"
#include "programming/elementdateswindow.h"
#include "protocol/exchange.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

namespace ip = indicatorprogramming;

namespace {
constexpr int ClientWidth = 520;
constexpr int ClientHeight = 330;
constexpr int RowHeight = 24;

// These values hold blue in the high byte and red in the low one, the reverse of the usual RGB
// order. So 0x0000FF is red here, while 0x008000 is green in either order. They must go through
// colourFromBgr before they reach a palette.
constexpr quint32 GreenText = 0x008000;
constexpr quint32 RedText = 0x0000FF;

// Each caption names the mode a click leads to, not the current one: the first stands on the
// button in normal mode, the second in element mode.
const QString ElementModeText = QStringLiteral("Поэлементное программирование");
const QString NormalModeText = QStringLiteral("Обычное программирование");

// Changes one role in a copy of the label's own palette, so the label's other colours stay as they
// were. QLabel draws plain text with WindowText.
void setTextColour(QLabel* label, const QColor& colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}
} // namespace

// The exchange and the operator are kept by reference, so both must outlive the dialog.
ProgrammingDialog::ProgrammingDialog(Exchange& ex, Operator& op, QWidget* parent)
    : QDialog(parent), ex_(ex), op_(op) {
    setObjectName(QStringLiteral("ProgrammingDialog"));
    setWindowTitle(QStringLiteral("Программирование ДЗМ"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    // The fields, each with its label on the left.
    constexpr int LabelX = 12;
    constexpr int LabelWidth = 220;
    constexpr int EditX = LabelX + LabelWidth + 8;
    constexpr int EditWidth = 100;
    monolithBox = new QCheckBox(QStringLiteral("Монолит"), this);
    monolithBox->setObjectName(QStringLiteral("monolithBox"));
    // Set before the toggled handler is connected, so the handler doesn't run for it. A new edit
    // is enabled, which already fits the checked box; an unchecked preset would also need the
    // first thickness field disabled here.
    monolithBox->setChecked(true);
    monolithBox->setGeometry(LabelX, 12, LabelWidth, RowHeight);
    // The label and edit come in as references to the member pointers, so a call both creates the
    // widgets and fills the members. The edits start at 12 + 220 + 8 = 240 and end at 340.
    const auto field = [this](QLabel*& label, QLineEdit*& edit, const char* name,
                              const QString& caption, const QString& preset, int y) {
        label = new QLabel(caption, this);
        label->setGeometry(LabelX, y, LabelWidth, RowHeight);
        edit = new QLineEdit(preset, this);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(EditX, y, EditWidth, RowHeight);
        label->setBuddy(edit);
    };
    field(firstThicknessLabel, firstThicknessEdit, "firstThicknessEdit",
          QStringLiteral("Толщина первого ЭИ, мк"), QStringLiteral("200"), 44);
    field(thicknessLabel, thicknessEdit, "thicknessEdit", QStringLiteral("Толщина ЭИ, мк"),
          QStringLiteral("100"), 76);
    field(countLabel, countEdit, "countEdit", QStringLiteral("Количество ЭИ, включая нулевой"),
          QStringLiteral("10"), 108);
    field(numberLabel, numberEdit, "numberEdit", QStringLiteral("Номер индикатора"), QString(),
          140);

    // The run's stage and the device on the cable, in green.
    stageLabel = new QLabel(QStringLiteral("  "), this);
    stageLabel->setObjectName(QStringLiteral("stageLabel"));
    stageLabel->setGeometry(LabelX, 176, 360, RowHeight);
    deviceLabel = new QLabel(QStringLiteral("   "), this);
    deviceLabel->setObjectName(QStringLiteral("deviceLabel"));
    // Starts at 240 + 100 + 16 = 356 in the number row, under the right-hand buttons, the last of
    // which ends at 108 + 24 = 132.
    deviceLabel->setGeometry(EditX + EditWidth + 16, 140, 120, RowHeight);
    QFont bold = stageLabel->font();
    bold.setBold(true);
    stageLabel->setFont(bold);
    deviceLabel->setFont(bold);
    setTextColour(stageLabel, colourFromBgr(GreenText));
    setTextColour(deviceLabel, colourFromBgr(GreenText));

    progressBar = new GradientProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMaximum(ip::ProgressMaximum);
    progressBar->setGeometry(LabelX, 206, ClientWidth - 2 * LabelX, 18);
    progressBar->hide();

    // The buttons: the run and the mode on the right, the rest below.
    constexpr int RightX = ClientWidth - 12 - 150;
    programButton = makeGradientButton(this, "programButton", QStringLiteral("Программировать"),
                                       QRect(RightX, 12, 150, RowHeight));
    enableButton = makeGradientButton(this, "enableButton", QStringLiteral("Разрешить"),
                                      QRect(RightX, 44, 150, RowHeight),
                                      QStringLiteral("Установить режим программирования ДЗМ"));
    disableButton = makeGradientButton(this, "disableButton", QStringLiteral("Запретить"),
                                       QRect(RightX, 76, 150, RowHeight),
                                       QStringLiteral("Отменить режим программирования ДЗМ"));
    checkButton = makeGradientButton(this, "checkButton", QStringLiteral("Проверить"),
                                     QRect(RightX, 108, 150, RowHeight),
                                     QStringLiteral("Проверить, поключен ли ДЗМ"));
    modeButton = makeGradientButton(this, "modeButton", ElementModeText,
                                    QRect(LabelX, 240, ClientWidth - 2 * LabelX, RowHeight));
    helpButton = makeGradientButton(this, "helpButton", QStringLiteral("Справка"),
                                    QRect(LabelX, 284, 120, RowHeight));
    closeButton = makeGradientButton(this, "closeButton", QStringLiteral("Закрыть"),
                                     QRect(ClientWidth - 12 - 120, 284, 120, RowHeight));
    helpLink = new HelpLink(this, helpButton, HelpTopic);

    // One window serves the dialog's whole life and is only shown or hidden, so runProgramming can
    // ask it for the dates in either mode.
    elementWindow = new ElementDatesWindow(this);
    elementWindow->hide();

    connect(monolithBox, &QCheckBox::toggled, this, [this](bool on) {
        firstThicknessEdit->setEnabled(on);
        firstThicknessLabel->setEnabled(on);
    });
    connect(programButton, &GradientButton::clicked, this, &ProgrammingDialog::runProgramming);
    connect(enableButton, &GradientButton::clicked, this,
            &ProgrammingDialog::enableProgrammingMode);
    connect(disableButton, &GradientButton::clicked, this,
            &ProgrammingDialog::cancelProgrammingMode);
    connect(checkButton, &GradientButton::clicked, this, &ProgrammingDialog::checkConnection);
    connect(modeButton, &GradientButton::clicked, this, &ProgrammingDialog::toggleElementMode);
    connect(closeButton, &GradientButton::clicked, this, &ProgrammingDialog::reject);
    // The mode button is left out because its state also depends on modeAllowed_, and the close
    // button because it has to stop a running operation. This object must exist before
    // analyzerBusy is first called.
    resting_ = new RestingControls(this, {programButton, enableButton, disableButton, checkButton});
    connect(&ex_, &Exchange::busyChanged, this, &ProgrammingDialog::analyzerBusy);
    // The signal tells of later changes only, so the present state is applied by hand.
    analyzerBusy(ex_.busy());
}

// To be called before each opening. It leaves the edits and the monolith box alone, so their
// contents carry over.
void ProgrammingDialog::prepare(bool extended) {
    setDevice(QStringLiteral("   "));
    // A new opening starts at rest: what an earlier run left (a stage it
    // stopped at, its bar) would read as a run in progress.
    setStage(QStringLiteral("  "), false);
    setProgress(0, false);
    endElementMode();
    modeAllowed_ = extended;
    modeButton->setEnabled(extended && !ex_.busy());
}

// The texts are passed on unparsed. The first thickness is filled in even when the monolith box is
// off, so the receiver has to look at the monolith flag first.
ip::ProgrammingFields ProgrammingDialog::fields() const {
    ip::ProgrammingFields f;
    f.monolith = monolithBox->isChecked();
    f.firstThickness = firstThicknessEdit->text();
    f.thickness = thicknessEdit->text();
    f.count = countEdit->text();
    f.number = numberEdit->text();
    return f;
}

// The dialog passes itself as the view, so the run reports through setStage, setDevice and
// setProgress. A null dates pointer stands for normal mode. The dates are held in a local object,
// which keeps the pointer valid until the run returns.
void ProgrammingDialog::runProgramming() {
    const ip::ElementDates dates = elementWindow->dates();
    const QDate today = today_.isValid() ? today_ : QDate::currentDate();
    lastResult_ = ip::program(ex_, op_, *this, fields(), elementMode_ ? &dates : nullptr, today);
}

// Enabling and cancelling share one function and differ only in the flag. Neither touches
// lastResult_, which keeps the outcome of the last programming run.
void ProgrammingDialog::enableProgrammingMode() {
    ip::setProgrammingMode(ex_, op_, true);
}

void ProgrammingDialog::cancelProgrammingMode() {
    ip::setProgrammingMode(ex_, op_, false);
}

void ProgrammingDialog::checkConnection() {
    ip::checkConnection(ex_, op_, *this);
}

// Permission for element mode lies in the button's enabled state, not here; code that calls this
// directly switches the mode either way.
void ProgrammingDialog::toggleElementMode() {
    if (elementMode_) {
        endElementMode();
        return;
    }
    elementMode_ = true;
    modeButton->setText(NormalModeText);
    elementWindow->show();
    // Showing a window that is already visible doesn't bring it forward, so it is raised as well.
    elementWindow->raise();
}

// Keeps the flag, the caption and the window in step. Switching, a new opening and closing all
// come through here, and repeating it in normal mode changes nothing.
void ProgrammingDialog::endElementMode() {
    elementMode_ = false;
    modeButton->setText(ElementModeText);
    elementWindow->hide();
}

// The colour is set on every call, so a red stage doesn't leave the next one red.
void ProgrammingDialog::setStage(const QString& text, bool red) {
    stageLabel->setText(text);
    setTextColour(stageLabel, colourFromBgr(red ? RedText : GreenText));
}

void ProgrammingDialog::setDevice(const QString& text) {
    deviceLabel->setText(text);
}

void ProgrammingDialog::setProgress(int position, bool visible) {
    // A negative position becomes 0 before the conversion; otherwise -1 would turn into
    // 4294967295. The upper end is not limited here.
    progressBar->setPosition(quint32(qMax(0, position)));
    progressBar->setVisible(visible);
}

void ProgrammingDialog::analyzerBusy(bool busy) {
    // The buttons rest while the analyzer works; "Закрыть" stops the work.
    resting_->setResting(busy);
    // When the work ends, the button comes back only if the dialog was opened with the extended
    // code. Without it, modeAllowed_ is false and the button stays off.
    modeButton->setEnabled(!busy && modeAllowed_);
}

// QDialog brings Escape and the title bar's close button here too. While the analyzer is busy the
// dialog stays open, and it has to be closed again once the operation is over. A hidden dialog
// cancels nothing, since the exchange may be working for another window.
void ProgrammingDialog::reject() {
    if (ex_.busy()) {
        if (isVisible()) ex_.cancel();
        return;
    }
    endElementMode();
    QDialog::reject();
}
