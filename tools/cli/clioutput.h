#pragma once
// What the commands print: standard output as UTF-8, and the read/delete
// window's page panels as text lines or JSON (shared by `page` and
// `indicator read`).

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace pageview {
struct PageView;
}

namespace cli {

// Write errors on standard output (a full disk, a closed pipe) are found
// when it is flushed at the end of the command; see runCommand.
void writeOut(const QByteArray& bytes);
void writeOut(const QString& text);

// Which panels a page shows: the analyzer's number belongs to a page read
// from the analyzer's memory, not to an indicator read over its cable.
enum class AnalyzerPanel { Shown, Left };

// The panels in the window's order, the hidden first-element thickness of a
// plate indicator left out, one a line; then the visible element panels,
// text, a tab and the colour ("red", "green", "none").
QString pageViewText(const pageview::PageView& v, AnalyzerPanel analyzer);
// The same as JSON fields, the element panels under "elements".
QJsonObject pageViewJson(const pageview::PageView& v, AnalyzerPanel analyzer);

} // namespace cli
