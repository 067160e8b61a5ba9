// SPDX-License-Identifier: MIT
#include "programming/pageview.h"

#include "analysis/dates.h"
#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "analyzer/writeback.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

using namespace analyzerops;

namespace pageview {

namespace {

using DeviceMemory::PageCount;

// The element count the window takes when the page's own is 0 or above 16.
constexpr int FallbackElementCount = 2;
constexpr int MaxElementCount = 16;

RecordDate dateAt(const AnalyzerPage::Bytes& b, int offset) {
    return RecordDate{b[size_t(offset)], b[size_t(offset + 1)], b[size_t(offset + 2)]};
}

int value16(const AnalyzerPage::Bytes& b, int offset) {
    return b[size_t(offset)] * 256 + b[size_t(offset + 1)];
}

void showError(Exchange& ex, Operator& op, int code) {
    lastError(ex) = code;
    ex.driver().errors().showLastError(op);
}

// A request that must be answered; a failure is shown.
bool ask(Exchange& ex, Operator& op, const Request& r) {
    if (ex.send(r)) return true;
    ex.driver().errors().showLastError(op);
    return false;
}

DisplayResult show(Exchange& ex, Operator& op, QString& field, PageView& view) {
    if (!ask(ex, op, Request::readSerialNumber())) return DisplayResult::Failed;
    if (!ex.commandKnown()) {
        op.message(QString(), QStringLiteral("Команда не опознана."), msg::Error, msg::Ok);
        return DisplayResult::Failed;
    }
    const uint32_t analyzerNumber = ex.replyValue24();
    const std::optional<int> page = checkPageNumber(ex, op, field);
    if (!page) return DisplayResult::Failed;
    if (!ask(ex, op, Request::readPage(*page))) return DisplayResult::Failed;
    const AnalyzerPage read = AnalyzerPage::fromBytes(ex.reply());
    if (read.id() == 0) {
        view.emptyPage = *page;
        op.message(QString(), QStringLiteral("Пустая запись."), msg::Information, msg::Ok);
        return DisplayResult::Empty;
    }
    fill(view, read, analyzerNumber);
    view.shownPage = *page;
    view.shownId = read.id();
    view.emptyPage = -1;
    return DisplayResult::Shown;
}

} // namespace

void fill(PageView& view, const AnalyzerPage& page, uint32_t analyzerNumber) {
    const AnalyzerPage::Bytes& b = page.bytes();
    const int count = b[AnalyzerPage::OffElementCount];
    view.source = page;
    view.analyzerNumber = analyzerNumber;
    view.analyzer = QStringLiteral(" Анализатор № ") + QString::number(analyzerNumber);
    view.number = QStringLiteral("Номер: ") + QString::number(page.id());
    view.releaseDate =
        QStringLiteral("Дата выпуска: ") + dateText(dateAt(b, AnalyzerPage::OffMadeYear));
    view.elementCount = QStringLiteral("Количество эл. индикации: ") + QString::number(count - 1) +
                        QLatin1Char('(') + QString::number(count) + QLatin1Char(')');
    view.elementThickness = QStringLiteral("Толщина одного эл.индикации: ") +
                            QString::number(value16(b, AnalyzerPage::OffElementThickness)) +
                            QStringLiteral(" мк");
    view.initDate = QStringLiteral("Дата иниц.: ") + dateText(dateAt(b, AnalyzerPage::OffInitDate));
    const int firstThickness = value16(b, AnalyzerPage::OffFirstElementThickness);
    const bool monolith = firstThickness != 0;
    view.design = monolith ? QStringLiteral("Монолитный") : QStringLiteral("Пластинчатый");
    view.firstThicknessVisible = monolith;
    if (monolith)
        view.firstThickness = QStringLiteral("Толщина первого эл. индикации: ") +
                              QString::number(firstThickness) + QStringLiteral(" мк");

    for (int k = 1; k <= ElementPanelCount; ++k) {
        ElementPanel& panel = view.elements[size_t(k - 1)];
        panel.text = QStringLiteral(" ");
        panel.visible = k <= count - 1;
    }
    const int n = (count == 0 || count > MaxElementCount) ? FallbackElementCount : count;
    for (int k = 1; k <= std::min(n - 1, ElementPanelCount); ++k) {
        ElementPanel& panel = view.elements[size_t(k - 1)];
        const RecordDate date = dateAt(b, 3 * k);
        const bool corroded = date.year != 0 || date.month != 0 || date.day != 0;
        panel.text = corroded ? QString::number(k) + QStringLiteral("  ") + dateText(date)
                              : QString::number(k) + QStringLiteral(" Целый");
        if (panel.visible) panel.colour = corroded ? ElementColour::Red : ElementColour::Green;
    }
}

std::optional<int> checkPageNumber(Exchange& ex, Operator& op, QString& field, bool checkUpper) {
    if (field.isEmpty()) field = QStringLiteral("0");
    bool ok = false;
    const int page = field.trimmed().toInt(&ok, 10);
    if (!ok) {
        field = QStringLiteral("0");
        showError(ex, op, ErrorCode::DigitError);
        return std::nullopt;
    }
    if (page < 0 || (checkUpper && page >= PageCount)) {
        field = QStringLiteral("0");
        showError(ex, op, ErrorCode::RangeError);
        return std::nullopt;
    }
    return page;
}

std::optional<int> fieldPage(const QString& field) {
    if (field.isEmpty()) return 0;
    bool ok = false;
    const int page = field.trimmed().toInt(&ok, 10);
    if (!ok || page < 0 || page >= PageCount) return std::nullopt;
    return page;
}

void followField(PageView& view, const QString& field) {
    const std::optional<int> page = fieldPage(field);
    if (view.shownPage >= 0 && page != view.shownPage) {
        const int empty = view.emptyPage;
        view = PageView{};
        view.emptyPage = empty;
    }
    if (view.emptyPage >= 0 && page != view.emptyPage) view.emptyPage = -1;
}

QString shownPageText(const PageView& view, const QString& field) {
    const std::optional<int> page = fieldPage(field);
    if (!page) return QStringLiteral("Страница не считана.");
    const QString number = QString::number(*page);
    if (*page == view.shownPage)
        return QStringLiteral("Показана запись страницы ") + number + QLatin1Char('.');
    if (*page == view.emptyPage)
        return QStringLiteral("Страница ") + number + QStringLiteral(": пустая запись.");
    return QStringLiteral("Страница ") + number + QStringLiteral(" не считана.");
}

void nextPage(Exchange& ex, Operator& op, QString& field) {
    std::optional<int> page = checkPageNumber(ex, op, field);
    if (!page) return;
    if (*page < PageCount - 1) ++*page;
    field = QString::number(*page);
}

void previousPage(Exchange& ex, Operator& op, QString& field) {
    std::optional<int> page = checkPageNumber(ex, op, field, false);
    if (!page) return;
    if (*page > 0) --*page;
    field = QString::number(*page);
}

DisplayResult display(Exchange& ex, Operator& op, QString& field, PageView& view) {
    if (ex.busy()) return DisplayResult::Failed;
    Exchange::BusyGuard busy(ex);
    ex.setProgressMode(0);
    return show(ex, op, field, view);
}

std::optional<int> searchById(Exchange& ex, Operator& op, QString& field, PageView& view) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    const std::optional<QString> answer =
        op.input(QStringLiteral("Поиск индикатора"),
                 QStringLiteral("Введите идентификационный номер индикатора: "), QString(), false);
    if (!answer || answer->isEmpty()) return std::nullopt;
    bool ok = false;
    const int32_t number = answer->trimmed().toInt(&ok, 10);
    if (!ok) {
        field = QStringLiteral("0");
        showError(ex, op, ErrorCode::DigitError);
        return std::nullopt;
    }

