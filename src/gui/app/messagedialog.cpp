// SPDX-License-Identifier: MIT
#include "app/messagedialog.h"

#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "operator.h"

#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QStyle>

#include <algorithm>

namespace {

// Shows messages modally in one reusable dialog and hands back the number of the answer.
// showMessage() first runs prepare(), which cuts and measures the text, has computeGeometry()
// place everything and resets the answer; exec() then blocks until done(). Either buttonClicked()
// stores an answer and calls done(), or done() runs without a press and picks the closing answer
// itself; pressed_ tells the two apart. The slot here holds the first dialog built, for the free
// showMessage(), and its QPointer turns null by itself when that dialog is destroyed.
QPointer<MessageDialog>& programDialogSlot() {
    static QPointer<MessageDialog> dialog;
    return dialog;
}

// Paints the prepared lines one under the other in the dialog's font.
class MessageTextBox : public QWidget {
public:
    explicit MessageTextBox(QWidget* parent) : QWidget(parent) {}
    void setLines(const QStringList& lines, int lineHeight) {
        lines_ = lines;
        lineHeight_ = lineHeight;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setFont(font());
        p.setPen(Qt::black);
        // drawText takes the baseline, not the top, so the ascent is added: with a line height of
        // 15 and an ascent of 12 the baselines are 12, 27, 42. The font must be the one prepare()
        // measured with, or the widest line would be cut at the widget's edge.
        const int ascent = QFontMetrics(font()).ascent();
        for (int i = 0; i < lines_.size(); ++i)
            p.drawText(QPoint(0, i * lineHeight_ + ascent), lines_[i]);
    }

private:
    QStringList lines_;
    int lineHeight_ = 0;
};

// Layout index of the button of a bit (msg::Button).
int buttonIndex(int bit) {
    for (int i = 0; i < msgdlg::ButtonCount; ++i)
        if (msgdlg::Buttons[size_t(i)].bit == bit) return i;
    // A bit that is not in the table falls back to index 0, the Ok button.
    return 0;
}

void styleButton(GradientButton* b) {
    QFont f = b->font();
    f.setPixelSize(11);
    f.setBold(true);
    struct Look {
        KitParameters* p;
        quint32 c1, c2, c3, text;
    };
    // One row per look: the object to set, its three gradient colours for slots 1 to 3, and the
    // text colour.
    for (const Look& l : {Look{b->normalLook(), bgr::White, bgr::Blue, bgr::Red, bgr::White},
                          Look{b->mouseOverLook(), bgr::Red, bgr::Blue, bgr::White, bgr::White},
                          Look{b->pressedLook(), bgr::Red, bgr::Grey, bgr::Red, bgr::Black}}) {
        l.p->setColours(3);
        l.p->setHorizontalGradient(false);
        l.p->setColour(1, colourFromBgr(l.c1));
        l.p->setColour(2, colourFromBgr(l.c2));
        l.p->setColour(3, colourFromBgr(l.c3));
        l.p->setFont(f);
        l.p->setFontColour(colourFromBgr(l.text));
        l.p->setBevelWidth(0);
    }
    b->setDelayPress(50);
    b->resize(msgdlg::ButtonWidth, msgdlg::ButtonHeight);
}

} // namespace

// Set 0: the style's own message icons; set 1: the desktop theme's, where it
// has them.
QPixmap MessageDialog::iconPicture(int set, int kind) const {
    // Both arrays are indexed by kind without a check, so their order must match msgdlg::Kinds and
    // the caller must have checked the range, as prepare() does.
    static const std::array<QStyle::StandardPixmap, msgdlg::KindCount> standard{
        QStyle::SP_MessageBoxInformation, QStyle::SP_MessageBoxQuestion,
        QStyle::SP_MessageBoxWarning, QStyle::SP_MessageBoxCritical};
    static const std::array<const char*, msgdlg::KindCount> themed{
        "dialog-information", "dialog-question", "dialog-warning", "dialog-error"};
    const QIcon fallback = style()->standardIcon(standard[size_t(kind)], nullptr, this);
    const QIcon icon =
        set == 0 ? fallback : QIcon::fromTheme(QString::fromLatin1(themed[size_t(kind)]), fallback);
    return icon.pixmap(msgdlg::IconSize, msgdlg::IconSize);
}

MessageDialog::MessageDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MessageDialog"));
    QFont f = font();
    f.setBold(true);
    setFont(f);
    setAutoFillBackground(true);

    // The pictures are read when a message first needs them: reading the
    // style's and the theme's icons is a noticeable part of the program's
    // start-up.
    int imageNo = 1;
    // Numbered across both sets: icon1 to icon4 belong to set 0, icon5 to icon8 to set 1.
    for (auto& set : icons_) {
        for (QLabel*& label : set) {
            label = new QLabel(this);
            label->setObjectName(QStringLiteral("icon%1").arg(imageNo++));
            label->setFixedSize(msgdlg::IconSize, msgdlg::IconSize);
            label->setAlignment(Qt::AlignCenter);
            label->hide();
        }
    }

    auto* box = new MessageTextBox(this);
    box->setObjectName(QStringLiteral("textBox"));
    box->move(msgdlg::TextLeft, msgdlg::TextTop);
    textBox_ = box;

    for (int i = 0; i < msgdlg::ButtonCount; ++i) {
        auto* b = new GradientButton(this);
        b->setObjectName(QStringLiteral("button%1").arg(i + 1));
        b->setText(QString::fromLatin1(msgdlg::Buttons[size_t(i)].text));
        styleButton(b);
        // i is the layout index, which buttonClicked() looks up in msgdlg::Buttons.
        connect(b, &GradientButton::clicked, this, [this, i] { buttonClicked(i); });
        buttons_[size_t(i)] = b;
    }

    setWindowTitle(QString::fromLatin1(msgdlg::Kinds[0].caption));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colourFromBgr(msgdlg::Kinds[0].colour));
    setPalette(pal);

    // Only the first dialog takes the slot; the extra one that showMessage() opens over a visible
    // dialog finds it filled and leaves it alone.
    if (!programDialogSlot()) programDialogSlot() = this;
}

