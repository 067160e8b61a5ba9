// SPDX-License-Identifier: MIT
#include "analyzer/download.h"

#include "analyzer/analyzerops.h"
#include "analyzer/pagereads.h"
#include "analyzer/pages.h"
#include "analyzer/writeback.h"
#include "database/indicatordb.h"
#include "operator.h"
#include "protocol/exchange.h"
#include "state/appstate.h"

#include <algorithm>
#include <cstring>

using namespace analyzerops;

namespace {

constexpr int AnalysisPauseMs = 1000;
// Dates[0] (initialisation) and the through-corrosion dates of elements 1..15.
constexpr int MergedDates = 16;

// The part of a record the analyzer does not hold: the note (length byte and
// text) and the wall thickness, bytes 64..175.
constexpr int KeptFrom = IndicatorRecord::OffNote;
constexpr int KeptTo = IndicatorRecord::OffWallThickness + 8;

void keepUserFields(const IndicatorRecord& from, IndicatorRecord& to) {
    std::memcpy(to.bytes().data() + KeptFrom, from.bytes().data() + KeptFrom, KeptTo - KeptFrom);
}

QString errorStatus(int code) {
    return QStringLiteral("Ошибка  [") + QString::number(code) + QStringLiteral("]");
}

// The user stopped the download: said in the status line, no code left.
DownloadReport stopCancelled(Exchange& ex, Operator& op, DownloadReport report) {
    lastError(ex) = 0;
    ex.setProgress(0, ex.progressMaximum());
    op.status(operationCancelledText());
    report.cancelled = true;
    return report;
}

} // namespace

bool deviceNotOlder(const IndicatorRecord& analyzerRecord, const IndicatorRecord& dbRecord) {
    for (int k = 0; k < MergedDates; ++k)
        if (analyzerRecord.dates(k).year == 0 && dbRecord.dates(k).year != 0) return false;
    return true;
}

void fillDownloadBuffer(std::vector<IndicatorRecord>& downloadBuffer, const uint8_t* pages,
                        uint32_t sourceSerial) {
    downloadBuffer.assign(DownloadSlots, IndicatorRecord());
    for (int p = 0; p < DownloadSlots; ++p) {
        IndicatorRecord& r = downloadBuffer[size_t(p)];
        pageToRecord(AnalyzerPage::fromBytes(pages + p * DeviceMemory::PageSize), r);
        r.setSourceSerialNo(int32_t(sourceSerial));
    }
}

MergeResult mergeDownload(IndicatorDb& db, std::vector<IndicatorRecord>& downloadBuffer,
                          const OutdatedHandler& outdated) {
    MergeResult result;
    // The slots' numbers in one small array, so the 500 x 5000 comparisons
    // run over 20 KB instead of the whole database. Slots only fill during a
    // merge (the handler must not change the database), so the first free
    // slot is never below the last one taken.
    std::vector<uint32_t> ids(IndicatorDb::SlotCount);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        ids[size_t(s - 1)] = db.slot(s).id();
    size_t freeFrom = 0;

    for (size_t p = 0; p < downloadBuffer.size(); ++p) {
        IndicatorRecord& page = downloadBuffer[p];
        const uint32_t id = page.id();
        if (id == 0) continue;

        bool known = false;
        for (size_t e = 0; e < ids.size(); ++e) {
            if (ids[e] != id) continue;
            known = true;
            const int slotNo = int(e) + 1;
            IndicatorRecord& slot = db.slot(slotNo);
            keepUserFields(slot, page);
            if (deviceNotOlder(page, slot)) {
                slot = page;
                ++result.replaced;
            } else {
                ++result.outdated;
                if (outdated) outdated(slotNo);
            }
        }
        if (known) continue;

        while (freeFrom < ids.size() && ids[freeFrom] != 0)
            ++freeFrom;
        if (freeFrom == ids.size()) {
            result.databaseFull = true;
            result.notMerged =
                int(std::count_if(downloadBuffer.begin() + long(p), downloadBuffer.end(),
                                  [](const IndicatorRecord& r) { return !r.isFree(); }));
            break;
        }
        db.slot(int(freeFrom) + 1) = page;
        ids[freeFrom] = id;
        ++result.added;
    }
    return result;
}

