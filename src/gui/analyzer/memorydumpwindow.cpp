// SPDX-License-Identifier: MIT
#include "analyzer/memorydumpwindow.h"

#include "kit/elidedlabel.h"
#include "kit/keptplace.h"
#include "operator.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

namespace {

using memorydump::Mode;

// buildText() applies one of the two widths at every mode change; the height is used only at
// construction, so a height the user sets later is kept.
constexpr int HexadecimalWidth = 820;
constexpr int DecimalWidth = 900;
constexpr int InitialHeight = 600;
constexpr int MeaningMinimumWidth = 200;

// The byte columns of a hexadecimal line: its characters 7 to 55 (from 0).
constexpr int FirstByteCharacter = 7;
// One past the last byte character, so the columns span 56 - 7 = 49 characters.
constexpr int ByteColumnsEnd = 56;
// A hexadecimal line's characters, and the width they may take in the
// window (its width less the margins and the vertical scroll bar).
constexpr int HexadecimalLineLength = 86;
// 820 - 30 = 790 pixels for 86 characters, so a character may be at most about 9.18 pixels wide.
constexpr int TextWidth = HexadecimalWidth - 30;

// A fixed-pitch font 16 pixels high, smaller where that font is too wide for
// a whole hexadecimal line to fit the window.
QFont dumpFont() {
    // Where "Courier" is missing, the style hint and the fixed pitch steer Qt to a similar font.
    // hintSpan() multiplies one digit's width by a column number, so it needs equal character
    // widths.
    QFont font(QStringLiteral("Courier"));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    // Tries 16 down to 11 and stops at the first size that fits. If a digit is 0.6 of the size
    // wide, 16 needs 86 * 9.6 = 825.6 pixels and is refused, while 15 needs 774 and is taken. If
    // none fits, the font stays at 11.
    for (int size = 16; size > 10; --size) {
        font.setPixelSize(size);
        if (QFontMetricsF(font).horizontalAdvance(
                QString(HexadecimalLineLength, QLatin1Char('0'))) <= TextWidth)
            break;
    }
    return font;
}

// The fixed width keeps the neighbouring panels from shifting when a text changes. The bar is the
// parent and so deletes the label.
QLabel* addPanel(QStatusBar* bar, const char* name, int width, Qt::Alignment alignment) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QLatin1String(name));
    panel->setFixedWidth(width);
    panel->setAlignment(alignment | Qt::AlignVCenter);
    bar->addWidget(panel);
    return panel;
}

} // namespace

MemoryDumpWindow::MemoryDumpWindow(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("MemoryDump"));
    setWindowTitle(QStringLiteral("Отображение памяти анализатора"));
    setSizeGripEnabled(false);

    menuBar = new QMenuBar(this);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    closeAction = menuBar->addAction(QStringLiteral("Закрыть"));
    closeAction->setObjectName(QStringLiteral("closeAction"));
    connect(closeAction, &QAction::triggered, this, &QDialog::close);
    modeAction = menuBar->addAction(QStringLiteral("В десятичном виде"));
    modeAction->setObjectName(QStringLiteral("modeAction"));
    connect(modeAction, &QAction::triggered, this, &MemoryDumpWindow::toggleMode);

    textView = new QPlainTextEdit(this);
    textView->setObjectName(QStringLiteral("textView"));
    textView->setAccessibleName(QStringLiteral("Содержимое памяти"));
    textView->setReadOnly(true);
    // Read-only, yet the caret shows and moves with the keys: it picks the
    // byte to explain.
    textView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Without wrapping a dump line stays on one row, so the byte columns line up and hintSpan()
    // can find them from X alone.
    textView->setLineWrapMode(QPlainTextEdit::NoWrap);
    textView->setUndoRedoEnabled(false);
    textView->setFont(dumpFont());
    QPalette palette = textView->palette();
    palette.setColor(QPalette::Base, Qt::black);
    palette.setColor(QPalette::Text, Qt::yellow);
    textView->setPalette(palette);
    // Without tracking, move events come only while a button is held. They go to the viewport, not
    // to the text view, so the filter has to sit there.
    textView->viewport()->setMouseTracking(true);
    textView->viewport()->installEventFilter(this);
    connect(textView, &QPlainTextEdit::cursorPositionChanged, this,
            &MemoryDumpWindow::explainCursor);

    statusBar = new QStatusBar(this);
    statusBar->setObjectName(QStringLiteral("statusBar"));
    statusBar->setSizeGripEnabled(false);
    lineCountPanel = addPanel(statusBar, "lineCountPanel", 75, Qt::AlignHCenter);
    modePanel = addPanel(statusBar, "modePanel", 300, Qt::AlignHCenter);
    addressPanel = addPanel(statusBar, "addressPanel", 100, Qt::AlignLeft);
    // The explanation takes the rest of the bar; one longer than that is
    // shortened, and its tooltip always holds it whole.
    meaningPanel = new ElidedLabel(statusBar);
    meaningPanel->setObjectName(QStringLiteral("meaningPanel"));
    meaningPanel->setMinimumWidth(MeaningMinimumWidth);
    meaningPanel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    statusBar->addWidget(meaningPanel, 1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(menuBar);
    layout->addWidget(textView, 1);
    layout->addWidget(statusBar);

    resize(HexadecimalWidth, InitialHeight);
    // Gives the panels their texts before an image exists; an empty document still has one block,
    // so the count reads 1.
    updateTextPanels();
    keptPlace = new KeptPlace(this);
}

