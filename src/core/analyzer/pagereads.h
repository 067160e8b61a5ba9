#pragma once
// Reading the analyzer's pages over the exchange: the used pages packed one
// after another (new command set), the whole memory image (old command set),
// and the search of a page by its indicator's identification number.

#include <cstdint>
#include <functional>
#include <optional>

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

// The search for the page that holds indicator `id`, as the write-back and
// the read/delete window run it: "Поиск индикатора в анализаторе ...", a
// pause of a second, then page by page with "Проверена запись: N" and the
// progress bar; the bar back at 0 when it ends without a failure. The first
// reply of "not recognised" ends it with "Команда анализатором не опознана!":
// no later page would be answered either.
PageSearch findIndicatorPage(Exchange& ex, Operator& op, uint32_t id);

std::optional<int> findPageById(Exchange& ex, uint32_t id, int first, int last,
                                const std::function<void(int)>& onPage = {});
