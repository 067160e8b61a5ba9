// SPDX-License-Identifier: MIT
#pragma once
// MemoryDumpWindow: the analyzer's whole memory image as text ("Отображение
// памяти анализатора"), 16 bytes a line in hexadecimal or decimal. In
// hexadecimal mode the status bar explains the byte under the text cursor:
// its address and what the analyzer keeps there. The text and the
// explanations come from memorydump; the window keeps the image it was given
// and rebuilds the text from it when the mode changes.

#include "analyzer/memorydump.h"
#include "kit/elidedlabel.h"

#include <QByteArray>
#include <QDialog>

class Exchange;
class KeptPlace;
class Operator;
class QAction;
class QLabel;
class QMenuBar;
class QPlainTextEdit;
class QStatusBar;

class MemoryDumpWindow : public QDialog {
    Q_OBJECT
public:
    explicit MemoryDumpWindow(QWidget* parent = nullptr);

    // The menu command: reads the image from the analyzer and, when the read
    // succeeds, shows it in hexadecimal mode in this window, modally. A failed
    // read leaves the window closed and its text empty. False when nothing
    // was shown.
    bool showDump(Exchange& ex, Operator& op);

    // Keeps the image and shows it in hexadecimal mode, whatever mode the
    // window was left in.
    void setImage(const QByteArray& image);
    // Empties the text and the explanation panels and forgets the image.
    void clear();
    const QByteArray& image() const { return image_; }

    memorydump::Mode mode() const { return mode_; }
    // Switches the mode and rebuilds the text.
    void setMode(memorydump::Mode mode);
    void toggleMode();

    // The hint over the text view ("Нажмите для получения информации"); on
    // only over the hexadecimal columns.
    static QString hint();
    // Where the hint shows: mouse X over the text view strictly between
    // the two, the hexadecimal byte columns as the font places them.
    QPair<int, int> hintSpan() const;

    QMenuBar* menuBar = nullptr;
    QAction* closeAction = nullptr; // "Закрыть"
    QAction* modeAction = nullptr; // "В десятичном виде" / "В шестнадцатеричном виде"
    QPlainTextEdit* textView = nullptr;
    QStatusBar* statusBar = nullptr;
    // The status panels: line count, mode, address, meaning.
    QLabel* lineCountPanel = nullptr;
    QLabel* modePanel = nullptr;
    QLabel* addressPanel = nullptr;
    ElidedLabel* meaningPanel = nullptr; // the rest of the bar's width
    // Where the user last left the window; it opens there (else centred
    // over the main window).
    KeptPlace* keptPlace = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildText();
    void updateTextPanels();
    void explainCursor();

    QByteArray image_;
    memorydump::Mode mode_ = memorydump::Mode::Hexadecimal;
};