MessageDialog::~MessageDialog() = default;

MessageDialog* MessageDialog::programDialog() {
    return programDialogSlot().data();
}

void MessageDialog::selectIconSet(int set) {
    // Callers count the sets from 1, icons_ from 0. Any number other than 2 selects the first set.
    iconSet_ = set == 2 ? 1 : 0;
}

void MessageDialog::prepare(const QString& suffix, const QString& text, int kind, int buttons) {
    const QFontMetrics fm(font());
    lines_ = msgdlg::splitMessageLines(text);
    // Measured with the dialog's bold font, which the text box inherits; these sizes feed
    // computeGeometry() and the painting alike.
    widest_ = 0;
    for (const QString& line : lines_)
        widest_ = std::max(widest_, int(fm.horizontalAdvance(line)));
    lineHeight_ = fm.height();

    const QScreen* scr = screen();
    const QRect screenRect = scr ? scr->geometry() : QRect(0, 0, 800, 600);
    geometry_ = msgdlg::computeGeometry(widest_, lineHeight_, int(lines_.size()), buttons,
                                        screenRect.size());

    for (auto& set : icons_)
        for (QLabel* label : set)
            label->hide();
    dialogResult_ = 0;
    // Must be cleared for every message: a press left over from the last one would make done()
    // skip its closing answer and return the 0 set above instead of Cancel.
    pressed_ = false;
    buttonSet_ = buttons;

    // A kind outside the table shows no icon and keeps the caption and colour of the previous
    // message.
    if (kind >= 0 && kind < msgdlg::KindCount) {
        const msgdlg::KindInfo& k = msgdlg::Kinds[size_t(kind)];
        setWindowTitle(msgdlg::windowCaption(kind, suffix));
        QPalette pal = palette();
        pal.setColor(QPalette::Window, colourFromBgr(k.colour));
        setPalette(pal);
        QLabel* label = icons_[size_t(iconSet_)][size_t(kind)];
        // Loaded once per set and kind, then kept in the label for later messages.
        if (label->pixmap().isNull()) label->setPixmap(iconPicture(iconSet_, kind));
        label->move(k.iconPos);
        label->show();
    }

    GradientButton* first = nullptr;
    for (size_t i = 0; i < buttons_.size(); ++i) {
        GradientButton* b = buttons_[i];
        // Whatever the last message left (the mouse-over look of the button
        // that answered it), every message starts at rest.
        b->resetLook();
        // -1 marks a button that is not in the set. The first one shown, from the left, becomes
        // the focus candidate.
        const int x = geometry_.buttonX[i];
        b->setVisible(x >= 0);
        if (x < 0) continue;
        b->move(x, geometry_.buttonTop);
        if (!first) first = b;
    }
    // No is tried before Cancel, and only if it is in the set, so focus never goes to a hidden
    // button. With Yes, No and Cancel it lands on No; with Ok and Cancel, on Cancel; with Ok alone
    // it stays on Ok.
    if (buttons & msg::FocusOnNo) {
        for (int safe : {msg::No, msg::Cancel}) {
            if (!(buttons & safe)) continue;
            first = buttons_[size_t(buttonIndex(safe))];
            break;
        }
    }

    static_cast<MessageTextBox*>(textBox_)->setLines(lines_, lineHeight_);
    textBox_->setGeometry(geometry_.textBox);
    setFixedSize(geometry_.window);
    // windowPos is relative to the screen, so the screen's own origin is added; it is not (0, 0)
    // on every monitor.
    move(screenRect.topLeft() + geometry_.windowPos);
    if (first) first->setFocus();
}

int MessageDialog::showMessage(const QString& suffix, const QString& text, int kind, int buttons) {
    if (isVisible()) {
        // Already showing a message: this one must not replace it.
        MessageDialog extra(parentWidget());
        extra.selectIconSet(iconSet());
        // Overwriting dialogResult_ does not spoil the outer question: its own buttonClicked() or
        // done() sets the value again before its exec() returns.
        dialogResult_ = extra.showMessage(suffix, text, kind, buttons);
        return dialogResult_;
    }
    prepare(suffix, text, kind, buttons);
    exec();
    return dialogResult_;
}

void MessageDialog::buttonClicked(int index) {
    // A click whose press pause outlived the window changes nothing.
    if (!isVisible()) return;
    // The result comes from the table because it does not follow the layout order: Retry at index
    // 5 answers 7, the button after it 6.
    dialogResult_ = msgdlg::Buttons[size_t(index)].result;
    pressed_ = true;
    done(QDialog::Accepted);
}

void MessageDialog::done(int r) {
    // The close box and Escape arrive here too, through QDialog::reject(). The answer has to be
    // settled before QDialog::done(), which ends exec().
    if (!pressed_) dialogResult_ = (buttonSet_ & msg::Cancel) ? msg::ResCancel : msg::Closed;
    QDialog::done(r);
}

int showMessage(const QString& suffix, const QString& text, int kind, int buttons) {
    if (MessageDialog* dialog = MessageDialog::programDialog())
        return dialog->showMessage(suffix, text, kind, buttons);
    // While it exists, this temporary dialog fills the empty slot itself, so a second message
    // arriving meanwhile goes through it and gets an extra window.
    MessageDialog dialog;
    return dialog.showMessage(suffix, text, kind, buttons);
}
