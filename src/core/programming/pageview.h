// SPDX-License-Identifier: MIT
#pragma once
// One page of the analyzer's memory read afresh and shown as text: the
// analyzer's number, the indicator's installation data and its operating
// data (initialisation date, the state of each element). The read/delete
// window shows it; the same operations find the page of an indicator and
// delete a page's record.

#include "analyzer/pages.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

class Exchange;
class Operator;

namespace pageview {

constexpr int ElementPanelCount = 9;

enum class ElementColour {
    Unset, // as the window was made
    Green, // the element is intact
    Red,   // the element has corroded
};

struct ElementPanel {
    QString text = QStringLiteral(" ");
    bool visible = true;
    ElementColour colour = ElementColour::Unset;
};

// Every panel of the window; a new view shows single spaces.
struct PageView {
    QString analyzer = QStringLiteral(" ");
    QString number = QStringLiteral(" ");
    QString releaseDate = QStringLiteral(" ");
    QString elementCount = QStringLiteral(" ");
    QString elementThickness = QStringLiteral(" ");
    QString design = QStringLiteral(" ");
    QString firstThickness = QStringLiteral(" ");
    bool firstThicknessVisible = true;
    QString initDate = QStringLiteral(" ");
    std::array<ElementPanel, ElementPanelCount> elements{};

    // The page whose record the panels show and its indicator; -1 before
    // any.
    int shownPage = -1;
    uint32_t shownId = 0;
    // The page last read and found empty (the panels were left as they
    // were); -1 when none.
    int emptyPage = -1;

    // What the panels were filled from, for callers that want the values
    // rather than the texts.
    AnalyzerPage source;
    uint32_t analyzerNumber = 0;
};

// Fills the panels from a page with an indicator and the analyzer's number.
// Element panels beyond the page's count are hidden; colours change only
// on visible panels.
void fill(PageView& view, const AnalyzerPage& page, uint32_t analyzerNumber);

// The page number of the field: empty counts as "0" (written back); a text
// that is not an integer is error 20, a number outside 0..499 error 21
// (below 0 only, without the upper check); both shown at once and the
// field reset to "0".
std::optional<int> checkPageNumber(Exchange& ex, Operator& op, QString& field,
                                   bool checkUpper = true);
// "+1" and "-1": the field moves within 0..499 without reading anything.
void nextPage(Exchange& ex, Operator& op, QString& field);
void previousPage(Exchange& ex, Operator& op, QString& field);

// The page the field names, without saying anything: empty is page 0; a
// text that is not a page number nullopt.
std::optional<int> fieldPage(const QString& field);
// The panels follow the field: once it names another page than the one
// they show, they are cleared, so that nothing shown belongs to a page
// other than the one the buttons act on.
void followField(PageView& view, const QString& field);
// The line under the panels: which page they show, or that the page of
// the field is not read (or was read empty).
QString shownPageText(const PageView& view, const QString& field);

enum class DisplayResult { Shown, Empty, Failed };
// Reads the analyzer's number and the page of the field (empty: "0") and
// fills the view. An empty page says "Пустая запись." and leaves the view
// as it was. Refused (Failed) while another operation runs.
DisplayResult display(Exchange& ex, Operator& op, QString& field, PageView& view);

// "По идент. номеру": asks for the number and goes through the pages one by
// one (status line and progress bar follow), their numbers read all at once
// from the used pages when the analyzer has the new command set and the
// old protocol was not chosen, else page by page; the page found is displayed and
// returned. Not found, cancelled, or failed (each said; an analyzer that
// does not know the page-number command ends it at the first page): nullopt.
std::optional<int> searchById(Exchange& ex, Operator& op, QString& field, PageView& view);

// "Удалить": clears the page of the field after the question, then marks
// the page free with the new command set. The question names the page, and
// its indicator when it is the one shown; with ReadFirst a page other than
// the one shown is read for it first (a failed read deletes nothing). An
// analyzer that answers "not cleared" or does not know the command is an
// error (said), and the page is not marked. The view is left as it was.
// True when the page was cleared.
enum class NameIndicator { IfShown, ReadFirst };
bool deletePage(Exchange& ex, Operator& op, QString& field, const PageView& view,
                NameIndicator name = NameIndicator::IfShown);

} // namespace pageview
