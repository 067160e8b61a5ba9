// SPDX-License-Identifier: MIT
#include "analyzer/writeback.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "analyzer/pages.h"
#include "database/indicatordb.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/exchange.h"
#include "state/appstate.h"

#include <optional>

using namespace analyzerops;

namespace {

constexpr int StagePauseMs = 1000;
constexpr int UpdateSearchPauseMs = 2000;
constexpr int LastPage = DeviceMemory::PageCount - 1;

PageSearch pageSearchFailure(PageIdReader::Result result) {
    PageSearch search;
    search.failed = true;
    search.notRecognised = result == PageIdReader::Result::NotRecognised;
    return search;
}

// The first page without an indicator. A page the used pages call free is
// read once more with command 29 before it is taken: it is about to be
// written, and an indicator whose page was never marked used must not be
// overwritten; if it holds one, the rest is searched page by page.
PageSearch findFreePage(Exchange& ex, Operator& op, PageIdReader& pages) {
    PageSearch search;
    op.status(QStringLiteral("Поиск свободного места в анализаторе ..."));
    pause(ex, StagePauseMs);
    for (int page = 0; page <= LastPage && !search.page; ++page) {
        uint32_t id = 0;
        PageIdReader::Result result = pages.read(page, id);
        if (result == PageIdReader::Result::Read && id == 0 && pages.fromUsedPages()) {
            result = pages.readNow(page, id);
            if (id != 0) pages.readPageByPage();
        }
        if (result != PageIdReader::Result::Read) {
            if (result == PageIdReader::Result::NotRecognised) commandKnown(ex, op); // says so
            return pageSearchFailure(result);
        }
        if (id == 0) search.page = page;
    }
    return search;
}

WriteBackResult searchFailure(const PageSearch& search) {
    return search.notRecognised ? WriteBackResult::NotRecognised : WriteBackResult::Failed;
}

// The page's 64 bytes into the analyzer's page buffer one by one, then the
// buffer stored as page `page`.
WriteBackResult storePage(Exchange& ex, Operator& op, const AnalyzerPage& bytes, int page) {
    op.status(QStringLiteral("Запись данных в анализатор ..."));
    pause(ex, StagePauseMs);
    ex.setProgress(0, AnalyzerPage::Size - 1);
    for (int i = 0; i < AnalyzerPage::Size; ++i) {
        if (!ex.send(Request::pageBufferByte(i, bytes.bytes()[size_t(i)])))
            return WriteBackResult::Failed;
        // An analyzer that does not know the command has stored nothing.
        if (!commandKnown(ex, op)) return WriteBackResult::NotRecognised;
        ex.setProgress(i, AnalyzerPage::Size - 1);
    }
    ex.setProgress(0, AnalyzerPage::Size - 1);
    if (!ex.send(Request::storePageBuffer(page))) return WriteBackResult::Failed;
    if (!commandKnown(ex, op)) return WriteBackResult::NotRecognised;
    return WriteBackResult::Written;
}

} // namespace

WriteBackResult writeRecordToDevice(const IndicatorDb& db, int slot, Exchange& ex, Operator& op) {
    if (!IndicatorDb::validSlot(slot) || db.slot(slot).isFree()) return WriteBackResult::NoRecord;
    const IndicatorRecord& record = db.slot(slot);
    Exchange::BusyGuard busy(ex);
    ProgressModeReset progressMode(ex);
    // The bar shows page numbers and byte offsets here, not bytes received.
    ex.setProgressMode(0);

    const bool newCommands = supportsNewCommands(ex, op);
    // One read of the used pages serves both searches: nothing is written
    // in between.
    PageIdReader pages(ex, newCommands && !ex.oldProtocol() ? PageNumbers::UsedPages
                                                            : PageNumbers::PageByPage);

    PageSearch search = findIndicatorPage(ex, op, record.id(), pages);
    if (search.failed) return searchFailure(search);
    const bool update = search.page.has_value();
    if (update) {
        op.status(QStringLiteral(" "));
        op.message(QString(),
                   QStringLiteral("Данные ДЗМ с указанным номером уже имеются в анализаторе."),
                   msg::Information, msg::Ok);
        if (op.message(QString(), QStringLiteral("Вы хотите обновить данные?"), msg::Confirmation,
                       msg::OkNoCancel | msg::FocusOnNo) != msg::ResOk)
            return WriteBackResult::Declined;
    } else {
        search = findFreePage(ex, op, pages);
        if (search.failed) return searchFailure(search);
        if (!search.page) {
            op.status(QStringLiteral(" "));
            op.message(QString(), QStringLiteral("Свободного места в анализаторе нет!"),
                       msg::Warning, msg::Ok);
            return WriteBackResult::NoFreePage;
        }
        pause(ex, StagePauseMs);
    }
    const int page = *search.page;
    op.status((update ? QStringLiteral("Обновление страницы № ")
                      : QStringLiteral("Найдена свободная страница № ")) +
              QString::number(page));
    pause(ex, StagePauseMs);

    const WriteBackResult stored = storePage(ex, op, recordToPage(record), page);
    if (stored != WriteBackResult::Written) return stored;

    if (newCommands && !update) {
        // The page now holds an indicator: mark it used in the occupancy table.
        if (!ex.send(Request::beforeMarkUsed())) return WriteBackResult::Failed;
        if (!ex.send(Request::markPage(page, true))) return WriteBackResult::Failed;
    }
    op.status(QStringLiteral("Завершено"));
    return WriteBackResult::Written;
}

