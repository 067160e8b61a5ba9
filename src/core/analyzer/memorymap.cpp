// SPDX-License-Identifier: MIT
#include "analyzer/memorymap.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "operator.h"
#include "protocol/commands.h"
#include "protocol/exchange.h"

namespace memorymap {

using DeviceMemory::PageCount;
using DeviceMemory::PageSize;

// The list has all its pages from the start, so page() can index it before the first setPages().
MemoryMap::MemoryMap() : pages_(PageCount) {}

// Replaces the pages and the list together, so that listPages_ again names exactly the pages with
// a non-zero number. Pages are visited from 0 up, which gives the list its order.
void MemoryMap::setPages(const QByteArray& pages) {
    listPages_.clear();
    for (int s = 0; s < PageCount; ++s) {
        pages_[s] = AnalyzerPage::fromBytes(pages, s * PageSize);
        if (pages_[s].id() != 0) listPages_ << s;
    }
}

const AnalyzerPage& MemoryMap::page(int s) const {
    // Static, because the method returns a reference and a local object would be gone by then.
    static const AnalyzerPage freePage;
    return s >= 0 && s < PageCount ? pages_[s] : freePage;
}

PageState MemoryMap::state(int s) const {
    const AnalyzerPage& p = page(s);
    // The number is tested first: a page without one is free whatever its other bytes hold.
    if (p.id() == 0) return PageState::Free;
    return p.firstCorrosionYear() != 0 ? PageState::Corroded : PageState::Intact;
}

// Entry i belongs to the page at entry i of listPages(), so a row chosen in the list leads to its
// page.
QList<uint32_t> MemoryMap::listIds() const {
    QList<uint32_t> ids;
    ids.reserve(listPages_.size());
    for (int s : listPages_)
        ids << id(s);
    return ids;
}

// With flags 1, 0, 1 and a count of 2, packed bytes 0 to 63 go to page 0 and bytes 64 to 127 to
// page 2; page 1 stays zero.
QByteArray placePages(const QByteArray& flags, const QByteArray& packed, int count) {
    QByteArray image(RecordAreaSize, '\0');
    int placed = 0;
    for (int s = 0; s < PageCount && placed < count; ++s) {
        if (s >= flags.size() || flags[s] == 0) continue;
        const QByteArray page = packed.mid(placed * PageSize, PageSize);
        // Replaces as many bytes as the piece holds. If `packed` ends early the piece is shorter
        // or empty, and the image still keeps its 32000 bytes.
        image.replace(s * PageSize, page.size(), page);
        ++placed;
    }
    return image;
}

namespace {

// Shows why the load stopped: the code the failed request left.
void showFailure(Exchange& ex, Operator& op) {
    ex.driver().errors().showLastError(op);
}

std::optional<QByteArray> readPlacedPages(Exchange& ex, Operator& op) {
    if (!ex.send(Request::usedPageCount())) return std::nullopt;
    const int count = ex.reply()[2] * 256 + ex.reply()[3];
    if (!ex.send(Request::occupancyTable())) return std::nullopt;
    // Copied before readUsedPages, which clears the reply and fills it with the pages.
    const QByteArray flags(reinterpret_cast<const char*>(ex.reply()), PageCount);
    if (!readUsedPages(ex, op)) return std::nullopt;
    const QByteArray packed(reinterpret_cast<const char*>(ex.reply()),
                            qMin(count, PageCount) * PageSize);
    return placePages(flags, packed, count);
}

std::optional<QByteArray> readImagePages(Exchange& ex) {
    if (!readWholeImage(ex)) return std::nullopt;
    // Only the first 32000 bytes are taken; the service area behind them has no place in the map.
    return QByteArray(reinterpret_cast<const char*>(ex.reply()), RecordAreaSize);
}

} // namespace

std::optional<QByteArray> loadPages(Exchange& ex, Operator& op) {
    if (ex.busy()) return std::nullopt;
    Exchange::BusyGuard busy(ex);
    analyzerops::ProgressModeReset modeReset(ex);
    ex.setProgressMode(1);
    const bool useNew = ex.useNewProtocol();
    std::optional<QByteArray> pages;
    // Looked at after useNewProtocol(), since finding out the command set can itself fail. In that
    // case `pages` stays empty and the error is shown below.
    if (analyzerops::lastError(ex) == 0)
        pages = useNew ? readPlacedPages(ex, op) : readImagePages(ex);
    ex.setProgress(0, ex.progressMaximum());
    if (!pages) showFailure(ex, op);
    return pages;
}

} // namespace memorymap