DownloadReport downloadAndMerge(AppState& state, Exchange& ex, Operator& op) {
    DownloadReport report;
    // Commands that talk to the analyzer stay off for the whole download,
    // pauses and questions included.
    Exchange::BusyGuard busy(ex);
    ProgressModeReset progressMode(ex);

    if (!ex.send(Request::serialNumber())) {
        if (ex.cancelled()) return stopCancelled(ex, op, report);
        op.status(errorStatus(lastError(ex)));
        return report;
    }
    report.sourceSerial = ex.replyValue24();
    op.status(QStringLiteral("Загрузка данных из анализатора № ") +
              QString::number(report.sourceSerial));

    const bool useNew = useNewProtocol(ex, op);
    const bool read = useNew ? readUsedPages(ex, op) : readWholeImage(ex);
    if (ex.cancelled()) return stopCancelled(ex, op, report);
    if (!read) {
        op.status(errorStatus(lastError(ex)));
        return report;
    }

    ex.setProgress(0, ex.progressMaximum());
    op.status(QStringLiteral("Анализ данных"));
    pause(ex, AnalysisPauseMs);
    if (ex.cancelled()) return stopCancelled(ex, op, report);

    std::vector<IndicatorRecord> downloadBuffer;
    fillDownloadBuffer(downloadBuffer, ex.reply(), report.sourceSerial);
    report.pagesRead = int(std::count_if(downloadBuffer.begin(), downloadBuffer.end(),
                                         [](const IndicatorRecord& r) { return !r.isFree(); }));
    ex.setProgress(0, ex.progressMaximum());

    // Merged into a copy that replaces the database only when the download
    // was not cancelled meanwhile (the write-back of an outdated page talks
    // to the analyzer, and may be stopped there).
    IndicatorDb merged = state.db;
    report.merge = mergeDownload(merged, downloadBuffer, [&](int slot) {
        if (ex.cancelled()) return;
        const uint32_t id = merged.slot(slot).id();
        const int answer =
            op.message(QString(),
                       QStringLiteral("В анализаторе по индикатору ") + QString::number(id) +
                           QStringLiteral(" содержатся устаревшие данные по сравнению с базой.$") +
                           QStringLiteral("Обновить данные в анализаторе?"),
                       msg::Warning, msg::Yes | msg::No);
        if (answer != msg::ResYes) return;
        if (!updateDevicePage(merged, slot, ex, op,
                              useNew ? PageNumbers::UsedPages : PageNumbers::PageByPage)) {
            lastError(ex) = 0;
            if (ex.cancelled()) return;
            op.message(
                QString(),
                QStringLiteral("Ошибка записи. Данные в базе и анализаторе $остаются прежними."),
                msg::Error, msg::Ok);
        }
    });
    if (ex.cancelled()) return stopCancelled(ex, op, report);
    // An edit made before may not be undone over what the download wrote;
    // one that found nothing new leaves the records, and their history, alone.
    const bool changed = !merged.sameRecords(state.db);
    // Copied over rather than moved: the slots stay where they were in memory.
    state.db = merged;
    if (changed) state.recordsReplaced(false);
    if (report.merge.databaseFull) {
        op.message(QString(), QStringLiteral("База данных переполнена!"), msg::Warning, msg::Ok);
        return report;
    }

    state.fillTable();
    ex.setProgressMode(0);
    state.selectFirstRow();
    // Last, so that selecting the first row does not hide it.
    op.status(QStringLiteral("Загрузка данных завершена."));
    report.completed = true;
    return report;
}

void menuDownload(AppState& state, Exchange& ex, Operator& op) {
    if (ex.busy()) return;
    // A cancelled download leaves the database and its flags as they were.
    if (downloadAndMerge(state, ex, op).cancelled) return;
    ErrorState& errors = ex.driver().errors();
    if (errors.lastError != 0) {
        // A failed download has not touched the database: whether it holds
        // unsaved data from an earlier download stays as it was.
        errors.showLastError(op);
        return;
    }
    state.db.dbModified = true;
}
