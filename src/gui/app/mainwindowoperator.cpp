// SPDX-License-Identifier: MIT
// The main window as the core's Operator: its questions and messages, the
// status line and the progress bar.

#include "app/mainwindow.h"

#include "app/inputbox.h"
#include "app/messagedialog.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"

#include <QMessageBox>

int MainWindow::message(const QString& suffix, const QString& text, int kind, int buttons) {
    // The operation that the closing window cancelled fails with "no link";
    // telling the user so before the exit question would be false.
    if (windingDown_ && kind == msg::Error) return msg::ResOk;
    return dialog_->showMessage(suffix, text, kind, buttons);
}

std::optional<QString> MainWindow::input(const QString& caption, const QString& prompt,
                                         const QString& preset, bool masked) {
    // As wide as its caption needs, so that the caption is read whole.
    return inputbox::ask(this, caption, prompt, preset, masked);
}

void MainWindow::status(const QString& text) {
    statusPanel->setCaption(text);
}

void MainWindow::progress(int position, int maximum) {
    if (maximum > 0 && static_cast<int>(progressBar->maximum()) != maximum)
        progressBar->setMaximum(static_cast<quint32>(maximum));
    progressBar->setPosition(static_cast<quint32>(qMax(0, position)));
}

void MainWindow::standardBox(const QString& text, int level) {
    if (level == 0)
        QMessageBox::critical(this, QString(), text);
    else
        QMessageBox::warning(this, QString(), text);
}
