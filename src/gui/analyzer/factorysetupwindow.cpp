// SPDX-License-Identifier: MIT
#include "analyzer/factorysetupwindow.h"

#include "analyzer/memorychipdialog.h"
#include "kit/screenfit.h"
#include "operator.h"
#include "protocol/commands.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QPushButton>

#include <limits>

namespace {
constexpr int BoxLeft = 16;
constexpr int BoxTop = 8;
constexpr int BoxPitch = 22;
constexpr int BoxHeight = 20;
} // namespace

FactorySetupWindow::FactorySetupWindow(QWidget* mainWindow, MemoryChipDialog* chipDialog,
                                       Operator* op)
    : QDialog(mainWindow), mainWindow_(mainWindow), chipDialog_(chipDialog), op_(op) {
    setObjectName(QStringLiteral("FactorySetupWindow"));
    setWindowTitle(QStringLiteral("Ход процесса установки выходных данных"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    // Wide enough for the title bar to show the caption whole.
    const int width = qMax(int(WindowWidth), screenfit::titleRoom(windowTitle()));
    setFixedSize(width, WindowHeight);

    for (int i = 0; i < factorysetup::StepCount; ++i) {
        auto* box = new QCheckBox(factorysetup::stepCaption(factorysetup::Step(i)), this);
        box->setObjectName(QStringLiteral("stepBox%1").arg(i));
        box->setGeometry(BoxLeft, BoxTop + i * BoxPitch, width - 2 * BoxLeft, BoxHeight);
        // The state of the sequence, not a choice: no clicks, no keys, but
        // not greyed either.
        box->setAttribute(Qt::WA_TransparentForMouseEvents);
        box->setFocusPolicy(Qt::NoFocus);
        stepBoxes << box;
    }

    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    const int buttonWidth = qMax(75, closeButton->sizeHint().width());
    closeButton->setGeometry(width - 16 - buttonWidth, WindowHeight - 8 - 25, buttonWidth, 25);
    connect(closeButton, &QPushButton::clicked, this, &FactorySetupWindow::reject);
}

void FactorySetupWindow::placeBesideMainWindow() {
    if (!mainWindow_) return;
    const QRect main = mainWindow_->frameGeometry();
    const int width = frameGeometry().width();
    move(main.left() + main.width() - width - LeftOfMainRight, main.top() + BelowMainTop);
}

QPoint FactorySetupWindow::questionPlace(const QRect& progress, const QSize& size,
                                         const QRect& area) {
    const QRect sides[] = {
        QRect(QPoint(progress.left() - QuestionGap - size.width(), progress.top()), size),
        QRect(QPoint(progress.right() + 1 + QuestionGap, progress.top()), size),
        QRect(QPoint(progress.left(), progress.bottom() + 1 + QuestionGap), size),
        QRect(QPoint(progress.left(), progress.top() - QuestionGap - size.height()), size),
    };
    QPoint best = sides[0].topLeft();
    qint64 leastCovered = std::numeric_limits<qint64>::max();
    for (QRect side : sides) {
        // Onto the screen first: a side without the room moves over the
        // window and loses to the next.
        side.moveTopLeft(screenfit::keptWithin(side, area));
        const QRect covered = side.intersected(progress);
        const qint64 coveredArea =
            covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        if (coveredArea == 0) return side.topLeft();
        if (coveredArea < leastCovered) {
            leastCovered = coveredArea;
            best = side.topLeft();
        }
    }
    return best;
}

void FactorySetupWindow::begin(bool withMemoryChip) {
    for (QCheckBox* box : stepBoxes)
        box->setChecked(false);
    stepBox(factorysetup::Step::MemoryChip)->setVisible(withMemoryChip);
    running_ = true;
    stopRequested_ = false;
    closeButton->setEnabled(true);
    qApp->installEventFilter(this);
    placeBesideMainWindow();
    show();
    // The frame's width is known once the window is up.
    placeBesideMainWindow();
}

void FactorySetupWindow::tick(factorysetup::Step step) {
    const int i = int(step);
    if (i < 0 || i >= stepBoxes.size()) return;
    stepBoxes[i]->setChecked(true);
    if (isVisible()) repaint();
}

void FactorySetupWindow::end() {
    running_ = false;
    qApp->removeEventFilter(this);
    hide();
}

std::optional<uint8_t> FactorySetupWindow::chooseMemoryChip() {
    if (!chipDialog_) return MemoryChip::Fm24256;
    return chipDialog_->chooseChip();
}

void FactorySetupWindow::reject() {
    if (!running_) {
        QDialog::reject();
        return;
    }
    if (stopRequested_ || askingToStop_) return;
    // The sequence goes on under the question; a step it is in the middle
    // of is finished before it stops.
    askingToStop_ = true;
    const int answer =
        op_ ? op_->message(QString(), QStringLiteral("Прервать установку выходных данных?"),
                           msg::Confirmation, msg::Yes | msg::No | msg::FocusOnNo)
            : int(msg::ResYes);
    askingToStop_ = false;
    if (answer != msg::ResYes || !running_) return;
    stopRequested_ = true;
    closeButton->setEnabled(false);
}

bool FactorySetupWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && running_ && isVisible()) {
        auto* question = qobject_cast<QDialog*>(watched);
        if (question && question != this && question->isWindow() && question->isModal()) {
            // Set before the dialog places itself over its parent, which it
            // then leaves alone.
            // Under X11 a window manager may not have told the frames yet:
            // then the frames are guessed, and a window not yet mapped is
            // placed by its inside, which the frame then grows around.
            const QRect progress = geometry().marginsAdded(screenfit::frameOf(this));
            const QMargins frame = screenfit::frameOf(question);
            QPoint place = questionPlace(progress, question->size().grownBy(frame),
                                         screenfit::areaAt(progress.center()));
            if (question->frameGeometry() == question->geometry())
                place += QPoint(frame.left(), frame.top());
            question->move(place);
        }
    }
    return QDialog::eventFilter(watched, event);
}
