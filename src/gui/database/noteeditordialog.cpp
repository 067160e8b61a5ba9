// SPDX-License-Identifier: MIT
#include "database/noteeditordialog.h"

#include "kit/colorref.h"
#include "kit/paintedbutton.h"
#include "state/appstate.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

namespace {
constexpr int HelpTopic = 4;
constexpr int WarningLeft = 80;
constexpr int CounterLeft = 387;
const QString WarningText = QStringLiteral("Длина текста не должна превышать 103 символов!");

// Changes a copy of the label's own palette, so its other colours stay; WindowText is the role a
// QLabel draws its text with.
void setTextColour(QLabel* label, quint32 bgrColour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colourFromBgr(bgrColour));
    label->setPalette(p);
}
} // namespace

// Builds the widgets and connections once and knows no record yet. prepare picks the record later,
// so the same dialog can serve one note after another.
NoteEditorDialog::NoteEditorDialog(AppState& state, Operator& op, QWidget* parent)
    : QDialog(parent), state_(state), op_(op) {
    setObjectName(QStringLiteral("NoteEditorDialog"));
    setWindowTitle(QStringLiteral("Редактирование текстовой информации"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(544, 128);

    // The warning must end before the counter at x = 387, whatever font the
    // system puts in place of the design font.
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // Stops at the largest size from 12 down to 9 pixels that keeps the warning within 387 - 80 -
    // 4 = 303 pixels, and ends with 9 if none does.
    for (int px = 12; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(WarningText) <= CounterLeft - WarningLeft - 4) break;
    }
    setFont(f);

    captionLabel = new QLabel(
        QStringLiteral("Редактирование текстовой информации, относящейся к индикатору"), this);
    captionLabel->setObjectName(QStringLiteral("captionLabel"));
    captionLabel->move(80, 8);
    captionLabel->adjustSize();

    warningLabel = new QLabel(WarningText, this);
    warningLabel->setObjectName(QStringLiteral("warningLabel"));
    warningLabel->move(WarningLeft, 24);
    warningLabel->adjustSize();

    lengthLabel = new QLabel(QStringLiteral("0"), this);
    lengthLabel->setObjectName(QStringLiteral("lengthLabel"));
    // Takes its height from the warning label, so it has to come after that label's adjustSize.
    lengthLabel->setGeometry(CounterLeft, 24, 40, warningLabel->height());

    noteEdit = new QLineEdit(this);
    noteEdit->setObjectName(QStringLiteral("noteEdit"));
    noteEdit->setAccessibleName(QStringLiteral("Текстовая информация индикатора"));
    noteEdit->setGeometry(16, 56, 512, 23);
    connect(noteEdit, &QLineEdit::textChanged, this, &NoteEditorDialog::noteChanged);
    // Enter in the field saves.
    connect(noteEdit, &QLineEdit::returnPressed, this, &NoteEditorDialog::save);

    // Each row holds the address of the member pointer to fill, so the loop below can create the
    // button, connect it and store it in one pass.
    const struct {
        PaintedButton** box;
        const char* name;
        QString caption;
        int x;
        void (NoteEditorDialog::*slot)();
    } buttons[] = {
        {&helpButton, "helpButton", QStringLiteral("Справка"), 16,
         &NoteEditorDialog::showHelpTopic},
        {&cancelButton, "cancelButton", QStringLiteral("Отмена"), 312, &NoteEditorDialog::cancel},
        {&saveButton, "saveButton", QStringLiteral("Сохранить"), 425, &NoteEditorDialog::save},
    };
    for (const auto& b : buttons) {
        auto* box = new PaintedButton(this);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setCaption(b.caption);
        box->setGeometry(b.x, 88, 103, 25);
        connect(box, &PaintedButton::clicked, this, b.slot);
        *b.box = box;
    }
    // F1 opens the same topic as "Справка".
    auto* helpKey = new QShortcut(QKeySequence(Qt::Key_F1), this);
    helpKey->setObjectName(QStringLiteral("helpShortcut"));
    // The shortcut does not depend on the help button being enabled, so showHelpTopic tests
    // showHelp itself.
    connect(helpKey, &QShortcut::activated, this, &NoteEditorDialog::showHelpTopic);

    blinkTimer = new QTimer(this);
    blinkTimer->setInterval(1000);
    connect(blinkTimer, &QTimer::timeout, this, &NoteEditorDialog::blink);
    // Saved, cancelled or closed: the status line leaves the editing text.
    connect(this, &QDialog::finished, this, [this] {
        // finished is sent by accept and reject alike, so this one place ends the edit on every
        // way out. The test skips a dialog for which beginEditNote gave no slot.
        if (slot_ != 0) recordops::endEditNote(state_, op_);
    });
    blinkTimer->start();
    noteChanged();
}

bool NoteEditorDialog::prepare() {
    // Zero means there is nothing to edit; the method then returns before it touches the field,
    // and editNote does not open the window.
    slot_ = recordops::beginEditNote(state_, op_);
    if (slot_ == 0) return false;
    // The help button works only once a help viewer is connected.
    helpButton->setEnabled(bool(showHelp));
    noteEdit->setText(state_.db.slot(slot_).note());
    noteChanged(); // also for a text equal to the last one
    noteEdit->setFocus();
    return true;
}

void NoteEditorDialog::editNote() {
    if (prepare()) exec();
}

void NoteEditorDialog::noteChanged() {
    // Counted in UTF-8 bytes: nine Cyrillic letters, a space and a digit are 11 characters but
    // show as 9 * 2 + 2 = 20. Exactly 103 is still black, 104 is red.
    const int length = recordops::noteByteLength(noteEdit->text());
    lengthLabel->setText(QString::number(length));
    setTextColour(lengthLabel, length > recordops::NoteLimit ? bgr::Red : bgr::Black);
}

void NoteEditorDialog::blink() {
    // The length is measured anew at each tick, so an edit can reach the warning up to a second
    // later than the counter, which follows every change at once.
    const recordops::NoteWarning::Look look =
        warning_.tick(recordops::noteByteLength(noteEdit->text()));
    setTextColour(warningLabel, look.red ? bgr::Red : bgr::Black);
    warningLabel->setText(look.shown ? WarningText : QString());
}

void NoteEditorDialog::showHelpTopic() {
    if (showHelp) showHelp(HelpTopic);
}

void NoteEditorDialog::cancel() {
    reject();
}

void NoteEditorDialog::save() {
    // The note must be stored before accept, because accept sends finished and its handler calls
    // endEditNote. Enter in the field comes here as well as the button.
    if (slot_ != 0) recordops::saveNote(state_, slot_, noteEdit->text());
    accept();
}
