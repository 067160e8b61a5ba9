// SPDX-License-Identifier: MIT
#include "analyzer/pagereads.h"

#include "analyzer/analyzerops.h"
#include "analyzer/memorymap.h"
#include "analyzer/pages.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/exchange.h"

#include <QScopeGuard>

#include <algorithm>

namespace {
using DeviceMemory::PageCount;
using DeviceMemory::PageSize;

// Returns a reference, so that the code here can set the error as well as read it.
int& lastError(Exchange& ex) {
    return ex.driver().errors().lastError;
}
} // namespace

// On success the reply holds the used pages packed one after another, and the caller has to copy
// them before its next request. The progress mode is left at 1, so putting it back is the caller's
// task.
bool readUsedPages(Exchange& ex, Operator& op) {
    if (!ex.send(Request::usedPageCount())) return false;
    // The count has its high byte first: 1 and 244 give 500.
    const int n = ex.reply()[2] * 256 + ex.reply()[3];
    op.status(QStringLiteral("Количество активных записей: ") + QString::number(n) +
              QStringLiteral(" [Байт: ") + QString::number(n * PageSize) + QStringLiteral("]"));
    ex.driver().pause(1000);
    // The analyzer has 500 pages; a larger count would ask for a reply
    // longer than the receive buffer.
    if (n > PageCount) {
        // Said in the status line, so that the generic data error that follows
        // has its reason beside it.
        op.status(QStringLiteral("Анализатор сообщил о %1 записях, а страниц в его "
                                 "памяти %2. Данные не считаны.")
                      .arg(n)
                      .arg(PageCount));
        lastError(ex) = ErrorCode::DataError;
        return false;
    }
    // Clears the count out of the buffer, so that with no used pages the caller does not find it
    // where page data is expected.
    ex.clearReply();
    if (n == 0) return true;
    ex.setProgress(0, n * PageSize);
    ex.setProgressMode(1);
    if (!ex.send(Request::usedPages(n))) return false;
    ex.setProgress(0, n * PageSize);
    return true;
}

bool readWholeImage(Exchange& ex) {
    ex.setProgress(0, DeviceMemory::ImageSize - 1);
    ex.setProgressMode(1);
    return ex.send(Request::wholeImage());
}

// An empty result means either that no page in the range has the number or that a request failed;
// the return value alone does not tell which. A range that is empty after the limits are applied
// sends no request. Free pages have the number 0, so an `id` of 0 finds the first of them.
std::optional<int> findPageById(Exchange& ex, uint32_t id, int first, int last,
                                const std::function<void(int)>& onPage) {
    first = std::max(first, 0);
    last = std::min(last, PageCount - 1);
    for (int p = first; p <= last; ++p) {
        if (onPage) onPage(p);
        if (!ex.send(Request::pageId(p))) return std::nullopt;
        if (ex.replyValue24() == id) return p;
    }
    return std::nullopt;
}

// Sets `id` only when the result is Read; with the two other results the caller's value is
// untouched.
PageIdReader::Result PageIdReader::readNow(int page, uint32_t& id) {
    if (!ex_.send(Request::pageId(page))) return Result::Failed;
    if (!ex_.commandKnown()) return Result::NotRecognised;
    id = ex_.replyValue24();
    return Result::Read;
}

// The source is settled on the first call and kept. Each step may change source_ for the next one,
// so it is tested anew each time: AskAnalyzer becomes UsedPages or PageByPage, and
// readUsedPageIds() can still turn UsedPages into PageByPage. After a failure the step is not
// marked as done, and the next call tries it again.
PageIdReader::Result PageIdReader::read(int page, uint32_t& id) {
    if (source_ == PageNumbers::AskAnalyzer && !chooseSource()) return Result::Failed;
    if (source_ == PageNumbers::UsedPages && !loaded_ && !readUsedPageIds()) return Result::Failed;
    if (source_ != PageNumbers::UsedPages) return readNow(page, id);
    // A page number outside 0 to 499 gives 0, the number of a free page, and still counts as read.
    id = page >= 0 && page < PageCount ? ids_[size_t(page)] : 0;
    return Result::Read;
}

