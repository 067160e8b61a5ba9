// SPDX-License-Identifier: MIT
#pragma once
// Reading the analyzer's pages over the exchange: the used pages packed one
// after another (new command set), the whole memory image (old command set),
// and the search of a page by its indicator's identification number.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class Exchange;
class Operator;

// The used-page count (said in the status line), then the used pages: the
// reply holds the used pages one after another, the rest of it zero. False on an exchange error, or
// when the analyzer reports more used pages than it has (lastError 254, nothing read).
bool readUsedPages(Exchange& ex, Operator& op);
// The whole 32768-byte image into the reply.
bool readWholeImage(Exchange& ex);
// The identification number of pages first..last (kept within 0..499) until one carries
// `id`; none when no page does or on an exchange error (lastError says
// which). `onPage` hears each page number before it is asked.
// Where a search of the pages ended: the page found, none, or a request
// that failed: an exchange error (its code left in lastError), or an
// analyzer that does not know command 29 (notRecognised, already said).
struct PageSearch {
    bool failed = false;
    bool notRecognised = false;
    std::optional<int> page;
};

// Where the searches take the identification number of a page from.
enum class PageNumbers {
    PageByPage,  // command 29 for each page, as far as the search goes
    UsedPages,   // the analyzer has the new command set: every page at once
    AskAnalyzer, // the used pages unless the old protocol was chosen or the
                 // analyzer does not know the version command (60), asked at
                 // the first page
};

// The identification numbers of the pages, as a search asks for them one
// page after another. Page by page each number is a request of command 29;
// from the used pages the first number asked reads them all: the count
// (64), the occupancy flags (68) and the used pages one after another (67),
// placed at their pages by the flags as the memory map places them. Pages
// without a flag (and those past the count) read as free. An analyzer that
// does not know the count, or counts more pages than it has, is asked page
// by page after all. The exchange's progress mode is left alone by the
// bulk read: the search moves the bar by pages, as it does page by page.
class PageIdReader {
public:
    enum class Result { Read, Failed, NotRecognised };

    PageIdReader(Exchange& ex, PageNumbers source) : ex_(ex), source_(source) {}

    // The number of `page` into `id`. Failed: an exchange error (its code
    // in lastError); NotRecognised: the analyzer does not know command 29
    // (nothing said).
    Result read(int page, uint32_t& id);
    // The number of `page` as the page holds it now: command 29 whatever
    // the source.
    Result readNow(int page, uint32_t& id);
    // Whether the numbers come from the used pages (once known).
    bool fromUsedPages() const { return source_ == PageNumbers::UsedPages; }
    // From now on page by page: the used pages were found not to agree with
    // a page.
    void readPageByPage() { source_ = PageNumbers::PageByPage; }

private:
    bool chooseSource();
    bool readUsedPageIds();

    Exchange& ex_;
    PageNumbers source_;
    bool loaded_ = false;
    std::vector<uint32_t> ids_;
};

// The search for the page that holds indicator `id`, as the write-back and
// the read/delete window run it: "Поиск индикатора в анализаторе ...", a
// pause of a second, then page by page with "Проверена запись: N" and the
// progress bar (the same texts and steps whether the numbers are read page
// by page or came with the used pages); the bar back at 0 when it ends
// without a failure. The first reply of "not recognised" ends it with
// "Команда анализатором не опознана!": no later page would be answered
// either.
PageSearch findIndicatorPage(Exchange& ex, Operator& op, uint32_t id, PageIdReader& pages);

std::optional<int> findPageById(Exchange& ex, uint32_t id, int first, int last,
                                const std::function<void(int)>& onPage = {});
