// SPDX-License-Identifier: MIT
#pragma once
// What the commands print: standard output as UTF-8, and the read/delete
// window's page panels as text lines or JSON (shared by `page` and
// `indicator read`).

#include "database/indicatorrecord.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace pageview {
struct PageView;
}

namespace cli {

// Write errors on standard output (a full disk, a closed pipe) are found
// when it is flushed at the end of the command; see runCommand.
void writeOut(const QByteArray& bytes);
void writeOut(const QString& text);

// The one way a JSON document reaches standard output: indented UTF-8. A
// command prints one document or, when it fails, nothing at all: the
// document is held until the command's outcome is known (see endJson).
void writeJson(const QJsonObject& document);
void writeJson(const QJsonArray& document);
// Writes the document held, when the command succeeded; drops it otherwise.
void endJson(bool succeeded);

// A date of a record or a page as ISO 8601 ("2010-02-23"); null when there
// is none (year byte 0) or the bytes make no real date.
QJsonValue isoDate(const RecordDate& d);
// The number, or null where the figure does not exist.
QJsonValue numberOrNull(std::optional<double> value);

// Which panels a page shows: the analyzer's number belongs to a page read
// from the analyzer's memory, not to an indicator read over its cable.
enum class AnalyzerPanel { Shown, Left };

// The panels in the window's order, the hidden first-element thickness of a
// plate indicator left out, one a line; then the visible element panels,
// text, a tab and the colour ("red", "green", "none").
QString pageViewText(const pageview::PageView& v, AnalyzerPanel analyzer);
// The same as JSON fields: each panel's typed value, taken from the page
// itself, beside its text as shown (the `_text` keys); the visible element
// panels under "elements".
QJsonObject pageViewJson(const pageview::PageView& v, AnalyzerPanel analyzer);

} // namespace cli
