// SPDX-License-Identifier: MIT
#pragma once
// The memory map: which of the analyzer's 500 pages hold an indicator, which
// of those have a corroded element, and the list of the stored indicators'
// numbers. The load reads the used pages (new command set) or the whole
// image (old command set); the map keeps the pages of its last load.

#include "analyzer/pages.h"

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <optional>

class Exchange;
class Operator;

namespace memorymap {

constexpr int Columns = 25;
constexpr int Rows = 20;
constexpr int RecordAreaSize = DeviceMemory::PagesEnd; // 500 pages of 64 bytes

enum class PageState {
    Free,     // identification number 0
    Intact,   // an indicator, element 1 not corroded
    Corroded, // an indicator whose element 1 has corroded
};

class MemoryMap {
public:
    MemoryMap();
    // Takes the 500 pages (32000 bytes; missing bytes read as 0) and lists
    // the stored indicators in page order.
    void setPages(const QByteArray& pages);
    // The list empties while a load runs; the pages stay until it succeeds.
    void clearList() { listPages_.clear(); }

    const AnalyzerPage& page(int s) const; // a free page outside 0..499
    uint32_t id(int s) const { return page(s).id(); }
    PageState state(int s) const;
    // The page of each line of the list, in list order.
    const QList<int>& listPages() const { return listPages_; }
    QList<uint32_t> listIds() const;

private:
    QList<AnalyzerPage> pages_;
    QList<int> listPages_;
};

// The 500-page image from the occupancy flags (one byte a page, non-zero:
// used) and the used pages packed in page order: page by page from 0, each
// flagged page takes the next packed page, until `count` pages are placed
// or the pages run out. Unflagged pages are zero.
QByteArray placePages(const QByteArray& flags, const QByteArray& packed, int count);

// Reads the pages for the map: with the new command set the count (64),
// the occupancy flags (68) and the used pages (64, 67), placed by the
// flags; with the old one (or when the user chose the old protocol) the
// whole image (5). The progress bar follows the bytes. Any failure is shown
// and nothing is returned. Refused (nullopt) while another operation runs.
std::optional<QByteArray> loadPages(Exchange& ex, Operator& op);

} // namespace memorymap
