// SPDX-License-Identifier: MIT
#include "programming/servicingdevicedialog.h"

#include "help/helplink.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "kit/restingcontrols.h"
#include "protocol/exchange.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {
constexpr int ClientWidth = 580;
constexpr int ClientHeight = 316;
constexpr int RowHeight = 24;
constexpr int ButtonHeight = 26;
constexpr int ButtonWidth = 116;
// The x positions form two columns: the left one covers 8 to 318 and the right one starts at 330,
// which leaves a gap of 12 pixels.
constexpr int LeftX = 8;
constexpr int LeftWidth = 310;
constexpr int RightX = 330;
// 580 - 330 - 8 = 242, so the right column ends at x = 572 and keeps the same 8-pixel margin as
// the left edge.
constexpr int RightWidth = ClientWidth - RightX - 8;
constexpr int LabelWidth = 114;
// Fields start 4 pixels after their labels: 330 + 114 + 4 = 448, which leaves 580 - 448 - 8 = 124
// for FieldWidth. A wider label narrows every field.
constexpr int FieldX = RightX + LabelWidth + 4;
constexpr int FieldWidth = ClientWidth - FieldX - 8;

// The parent owns the label, so the returned pointer must not be deleted. The object name is plain
// Latin-1, while the text may be any Unicode.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    return label;
}

// The items must go in before the current text is set, because a box that is not editable can only
// select a text it already holds. If `current` is not among them, the first item stays selected.
QComboBox* makeList(QWidget* parent, const char* name, const QStringList& items,
                    const QString& current, const QRect& geometry) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QLatin1String(name));
    box->addItems(items);
    box->setCurrentText(current);
    box->setGeometry(geometry);
    return box;
}
} // namespace

// Places the controls by fixed coordinates, then connects them and finally calls showState, so the
// first picture already agrees with config_. The Qt parent owns the controls; ex_ and op_ are
// references and must outlive the dialog.
ServicingDeviceDialog::ServicingDeviceDialog(Exchange& ex, Operator& op, QWidget* parent)
    : QDialog(parent), ex_(ex), op_(op) {
    using namespace servicingdevice;
    setObjectName(QStringLiteral("ServicingDeviceDialog"));
    setWindowTitle(QStringLiteral("Конфигурирование ОРЛИМ"));
    // CustomizeWindowHint drops the window manager's default decorations, so just the title and
    // the close button listed here are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);
    setAutoFillBackground(true);

    QFont bold = font();
    bold.setBold(true);

    // Left: what was read from the device, and the progress of a transfer.
    dataLabel = makeLabel(this, "dataLabel", QStringLiteral("Данные ОРЛИМ"),
                          QRect(LeftX, 8, LeftWidth, 20));
    dataLabel->setFont(bold);
    memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("memo"));
    dataLabel->setBuddy(memo);
    memo->setReadOnly(true);
    // Wrapped lines would break the columns that the tab stops make, so long lines scroll sideways
    // instead.
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setGeometry(LeftX, 30, LeftWidth, 196);
    // Two tabs after each caption line the values up in one column.
    memo->setTabStopDistance(QFontMetricsF(memo->font()).horizontalAdvance(QLatin1Char('x')) * 8);
    progressBar = new GradientProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setMinimum(0);
    // A starting range; showState replaces it as soon as config_ reports a maximum above zero.
    progressBar->setMaximum(13);
    progressBar->setGeometry(LeftX, 236, LeftWidth, RowHeight);

    // Right: the values "Записать" writes, and the mode and device buttons.
    settingsLabel = makeLabel(this, "settingsLabel", QStringLiteral("Конфигурационные установки"),
                              QRect(RightX, 8, RightWidth, 20));
    settingsLabel->setFont(bold);
    addressLabel = makeLabel(this, "addressLabel", QStringLiteral("Адрес"),
                             QRect(RightX, 34, LabelWidth, RowHeight));
    addressEdit = new QLineEdit(defaultAddress(), this);
    addressEdit->setObjectName(QStringLiteral("addressEdit"));
    addressEdit->setGeometry(FieldX, 34, FieldWidth, RowHeight);
    speedLabel = makeLabel(this, "speedLabel", QStringLiteral("Скорость"),
                           QRect(RightX, 64, LabelWidth, RowHeight));
    speedBox = makeList(this, "speedBox", speedList(), defaultSpeed(),
                        QRect(FieldX, 64, FieldWidth, RowHeight));
    formatLabel = makeLabel(this, "formatLabel", QStringLiteral("Обмен данными"),
                            QRect(RightX, 94, LabelWidth, RowHeight));
    formatBox = makeList(this, "formatBox", formatList(), defaultFormat(),
                         QRect(FieldX, 94, FieldWidth, RowHeight));
    // A buddy ties each caption to its field, also for screen readers. The casts are needed
    // because the conditional operator finds no common type for QLineEdit* and QComboBox*.
    for (QLabel* l : {addressLabel, speedLabel, formatLabel})
        l->setBuddy(l == addressLabel ? static_cast<QWidget*>(addressEdit)
                    : l == speedLabel ? static_cast<QWidget*>(speedBox)
                                      : static_cast<QWidget*>(formatBox));

    // 580 - 8 - 116 = 456: the second button column ends at the right margin, 10 pixels clear of
    // the first, which ends at 446.
    const int secondX = ClientWidth - 8 - ButtonWidth;
    enableButton = makeGradientButton(this, "enableButton", QStringLiteral("Разрешить"),
                                      QRect(RightX, 136, ButtonWidth, ButtonHeight));
    disableButton = makeGradientButton(this, "disableButton", QStringLiteral("Запретить"),
                                       QRect(secondX, 136, ButtonWidth, ButtonHeight));
    checkButton = makeGradientButton(this, "checkButton", QStringLiteral("Проверить"),
                                     QRect(RightX, 168, ButtonWidth, ButtonHeight));
    readButton = makeGradientButton(this, "readButton", QStringLiteral("Считать"),
                                    QRect(secondX, 168, ButtonWidth, ButtonHeight));
    writeButton = makeGradientButton(this, "writeButton", QStringLiteral("Записать"),
                                     QRect(RightX, 200, RightWidth, ButtonHeight));

    // The bottom row sits at y = 316 - 8 - 26 = 282, below the progress bar, which ends at 260.
    helpButton = makeGradientButton(
        this, "helpButton", QStringLiteral("Справка"),
        QRect(LeftX, ClientHeight - 8 - ButtonHeight, ButtonWidth, ButtonHeight));
    closeButton = makeGradientButton(
        this, "closeButton", QStringLiteral("Закрыть"),
        QRect(secondX, ClientHeight - 8 - ButtonHeight, ButtonWidth, ButtonHeight));
    helpLink = new HelpLink(this, helpButton, HelpTopic);

    connect(enableButton, &GradientButton::clicked, this, &ServicingDeviceDialog::enableMode);
    connect(disableButton, &GradientButton::clicked, this, &ServicingDeviceDialog::disableMode);
    connect(checkButton, &GradientButton::clicked, this, &ServicingDeviceDialog::checkAdapter);
    connect(readButton, &GradientButton::clicked, this, &ServicingDeviceDialog::readDevice);
    connect(writeButton, &GradientButton::clicked, this, &ServicingDeviceDialog::writeDevice);
    // reject is virtual and QDialog also calls it for Escape and for the title bar's close button,
    // so all three ways of closing meet the same busy check.
    connect(closeButton, &GradientButton::clicked, this, &ServicingDeviceDialog::reject);

    // The mode's colour and the memo follow the operation while it runs.
    config_.changed = [this] { showState(); };
    // One operation at a time: the buttons and fields rest while the
    // analyzer works.
    resting_ = new RestingControls(this, {enableButton, disableButton, checkButton, readButton,
                                          writeButton, addressEdit, speedBox, formatBox});
    // The help and close buttons are not in the resting list: closing must stay possible during an
    // operation, since that is how the user stops it here.
    connect(&ex_, &Exchange::busyChanged, resting_, &RestingControls::setResting);
    // The signal reports later changes only, so the present state is applied by hand in case the
    // exchange is already busy.
    resting_->setResting(ex_.busy());
    showState();
}

