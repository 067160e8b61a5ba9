// SPDX-License-Identifier: MIT
#pragma once
// Reading the analyzer into the database: the serial number, one bulk read of
// the pages (used pages with the new command set, the whole image with the
// old one), and the merge of the pages into the 5000 slots. An indicator
// already in the database takes the analyzer's data unless the database knows
// a date the analyzer has lost; then the user may write the database's dates
// back into the analyzer instead. New indicators take the first free slot.
//
// Everything here talks to the user through an Operator, so the main window
// and a program without a window run the same download.

#include "database/indicatorrecord.h"

#include <cstdint>
#include <functional>
#include <vector>

struct AppState;
class Exchange;
class IndicatorDb;
class Operator;

// Page slots of one download (slot p <-> receive buffer bytes (p - 1) x 64 ..).
constexpr int DownloadSlots = 500;

// The merge test: true unless, for some k in 0..15, the analyzer's Dates[k]
// is empty while the database's is not (the database knows the
// initialisation date or a through-corrosion date the analyzer has lost).
bool deviceNotOlder(const IndicatorRecord& analyzerRecord, const IndicatorRecord& dbRecord);

// downloadBuffer: the records of the 500 page slots of `pages` (at least
// 500 x 64 bytes), cleared first, each carrying `sourceSerial`.
void fillDownloadBuffer(std::vector<IndicatorRecord>& downloadBuffer, const uint8_t* pages,
                        uint32_t sourceSerial);

struct MergeResult {
    bool databaseFull = false; // stopped: a new indicator found no free slot
    int replaced = 0;          // slots that took the analyzer's record
    int added = 0;             // new indicators put into free slots
    int outdated = 0;          // slots kept because the analyzer's data were older
    int notMerged = 0;         // pages dropped when the database was full
};

// Called for a slot whose record knows a date the analyzer lacks; the slot
// keeps its contents whatever the handler does.
using OutdatedHandler = std::function<void(int slot)>;

// Merges downloadBuffer into the database (records with Id 0 are skipped). Every
// slot holding a page's Id is replaced by the page (keeping the slot's
// wallThickness and Note) unless DeviceNotOlder says otherwise; a page whose
// Id is in no slot goes into the first free slot. Stops at the first new
// indicator that finds the database full.
MergeResult mergeDownload(IndicatorDb& db, std::vector<IndicatorRecord>& downloadBuffer,
                          const OutdatedHandler& outdated);

struct DownloadReport {
    bool completed = false; // merged to the end ("Загрузка данных завершена.")
    bool cancelled = false; // stopped by Exchange::cancel(): the database is untouched
    uint32_t sourceSerial = 0;
    int pagesRead = 0; // page slots holding an indicator
    MergeResult merge;
};

// The whole download into state.db. Failures set the exchange's lastError
// and leave the database as it was; so does a cancel (Exchange::cancel), at
// any point up to the end of the merge, which leaves no code and says
// "Операция прервана." in the status line; status texts and questions go to `op`
// (normally the exchange's own operator). The progress bar follows the bytes
// received during the bulk read.
DownloadReport downloadAndMerge(AppState& state, Exchange& ex, Operator& op);

// "Считать данные из анализатора" (main menu and load menu): the download,
// then a pending code is shown; without one dbModified is set. Refused while
// another analyzer operation runs.
void menuDownload(AppState& state, Exchange& ex, Operator& op);
