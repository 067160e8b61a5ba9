#include "analyzer/pagereads.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pages.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/exchange.h"

#include <algorithm>

namespace {
using DeviceMemory::PageCount;
using DeviceMemory::PageSize;

int& lastError(Exchange& ex) {
    return ex.driver().errors().lastError;
}
} // namespace

bool readUsedPages(Exchange& ex, Operator& op) {
    if (!ex.send(Request::usedPageCount())) return false;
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

PageSearch findIndicatorPage(Exchange& ex, Operator& op, uint32_t id) {
    constexpr int SearchStartPauseMs = 1000;
    const int lastPage = PageCount - 1;
    PageSearch search;
    ex.setProgress(0, lastPage);
    op.status(QStringLiteral("Поиск индикатора в анализаторе ..."));
    ex.driver().pause(SearchStartPauseMs);
    for (int page = 0; page <= lastPage; ++page) {
        if (!ex.send(Request::pageId(page))) {
            search.failed = true;
            return search;
        }
        if (!analyzerops::commandKnown(ex, op)) {
            search.failed = true;
            search.notRecognised = true;
            return search;
        }
        ex.setProgress(page, lastPage);
        op.status(QStringLiteral("Проверена запись: ") + QString::number(page));
        if (ex.replyValue24() == id) {
            search.page = page;
            break;
        }
    }
    ex.setProgress(0, lastPage);
    return search;
}
