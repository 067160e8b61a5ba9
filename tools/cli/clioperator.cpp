// SPDX-License-Identifier: MIT
#include "clioperator.h"

#include "consoletext.h"

#include <QtGlobal>

#include <cstdio>

// ---- platform: is standard error a terminal? ------------------------------
// The only system call of the tool; everything else goes through Qt.
#ifdef Q_OS_WIN
#include <io.h>
// _isatty is nonzero for character devices and zero for a file or a pipe.
static bool stderrIsTerminal() {
    return _isatty(_fileno(stderr)) != 0;
}
#else
#include <unistd.h>
static bool stderrIsTerminal() {
    return ::isatty(STDERR_FILENO) != 0;
}
#endif
// ---------------------------------------------------------------------------

namespace cli {

namespace {
// The cells between the brackets. With the brackets, a space and the four characters of the
// percentage, a drawn line is 37 characters wide.
constexpr int BarWidth = 30;

void writeErr(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    writeText(stderr, bytes);
    // A progress line has no line end, so the flush makes sure it shows at once.
    std::fflush(stderr);
}

QString answerName(int result) {
    switch (result) {
    case msg::ResOk:
        return QStringLiteral("Ok");
    case msg::ResYes:
        return QStringLiteral("Yes");
    case msg::ResNo:
        return QStringLiteral("No");
    case msg::ResCancel:
        return QStringLiteral("Cancel");
    default:
        return QStringLiteral("closed");
    }
}
} // namespace

// The terminal test is made once, here, and progress() relies on it for the life of the object.
CliOperator::CliOperator(bool verbose) : verbose_(verbose), terminal_(stderrIsTerminal()) {}

CliOperator::~CliOperator() {
    // Wipes a bar still on screen, so that the shell's prompt does not start in the middle of it.
    endProgress();
}

// Copies the text character by character and decides at each "$" whether a space is needed. "A$B",
// "A $B" and "A$$B" all give "A B", and "$A$" gives "A".
QString CliOperator::lineText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('$')) {
            out += c;
            continue;
        }
        // Tests the output rather than the index, so a whole run of leading "$" is dropped and not
        // just the first.
        const bool atEdge = out.isEmpty() || i + 1 == text.size();
        const bool spaced = (!out.isEmpty() && out.back().isSpace()) ||
                            (i + 1 < text.size() && text.at(i + 1).isSpace());
        if (!atEdge && !spaced) out += QLatin1Char(' ');
    }
    // Needed for a run of "$" at the end: in "A$$" the first one is not at the edge yet and adds a
    // space, which is taken off here.
    while (!out.isEmpty() && out.back().isSpace())
        out.chop(1);
    return out;
}

QString CliOperator::codeLine(const QString& code, const QString& text) {
    int start = 0;
    while (start < text.size() && text.at(start).isSpace())
        ++start;
    return code + QStringLiteral("  ") + text.mid(start);
}

// Never waits for anyone: it records the line, picks an answer from the buttons offered, counts
// problems and prints what the settings let through.
int CliOperator::message(const QString& suffix, const QString& text, int kind, int buttons) {
    QString line = lineText(text);
    if (kind == msg::Error && !suffix.isEmpty()) line = codeLine(suffix, line);
    shown << line;

    // A box with nothing but Ok is no question; it is answered Ok whatever answerYes_ says.
    const bool question = (buttons & (msg::No | msg::Cancel)) != 0;
    int answer = msg::Closed;
    // The order of these tests is the preference. Yes, No and Cancel together give Yes with
    // answerYes_ set and No without it; Ok and Cancel give Ok or Cancel in the same way.
    if (question && answerYes_ && (buttons & msg::Yes))
        answer = msg::ResYes;
    else if (question && answerYes_ && (buttons & msg::Ok))
        answer = msg::ResOk;
    else if (buttons & msg::No)
        answer = msg::ResNo;
    else if (buttons & msg::Cancel)
        answer = msg::ResCancel;
    else if (buttons & msg::Ok)
        answer = msg::ResOk;

    // Notices and confirmations are for the curious; warnings and errors
    // always reach the person who runs the command.
    const bool notice = kind == msg::Information || kind == msg::Confirmation;
    // A confirmation stays silent even with showNotices_ set; only verbose mode prints it.
    const bool always = !notice || (showNotices_ && kind == msg::Information);
    if (kind == msg::Warning || kind == msg::Error) ++problems;
    if (kind == msg::Error) ++errors;
    if (always || verbose_) printLine(line);
    if (question && verbose_) printLine(QStringLiteral("  answer: ") + answerName(answer));
    return answer;
}