// Just starts the operation; the colour, memo and progress come back through config_.changed,
// which runs showState.
void ServicingDeviceDialog::enableMode() {
    config_.enable(ex_, op_);
}

void ServicingDeviceDialog::disableMode() {
    config_.disable(ex_, op_);
}

void ServicingDeviceDialog::checkAdapter() {
    config_.check(ex_, op_);
}

// A failed read returns early and leaves the three fields as the user had them.
void ServicingDeviceDialog::readDevice() {
    if (!config_.read(ex_, op_)) return;
    // "Записать" then writes what the device has unless the user changes it.
    const servicingdevice::WriteFields read = servicingdevice::fieldsOf(config_.parameters());
    addressEdit->setText(read.address);
    // For a speed missing from the list findText gives -1, which empties the box instead of
    // leaving the previous speed on show as if it had been read.
    speedBox->setCurrentIndex(speedBox->findText(read.speed));
    formatBox->setCurrentText(read.format);
}

// The busy check comes before the question, so the user is not asked to confirm a write that
// cannot start.
void ServicingDeviceDialog::writeDevice() {
    if (ex_.busy()) return;
    // The fields are copied once, and the same copy goes to confirmWrite and to write. What was
    // confirmed is therefore what is written, even if a field changes in between.
    const servicingdevice::WriteFields fields{addressEdit->text(), speedBox->currentText(),
                                              formatBox->currentText()};
    if (!config_.confirmWrite(op_, fields)) return;
    config_.write(ex_, op_, fields);
}

// Redraws everything that depends on config_ and changes nothing in it, so it may be called at any
// time and any number of times.
void ServicingDeviceDialog::showState() {
    QPalette p = palette();
    // The constants hold blue in the high byte: 0x6F7EEA is red 234, green 126, blue 111, a
    // reddish window for mode off, and 0x82D784 is red 132, green 215, blue 130, a green one for
    // mode on.
    p.setColor(QPalette::Window, colourFromBgr(config_.modeOn() ? ModeOnColour : ModeOffColour));
    setPalette(p);
    const QString text = config_.memo().join(QLatin1Char('\n'));
    // setPlainText resets the cursor, selection and scroll position, so it is skipped when just
    // the progress has moved.
    if (memo->toPlainText() != text) memo->setPlainText(text);
    // A maximum of zero keeps the previous range. The range is set before the position, so that
    // the position is measured against the new one.
    if (config_.progressMaximum() > 0) progressBar->setMaximum(quint32(config_.progressMaximum()));
    progressBar->setPosition(quint32(config_.progressPosition()));
}

void ServicingDeviceDialog::reject() {
    // Closing while an operation runs stops the operation; the window stays.
    if (ex_.busy()) {
        // A hidden dialog neither stops the running operation nor closes. After a cancel nothing
        // closes the window later: the user has to close it again once the exchange is free.
        if (isVisible()) ex_.cancel();
        return;
    }
    QDialog::reject();
}