    ex.setProgressMode(0);
    PageIdReader pages(ex, PageNumbers::AskAnalyzer);
    const PageSearch search = findIndicatorPage(ex, op, uint32_t(number), pages);
    if (search.failed) {
        ex.setProgress(0, PageCount - 1);
        ex.driver().errors().showLastError(op);
        return std::nullopt;
    }
    const std::optional<int> found = search.page;
    if (!found) {
        op.message(QString(),
                   QStringLiteral("ДЗМ с указанным номером ") + QString::number(number) +
                       QStringLiteral(" в анализаторе не найден."),
                   msg::Information, msg::Ok);
        return std::nullopt;
    }
    field = QString::number(*found);
    if (show(ex, op, field, view) != DisplayResult::Shown) return std::nullopt;
    return found;
}

bool deletePage(Exchange& ex, Operator& op, QString& field, const PageView& view,
                NameIndicator name) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    // The page is checked before the question, so that the question can
    // name the page that will go.
    const std::optional<int> page = checkPageNumber(ex, op, field);
    if (!page) return false;
    QString which = QStringLiteral("Страница ") + QString::number(*page);
    if (*page == view.shownPage) {
        which += QStringLiteral(", индикатор №") + QString::number(view.shownId);
    } else if (name == NameIndicator::ReadFirst) {
        // The indicator that goes is named even when another page is
        // shown: the page is read for it.
        if (!ask(ex, op, Request::readPage(*page))) return false;
        const uint32_t id = AnalyzerPage::fromBytes(ex.reply()).id();
        which += id != 0 ? QStringLiteral(", индикатор №") + QString::number(id)
                         : QStringLiteral(", пустая запись");
    }
    const int answer =
        op.message(QString(),
                   QStringLiteral("Удаление записи об индикаторе в анализаторе! Вы уверены?$") +
                       which + QLatin1Char('.'),
                   msg::Warning, msg::Yes | msg::No | msg::FocusOnNo);
    if (answer != msg::ResYes) return false;
    if (!ask(ex, op, Request::clearPage(*page))) return false;
    // The indicator is still in a page the analyzer did not clear: marking
    // it free would leave the record out of every later download.
    if (!pageCleared(ex, op, *page)) return false;
    if (supportsNewCommands(ex, op)) {
        ask(ex, op, Request::beforeMarkFree());
        ask(ex, op, Request::markPage(*page, false));
    }
    return true;
}

} // namespace pageview