std::optional<QString> CliOperator::input(const QString& caption, const QString& prompt,
                                          const QString&, bool masked) {
    // Nobody can type here: the command line gave the answer, or the box
    // counts as cancelled.
    shown << lineText(prompt);
    std::optional<QString> answer;
    // Each box uses up one answer, so the list must follow the order in which the operation asks.
    // The preset is ignored, and an empty list gives no value rather than the preset.
    if (!inputAnswers_.isEmpty()) answer = inputAnswers_.takeFirst();
    if (verbose_) {
        const QString said = !answer  ? QStringLiteral("cancelled")
                             : masked ? QStringLiteral("(hidden)")
                                      : *answer;
        printLine(lineText(caption + QLatin1Char(' ') + prompt) + QStringLiteral("  answer: ") +
                  said);
    }
    return answer;
}

void CliOperator::status(const QString& text) {
    lastStatus = text;
    if (verbose_) printLine(text);
}

// The level is ignored: each standard box counts as an error and is printed without verbose mode.
void CliOperator::standardBox(const QString& text, int) {
    const QString line = lineText(text);
    shown << line;
    ++problems;
    ++errors;
    printLine(line);
}

// Prints only; unlike message() it leaves shown and both counters alone.
void CliOperator::error(const QString& line) {
    printLine(line);
}

void CliOperator::progress(int position, int maximum) {
    // In a file or a pipe the carriage returns would pile up as text instead of redrawing one
    // line.
    if (!terminal_) return;
    if (maximum <= 0 || position <= 0) {
        // The bar went back to empty: the operation is over or starts anew.
        endProgress();
        return;
    }
    // Widened to 64 bits before the multiplication, which would overflow a 32-bit int from a
    // position of about 21.5 million. A position past the maximum is held at 100.
    const int percent = int(qBound(qint64(0), qint64(position) * 100 / maximum, qint64(100)));
    // Many positions share one percentage, so most calls end here without a write.
    if (percent == drawnPercent_) return;
    drawnPercent_ = percent;
    // Rounded down: 50% fills 15 of the 30 cells and 99% fills 29, so the bar is full only at
    // 100%.
    const int filled = percent * BarWidth / 100;
    QString line = QStringLiteral("[") + QString(filled, QLatin1Char('#')) +
                   QString(BarWidth - filled, QLatin1Char('.')) + QStringLiteral("] ") +
                   QStringLiteral("%1%").arg(percent, 3);
    const int width = int(line.size());
    // Spaces cover what a longer line drawn before would leave behind on the right.
    if (width < drawnWidth_) line += QString(drawnWidth_ - width, QLatin1Char(' '));
    drawnWidth_ = width;
    writeErr(QLatin1Char('\r') + line);
}

void CliOperator::endProgress() {
    if (drawnWidth_ > 0)
        writeErr(QLatin1Char('\r') + QString(drawnWidth_, QLatin1Char(' ')) + QLatin1Char('\r'));
    drawnWidth_ = 0;
    // No real percentage is -1, so the next progress() call draws the bar even if the percentage
    // has not changed.
    drawnPercent_ = -1;
}

void CliOperator::printLine(const QString& line) {
    // The bar goes first, or the message would be written on after it on the same line.
    endProgress();
    writeErr(line + QLatin1Char('\n'));
}

} // namespace cli