bool updateDevicePage(const IndicatorDb& db, int slot, Exchange& ex, Operator& op,
                      PageNumbers numbers) {
    if (!IndicatorDb::validSlot(slot)) {
        lastError(ex) = ErrorCode::Unknown;
        return false;
    }
    const IndicatorRecord& record = db.slot(slot);
    Exchange::BusyGuard busy(ex);
    const QString id = QString::number(record.id());

    op.status(QStringLiteral("Поиск индикатора в анализаторе ...") + id);
    pause(ex, UpdateSearchPauseMs);
    std::optional<int> found;
    PageIdReader pages(ex, numbers);
    for (int page = 0; page <= LastPage; ++page) {
        uint32_t read = 0;
        const PageIdReader::Result result = pages.read(page, read);
        if (result == PageIdReader::Result::Failed) return false;
        // An analyzer that does not know the command answers no page.
        if (result == PageIdReader::Result::NotRecognised) {
            lastError(ex) = ErrorCode::Unknown;
            return false;
        }
        op.status(id + QStringLiteral("   ") + QString::number(read) + QStringLiteral("    ") +
                  QString::number(page));
        if (read == record.id()) {
            found = page;
            break;
        }
    }
    op.status(QStringLiteral("Запись данных в анализатор ..."));
    if (!found) {
        lastError(ex) = ErrorCode::Unknown;
        return false;
    }

    int address = DeviceMemory::pageAddress(*found);
    for (int k = 0; k < AnalyzerPage::DateCount - 1; ++k) {
        const RecordDate d = record.dates(k);
        for (const uint8_t b : {d.year, d.month, d.day}) {
            if (!ex.send(Request::writeByte(address, b))) return false;
            // Not a write the analyzer knows: the page is as it was.
            if (!ex.commandKnown()) {
                lastError(ex) = ErrorCode::Unknown;
                return false;
            }
            ++address;
        }
    }
    return true;
}

bool pageCleared(Exchange& ex, Operator& op, int page) {
    // Reply bytes 2 and 3 both 255: the page could not be cleared.
    if (ex.reply()[2] == 255 && ex.reply()[3] == 255) {
        const QString which = page == 0 ? QStringLiteral("Нулевая страница")
                                        : QStringLiteral("Страница ") + QString::number(page);
        op.message(QString(), which + QStringLiteral(" не очищена. Ошибка!"), msg::Error, msg::Ok);
        return false;
    }
    return commandKnown(ex, op);
}

ClearResult clearDeviceMemory(Exchange& ex, Operator& op) {
    Exchange::BusyGuard busy(ex);
    ProgressModeReset progressMode(ex);
    ErrorState& errors = ex.driver().errors();

    if (op.message(QString(), QStringLiteral("Очистка памяти анализатора! Вы уверены?"),
                   msg::Confirmation, msg::OkNoCancel | msg::FocusOnNo) != msg::ResOk) {
        ex.setProgress(0, ex.progressMaximum());
        return ClearResult::Declined;
    }
    if (op.message(QString(),
                   QStringLiteral("Память анализатора будет очищена! Вы абсолютно уверены ?!"),
                   msg::Confirmation, msg::OkNoCancel | msg::FocusOnNo) != msg::ResOk)
        return ClearResult::Declined;

    op.status(QStringLiteral("Очистка памяти."));
    if (!ex.send(Request::clearPage(0))) {
        errors.showLastError(op);
        // A cancel has said so itself and is no error.
        if (!ex.cancelled()) op.status(QStringLiteral("Ошибка!"));
        return ClearResult::Failed;
    }
    if (!pageCleared(ex, op, 0)) return ClearResult::Failed;

    op.status(QStringLiteral("Нулевая страница очищена."));
    ex.setProgress(0, LastPage);
    ex.setProgressMode(3);
    for (int page = 1; page <= LastPage; ++page) {
        if (!ex.send(Request::clearPage(page))) {
            errors.showLastError(op);
            if (!ex.cancelled()) op.status(QStringLiteral(" "));
            return ClearResult::Failed;
        }
        if (!pageCleared(ex, op, page)) return ClearResult::Failed;
        op.status(QString::number(page) + QStringLiteral(" страница очищена."));
        // The reply loop nudges the bar too; it shows the pages cleared.
        ex.setProgress(page, LastPage);
    }

    op.status(QStringLiteral("Очистка памяти завершена."));
    ClearResult result = ClearResult::Cleared;
    if (supportsNewCommands(ex, op) && !ex.send(Request::pagesCleared())) {
        errors.showLastError(op);
        result = ClearResult::Failed;
    }
    ex.setProgress(0, LastPage);
    return result;
}

void menuWriteRecord(AppState& state, Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    writeRecordToDevice(state.db, state.table.currentRecord, ex, op);
    ex.driver().errors().showLastError(op);
}

void menuClearDeviceMemory(Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    clearDeviceMemory(ex, op);
    // Every error was shown on the way; nothing may stay pending and block
    // the next command.
    ex.driver().errors().showLastError(op);
}
