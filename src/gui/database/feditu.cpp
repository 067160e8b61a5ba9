/*
 * Lets the user edit the note of one record in a small modal dialog of fixed size. MenuItem6Click
 * runs prepare, which asks recordops for the slot and loads its note, and the window opens only if
 * that succeeds. Every text change recounts the length and recolours the counter, while a
 * one-second timer updates the warning from the same length. The steps share slot_: prepare sets
 * it and saving reads it, with zero meaning that there is nothing to save.
 */
#include "database/feditu.h"

#include "state/appstate.h"
#include "kit/ButtonPaintBox.h"
#include "kit/colorref.h"

#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>

namespace {
constexpr int HelpTopic = 4;
constexpr int WarningLeft = 80;
constexpr int CounterLeft = 387;
const QString WarningText = QStringLiteral("Длина текста не должна превышать 103 символов!");

void setTextColour(QLabel* label, quint32 bgrColour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colorFromBgr(bgrColour));
    label->setPalette(p);
}
} // namespace

TFedit::TFedit(AppState& state, Operator& op, QWidget* parent)
    : QDialog(parent), state_(state), op_(op) {
    setObjectName(QStringLiteral("Fedit"));
    setWindowTitle(QStringLiteral("Редактирование текстовой информации"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(544, 128);

    // The warning must end before the counter at x = 387, whatever font the
    // system puts in place of the design font.
    QFont f(QStringLiteral("Arial"));
    f.setStyleHint(QFont::SansSerif);
    // The room for the warning is 387 - 80 - 4 = 303 pixels. Sizes 12 down to 9 are tried and the
    // first that fits is kept; if none fits, 9 stays.
    for (int px = 12; px > 8; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(WarningText) <= CounterLeft - WarningLeft - 4) break;
    }
    // The child widgets inherit this font, so it must be in place before adjustSize measures the
    // labels below.
    setFont(f);

    Label2 = new QLabel(
        QStringLiteral("Редактирование текстовой информации, относящейся к индикатору"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(80, 8);
    Label2->adjustSize();

    Label1 = new QLabel(WarningText, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(WarningLeft, 24);
    Label1->adjustSize();

    Label3 = new QLabel(QStringLiteral("0"), this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setGeometry(CounterLeft, 24, 40, Label1->height());

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(16, 56, 512, 23);
    connect(Edit1, &QLineEdit::textChanged, this, &TFedit::Edit1Change);
    // Enter in the field saves.
    connect(Edit1, &QLineEdit::returnPressed, this, &TFedit::ButtonPaintBox3Click);

    const struct {
        TButtonPaintBox** box;
        const char* name;
        QString caption;
        int x;
        void (TFedit::*slot)();
    } buttons[] = {
        {&ButtonPaintBox1, "ButtonPaintBox1", QStringLiteral("Справка"), 16,
         &TFedit::ButtonPaintBox1Click},
        {&ButtonPaintBox2, "ButtonPaintBox2", QStringLiteral("Отмена"), 312,
         &TFedit::ButtonPaintBox2Click},
        {&ButtonPaintBox3, "ButtonPaintBox3", QStringLiteral("Сохранить"), 425,
         &TFedit::ButtonPaintBox3Click},
    };
    for (const auto& b : buttons) {
        auto* box = new TButtonPaintBox(this);
        box->setObjectName(QString::fromLatin1(b.name));
        box->setCaption(b.caption);
        box->setGeometry(b.x, 88, 103, 25);
        connect(box, &TButtonPaintBox::clicked, this, b.slot);
        *b.box = box;
    }

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFedit::Timer1Timer);
    Timer1->start();
    // The new field is empty and has sent no textChanged, so the counter gets its first value and
    // colour here.
    Edit1Change();
}

bool TFedit::prepare() {
    // slot_ is overwritten on failure too, so a refused record leaves 0 and not the slot of an
    // earlier edit.
    slot_ = recordops::BeginEditNote(state_, op_);
    if (slot_ == 0) return false;
    // The help button works only once a help viewer is connected.
    ButtonPaintBox1->setEnabled(bool(showHelp));
    Edit1->setText(state_.db.slot(slot_).Note());
    Edit1Change(); // also for a text equal to the last one
    Edit1->setFocus();
    return true;
}

void TFedit::MenuItem6Click() {
    if (prepare()) exec();
}

void TFedit::Edit1Change() {
    // The limit counts bytes, not characters: a Cyrillic letter takes two in UTF-8, so 51 of them
    // (102 bytes) stay black and 52 (104 bytes) turn the counter red.
    const int length = recordops::NoteByteLength(Edit1->text());
    Label3->setText(QString::number(length));
    setTextColour(Label3, length > recordops::NoteLimit ? bgr::Red : bgr::Black);
}

void TFedit::Timer1Timer() {
    const recordops::NoteWarning::Look look =
        warning_.tick(recordops::NoteByteLength(Edit1->text()));
    setTextColour(Label1, look.red ? bgr::Red : bgr::Black);
    // The text is emptied instead of hiding the label, which keeps the size it got from the full
    // warning.
    Label1->setText(look.shown ? WarningText : QString());
}

void TFedit::ButtonPaintBox1Click() {
    if (showHelp) showHelp(HelpTopic);
}

void TFedit::ButtonPaintBox2Click() {
    reject();
}

void TFedit::ButtonPaintBox3Click() {
    if (slot_ != 0) recordops::SaveNote(state_, slot_, Edit1->text());
    accept();
}