bool PageIdReader::chooseSource() {
    // Has to come before the error check, because this call may send the probe whose failure is
    // tested there.
    const bool useNew = ex_.useNewProtocol();
    // A probe that failed ends the search as its first page number would.
    if (lastError(ex_) != 0) return false;
    source_ = useNew ? PageNumbers::UsedPages : PageNumbers::PageByPage;
    return true;
}

// Fetches the numbers of all pages with three requests at most, where asking page by page takes up
// to 500. True means that read() can go on, not that ids_ is filled: the fallback below returns
// true with loaded_ still false.
bool PageIdReader::readUsedPageIds() {
    // The bar counts pages here, not the bytes of the bulk replies.
    const int progressMode = ex_.progressMode();
    ex_.setProgressMode(0);
    // Runs on every way out, including the failed requests and the fallback.
    const auto restoreMode = qScopeGuard([&] { ex_.setProgressMode(progressMode); });

    if (!ex_.send(Request::usedPageCount())) return false;
    const int count = ex_.reply()[2] * 256 + ex_.reply()[3];
    // Without the count, or with more used pages than there are, the used
    // pages cannot be placed: the pages are asked one by one instead.
    if (!ex_.commandKnown() || count > PageCount) {
        source_ = PageNumbers::PageByPage;
        return true;
    }
    if (!ex_.send(Request::occupancyTable())) return false;
    const QByteArray flags(reinterpret_cast<const char*>(ex_.reply()), PageCount);
    QByteArray packed;
    // With a count of 0 there is nothing to request: `packed` stays empty, placePages() returns
    // zeros, and every page gets the number 0.
    if (count > 0) {
        if (!ex_.send(Request::usedPages(count))) return false;
        packed = QByteArray(reinterpret_cast<const char*>(ex_.reply()), count * PageSize);
    }
    const QByteArray placed = memorymap::placePages(flags, packed, count);
    ids_.resize(size_t(PageCount));
    for (int p = 0; p < PageCount; ++p)
        ids_[size_t(p)] = AnalyzerPage::fromBytes(placed, p * PageSize).id();
    // Set last, so that a request that failed on the way leaves the numbers to be fetched again.
    loaded_ = true;
    return true;
}

// Goes through the pages from 0 and stops at the first match. When no page matches, `failed` is
// not set and `page` keeps its initial value. The reader belongs to the caller: once it has loaded
// the used pages, another search with the same reader compares stored numbers and sends no
// requests for them.
PageSearch findIndicatorPage(Exchange& ex, Operator& op, uint32_t id, PageIdReader& pages) {
    constexpr int SearchStartPauseMs = 1000;
    const int lastPage = PageCount - 1;
    PageSearch search;
    ex.setProgress(0, lastPage);
    op.status(QStringLiteral("Поиск индикатора в анализаторе ..."));
    ex.driver().pause(SearchStartPauseMs);
    for (int page = 0; page <= lastPage; ++page) {
        uint32_t read = 0;
        // The first call may take much longer than the others, as it can include the choice of
        // source and the bulk read.
        const PageIdReader::Result result = pages.read(page, read);
        if (result == PageIdReader::Result::Failed) {
            search.failed = true;
            return search;
        }
        if (result == PageIdReader::Result::NotRecognised) {
            analyzerops::commandKnown(ex, op); // says so
            search.failed = true;
            search.notRecognised = true;
            return search;
        }
        ex.setProgress(page, lastPage);
        op.status(QStringLiteral("Проверена запись: ") + QString::number(page));
        if (read == id) {
            search.page = page;
            break;
        }
    }
    ex.setProgress(0, lastPage);
    return search;
}
