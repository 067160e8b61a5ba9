// SPDX-License-Identifier: MIT
#include "programming/reinitwizard.h"

#include "help/helplink.h"
#include "kit/gradientbutton.h"
#include "kit/gradientprogressbar.h"
#include "kit/paintedbutton.h"
#include "protocol/exchange.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScreen>

namespace {
constexpr int ClientWidth = 560;
constexpr int ClientHeight = 376;
constexpr int Margin = 8;
constexpr int ButtonWidth = 100;
constexpr int ButtonHeight = 25;
constexpr int ButtonGap = 10;
} // namespace

ReinitWizard::ReinitWizard(Exchange& ex, Operator& op, QWidget* parent)
    : QDialog(parent), ex_(ex), op_(op) {
    setObjectName(QStringLiteral("ReinitWizard"));
    setWindowTitle(QStringLiteral("Сброс инициализации ДЗМ"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    headingPanel = new GradientButton(this);
    headingPanel->setObjectName(QStringLiteral("headingPanel"));
    headingPanel->setPanelMode(PanelMode::Panel);
    QFont headingFont = headingPanel->font();
    headingFont.setBold(true);
    headingPanel->setFont(headingFont);
    headingPanel->setGeometry(Margin, Margin, ClientWidth - 2 * Margin, 30);

    stepMemo = new QPlainTextEdit(this);
    stepMemo->setObjectName(QStringLiteral("stepMemo"));
    stepMemo->setAccessibleName(QStringLiteral("Описание шага"));
    stepMemo->setReadOnly(true);
    stepMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
    stepMemo->setGeometry(Margin, 46, ClientWidth - 2 * Margin, 244);

    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));
    stepLabel->setGeometry(Margin, 300, 60, 20);

    progressBar = new GradientProgressBar(this);
    progressBar->setObjectName(QStringLiteral("progressBar"));
    progressBar->setGeometry(76, 298, ClientWidth - 76 - Margin, 24);

    // Each row ties a member pointer to its caption and handler, and the row order is the order
    // from left to right. The help button has no handler because HelpLink takes it over.
    const struct {
        PaintedButton** button;
        const char* name;
        QString caption;
        void (ReinitWizard::*slot)();
    } buttons[] = {
        {&backButton, "backButton", QStringLiteral("< Назад"), &ReinitWizard::goBack},
        {&forwardButton, "forwardButton", QStringLiteral("Вперед >"), &ReinitWizard::goForward},
        {&okButton, "okButton", QStringLiteral("Ok"), &ReinitWizard::runStep},
        {&helpButton, "helpButton", QStringLiteral("Справка"), nullptr},
        {&closeButton, "closeButton", QStringLiteral("Закрыть"), &ReinitWizard::reject},
    };
    int x = Margin;
    // The row fits the width: 8 + 5 * 100 + 4 * 10 = 548 of 560. A sixth button would need a wider
    // window or narrower buttons.
    for (const auto& b : buttons) {
        auto* button = new PaintedButton(this);
        button->setObjectName(QLatin1String(b.name));
        button->setCaption(b.caption);
        button->setGeometry(x, ClientHeight - Margin - ButtonHeight - 6, ButtonWidth, ButtonHeight);
        if (b.slot) connect(button, &PaintedButton::clicked, this, b.slot);
        *b.button = button;
        x += ButtonWidth + ButtonGap;
    }
    // Must follow the loop, since helpButton is null until its row has been handled.
    helpLink = new HelpLink(this, helpButton, HelpTopic);

    connect(&ex_, &Exchange::busyChanged, this, &ReinitWizard::analyzerBusy);
    // Comes last because it writes to the memo, the label, the bar and the buttons, which must all
    // exist by then.
    restart();
}

// The wizard's state is reset first, because showStep reads the step from it. Positions count from
// zero, so the last one is ImageSize - 1.
void ReinitWizard::restart() {
    wizard_.restart();
    progressBar->setMaximum(reinit::ImageSize - 1);
    progressBar->setPosition(0);
    setHeading(QStringLiteral(" - "));
    showStep();
}

// The same object can be opened again, so the step and heading left by the previous opening are
// dropped before it is shown.
int ReinitWizard::openWizard() {
    restart();
    return exec();
}

void ReinitWizard::goBack() {
    if (wizard_.back()) showStep();
}

void ReinitWizard::goForward() {
    if (wizard_.forward()) showStep();
}

// The busy check guards direct calls, which a disabled button doesn't stop. The step reports
// through setHeading and setProgress. A requested close goes straight to QDialog::reject, past the
// override that would cancel and stay while the exchange is busy.
void ReinitWizard::runStep() {
    if (ex_.busy()) return;
    wizard_.ok(ex_, op_, *this);
    if (wizard_.closeRequested()) QDialog::reject();
}

void ReinitWizard::setHeading(const QString& text) {
    headingPanel->setText(text);
    // Paints at once instead of waiting for the event loop, so a status set in the middle of a
    // step is seen before the step goes on.
    headingPanel->repaint();
}

// The range is set before the position, so the position is applied to its own range. Negative
// values become 0 before the unsigned conversion.
void ReinitWizard::setProgress(int position, int maximum) {
    progressBar->setMaximum(quint32(qMax(0, maximum)));
    progressBar->setPosition(quint32(qMax(0, position)));
}

void ReinitWizard::showStep() {
    stepMemo->setPlainText(reinit::stepText(wizard_.step()));
    stepLabel->setText(wizard_.stepLabel());
    updateButtons();
}

// Help and close are not touched: close must work during a step, as it is the way to stop it.
void ReinitWizard::updateButtons() {
    const bool idle = !ex_.busy();
    backButton->setEnabled(idle && wizard_.canGoBack());
    forwardButton->setEnabled(idle && wizard_.canGoForward());
    okButton->setEnabled(idle);
}

// The argument is ignored because updateButtons asks the exchange itself, so busy() must already
// give the new value when the signal arrives.
void ReinitWizard::analyzerBusy(bool) {
    updateButtons();
}

void ReinitWizard::reject() {
    // Closing while a step runs stops the step; the wizard stays.
    if (ex_.busy()) {
        // Only a visible wizard cancels; a hidden one leaves the shared exchange to whoever is
        // using it.
        if (isVisible()) ex_.cancel();
        return;
    }
    QDialog::reject();
}

// Runs at every showing, so a place the user dragged the window to is not kept for the next
// opening.
void ReinitWizard::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Centred on the screen the main window is on.
    const QScreen* s = parentWidget() ? parentWidget()->screen() : screen();
    if (!s) s = QGuiApplication::primaryScreen();
    // The available area leaves out taskbars. With an area of 1920 by 1040 at the origin, the
    // centre is (959, 519), and taking off half of 560 by 376 gives (679, 331).
    if (s) move(s->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}