QString MemoryDumpWindow::hint() {
    return QStringLiteral("Нажмите для получения информации");
}

// Clears before reading, so a failed read cannot leave the last image on view. exec() blocks, so
// true is returned only after the user has closed the window.
bool MemoryDumpWindow::showDump(Exchange& ex, Operator& op) {
    resize(HexadecimalWidth, height());
    clear();
    const std::optional<QByteArray> image = memorydump::readMemoryImage(ex, op);
    if (!image) return false;
    setImage(*image);
    keptPlace->restore();
    op.status(QStringLiteral("Завершено"));
    exec();
    return true;
}

// Sets mode_ directly instead of calling setMode(), so the text is built once, and only after both
// fields it depends on are in place.
void MemoryDumpWindow::setImage(const QByteArray& image) {
    image_ = image;
    mode_ = Mode::Hexadecimal;
    buildText();
}

void MemoryDumpWindow::clear() {
    // Goes first: clearing the text can move the cursor, and explainCursor() then returns at the
    // empty image instead of filling the panels again.
    image_.clear();
    textView->clear();
    addressPanel->clear();
    meaningPanel->setFullText(QString());
    updateTextPanels();
}

void MemoryDumpWindow::setMode(Mode mode) {
    mode_ = mode;
    buildText();
}

void MemoryDumpWindow::toggleMode() {
    setMode(mode_ == Mode::Hexadecimal ? Mode::Decimal : Mode::Hexadecimal);
}

// Both setImage() and setMode() end here, with image_ and mode_ already set. The order matters
// because replacing the text can call explainCursor(), which reads both.
void MemoryDumpWindow::buildText() {
    const bool decimal = mode_ == Mode::Decimal;
    modeAction->setText(decimal ? QStringLiteral("В шестнадцатеричном виде")
                                : QStringLiteral("В десятичном виде"));
    resize(decimal ? DecimalWidth : HexadecimalWidth, height());
    // explainCursor() does nothing in decimal mode, so an explanation left from the hexadecimal
    // text would otherwise stay in the bar.
    if (decimal) {
        addressPanel->clear();
        meaningPanel->setFullText(QString());
    }
    textView->setPlainText(memorydump::text(image_, mode_));
    updateTextPanels();
}

void MemoryDumpWindow::updateTextPanels() {
    lineCountPanel->setText(QString::number(textView->document()->blockCount()));
    modePanel->setText(mode_ == Mode::Decimal
                           ? QStringLiteral("Отображено в десятичном виде")
                           : QStringLiteral("Отображено в шестнадцатеричном виде"));
}

// Runs at each cursor move, by mouse, by keys or when the text is replaced; the guard covers
// decimal mode and a cleared window.
void MemoryDumpWindow::explainCursor() {
    if (mode_ != Mode::Hexadecimal || image_.isEmpty()) return;
    const QTextCursor cursor = textView->textCursor();
    // positionInBlock() counts from 0 and the explanation from 1: a cursor just before the first
    // byte character is at 7 and is passed as 8.
    const memorydump::Explanation e =
        memorydump::explainCursor(image_, cursor.block().text(), cursor.positionInBlock() + 1);
    // An empty address leaves the previous one in its panel, whereas the meaning is replaced even
    // by an empty text.
    if (!e.address.isEmpty()) addressPanel->setText(e.address);
    meaningPanel->setFullText(e.meaning);
}

// Works in viewport pixels, the same coordinates as the mouse event. With a margin of 4, a digit 9
// wide and no scrolling, it gives 4 + 7 * 9 = 67 and 4 + 56 * 9 + 1 = 509, so the hint shows for X
// above 67 and below 509. Scrolling right by 20 moves both ends 20 to the left.
QPair<int, int> MemoryDumpWindow::hintSpan() const {
    const qreal advance = QFontMetricsF(textView->font()).horizontalAdvance(QLatin1Char('0'));
    const qreal left =
        textView->document()->documentMargin() - textView->horizontalScrollBar()->value();
    return {int(left + FirstByteCharacter * advance), int(left + ByteColumnsEnd * advance) + 1};
}

// Only watches the moves: each event still goes on to the base class, so selecting text with the
// mouse keeps working.
bool MemoryDumpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == textView->viewport() && event->type() == QEvent::MouseMove) {
        const qreal x = static_cast<QMouseEvent*>(event)->position().x();
        const QPair<int, int> span = hintSpan();
        const bool over = x > span.first && x < span.second;
        // A new tooltip text does not take down a hint already on the screen, so it is hidden
        // here. The old text is tested before the next line replaces it, which limits the call to
        // the move that leaves the columns.
        if (!over && !textView->viewport()->toolTip().isEmpty()) QToolTip::hideText();
        textView->viewport()->setToolTip(over ? hint() : QString());
    }
    return QDialog::eventFilter(watched, event);
}
