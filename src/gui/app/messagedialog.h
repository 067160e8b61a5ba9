// SPDX-License-Identifier: MIT
#pragma once
// MessageDialog: the one message dialog of the program. It is coloured by
// the kind of message, shows the kind's icon, breaks the text into lines at
// its markers ("$", else "!", else "?"), sizes itself to text and buttons,
// centres itself on the screen and returns the button pressed. Closed
// without a button (close box, Escape) it answers Cancel when Cancel is
// shown, so that a question whose "No" loses data cannot be answered "No" by
// accident; otherwise 0.
// Created once by the main window and reused for every message.

#include "app/messagelayout.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QLabel;
class GradientButton;

class MessageDialog : public QDialog {
    Q_OBJECT

public:
    explicit MessageDialog(QWidget* parent = nullptr);
    ~MessageDialog() override;

    // Shows the message modally and returns the answer (msg::Result: the
    // pressed button's result; closed: Cancel when shown, else 0), which also stays
    // in dialogResult(). kind 0..3 (Information, Confirmation, Warning, Error);
    // suffix is used by Error only ("Error [suffix]"); buttons is a bit set
    // (msg::Button), plus msg::FocusOnNo to start the keyboard focus on "No"
    // (else "Cancel") instead of the first button. Called while the dialog is already open (a
    // timer's message over a question), the message gets a window of its own.
    int showMessage(const QString& suffix, const QString& text, int kind, int buttons);

    // Everything showMessage does before showing: lines, sizes, caption,
    // colour, icon, buttons, position; resets dialogResult to 0.
    void prepare(const QString& suffix, const QString& text, int kind, int buttons);

    // The answer of the last message (0..7).
    int dialogResult() const { return dialogResult_; }

    // Which of the two icon sets is shown: 1 or 2 (the main window picks 2 at
    // start). Takes effect with the next message.
    void selectIconSet(int set);
    int iconSet() const { return iconSet_ + 1; }

    // Inspection of the prepared message.
    const QStringList& lines() const { return lines_; }
    int widest() const { return widest_; }
    int lineHeight() const { return lineHeight_; }
    const msgdlg::Geometry& layout() const { return geometry_; }
    // Button i in layout order (0 Ok ... 5 Retry, 6 Ingnore).
    GradientButton* button(int i) const { return buttons_.at(size_t(i)); }
    // Icon of a kind (0..3) in set 1 or 2.
    QLabel* icon(int set, int kind) const { return icons_.at(size_t(set - 1)).at(size_t(kind)); }
    QWidget* textBox() const { return textBox_; }

    // The program's dialog: the first one created that still exists, or null.
    static MessageDialog* programDialog();

public slots:
    void done(int r) override;

private:
    void buttonClicked(int index);

    QPixmap iconPicture(int set, int kind) const;
    std::array<std::array<QLabel*, msgdlg::KindCount>, 2> icons_{};
    std::array<GradientButton*, msgdlg::ButtonCount> buttons_{};
    QWidget* textBox_ = nullptr;
    QStringList lines_;
    int widest_ = 0;
    int lineHeight_ = 0;
    msgdlg::Geometry geometry_;
    int dialogResult_ = 0;
    int buttonSet_ = 0;
    bool pressed_ = false;
    int iconSet_ = 0;
};

// Shows a message through the program's dialog (a temporary one when the
// program has none) and returns the answer.
int showMessage(const QString& suffix, const QString& text, int kind, int buttons);
