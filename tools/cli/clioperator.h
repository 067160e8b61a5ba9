// SPDX-License-Identifier: MIT
#pragma once
// The person at the screen, as corrodat-cli plays them: messages become
// lines on standard error, questions and input boxes are answered by the
// command line, the status line speaks only when asked to (its last text is
// kept for the command to print), and the progress bar is a line redrawn in
// place when standard error is a terminal.

#include "operator.h"

#include <QString>
#include <QStringList>

namespace cli {

class CliOperator : public Operator {
public:
    explicit CliOperator(bool verbose);
    ~CliOperator() override;

    // How questions (messages offering Yes) are answered: Yes when true,
    // otherwise No (or Cancel, or closed, whichever the buttons allow).
    void setAnswerYes(bool yes) { answerYes_ = yes; }
    // The answers of the next input boxes, in order; a box with none left
    // counts as cancelled. A masked box's answer is never printed.
    void setInputAnswers(const QStringList& answers) { inputAnswers_ = answers; }
    // Notices (information messages) reach standard error without
    // --verbose too: for the commands whose outcome a notice tells ("Пустая
    // запись.").
    void setShowNotices(bool show) { showNotices_ = show; }

    int message(const QString& suffix, const QString& text, int kind, int buttons) override;
    std::optional<QString> input(const QString& caption, const QString& prompt,
                                 const QString& preset, bool masked) override;
    void status(const QString& text) override;
    void progress(int position, int maximum) override;
    void standardBox(const QString& text, int level) override;

    // Every message text since the last clear, as printed (also those
    // printed only in verbose mode).
    QStringList shown;
    // Warnings and errors shown (message dialogs of those kinds and the
    // standard box) since the last clear: a failure of the operation.
    int problems = 0;
    // Errors alone (error dialogs and the standard box) since the last clear;
    // a question is a warning but no failure.
    int errors = 0;
    // The status line's text as the last operation left it.
    QString lastStatus;

    // A line of our own on standard error (a failure of the command).
    void error(const QString& line);
    // Ends a progress line that is still drawn.
    void endProgress();

    // A message text on one line: the dialog's "$" line break becomes a
    // space (none where a space is already beside it, none at either end).
    static QString lineText(const QString& text);
    // An error with its code: the code, two spaces, the text.
    static QString codeLine(const QString& code, const QString& text);

private:
    void printLine(const QString& line);

    bool verbose_;
    bool answerYes_ = false;
    bool showNotices_ = false;
    QStringList inputAnswers_;
    bool terminal_;      // standard error is a terminal
    int drawnWidth_ = 0; // characters of the progress line on screen
    int drawnPercent_ = -1;
};

} // namespace cli
