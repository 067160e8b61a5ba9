// SPDX-License-Identifier: MIT
#pragma once
// The way back from the database into the analyzer: one record into the page
// that holds its indicator or into a free page, the dates of one record into
// its page (during a download), and clearing the analyzer's whole memory.
// None of them changes the database. Long searches and writes show their
// progress in the status line and the progress bar; the pauses between the
// stages are part of the protocol and go through the exchange's clock.

#include "analyzer/pagereads.h"

#include <cstdint>

struct AppState;
class Exchange;
class IndicatorDb;
class Operator;

enum class WriteBackResult {
    Written,       // "Завершено"
    Declined,      // the indicator is there and the user did not confirm the update
    NoFreePage,    // "Свободного места в анализаторе нет!"
    NotRecognised, // the analyzer answered a page command as unknown (shown)
    Failed,        // an exchange error; lastError holds it
    NoRecord,      // the slot holds no indicator: nothing sent
};

// Writes IndicatorDb[slot] into the analyzer: the page that holds its Id
// (after two questions) or the first free page (marked used afterwards when
// the analyzer has the new command set). An exchange error stops it where it
// is and stays in lastError for the caller to show.
WriteBackResult writeRecordToDevice(const IndicatorDb& db, int slot, Exchange& ex, Operator& op);

// Writes the sixteen date triples of IndicatorDb[slot] (48 bytes, one byte
// per command) into the page that holds its Id. False with lastError set: an
// exchange error, or 1 when no page holds the indicator or the analyzer does
// not know the page-number or the write command. `numbers` says where the
// search takes the pages' numbers from (a download knows whether the used
// pages can be read).
bool updateDevicePage(const IndicatorDb& db, int slot, Exchange& ex, Operator& op,
                      PageNumbers numbers = PageNumbers::AskAnalyzer);

// Whether the analyzer's answer to clearing `page` (the last reply) says the
// page is cleared. If not, it is said as an error: "Страница N не очищена.
// Ошибка!" ("Нулевая страница ..." for page 0), or "Команда анализатором не
// опознана!".
bool pageCleared(Exchange& ex, Operator& op, int page);

enum class ClearResult { Cleared, Declined, Failed };
// Clears pages 0..499 after two confirmations; stops at the first page that
// cannot be cleared and names it. Shows its own errors.
ClearResult clearDeviceMemory(Exchange& ex, Operator& op);

// "Переписать данные в анализатор" for the table's currentRecord,
// then a pending code is shown. Refused while another analyzer operation runs.
void menuWriteRecord(AppState& state, Exchange& ex, Operator& op);
// "Удалить данные из памяти анализатора". Refused while another
// analyzer operation runs.
void menuClearDeviceMemory(Exchange& ex, Operator& op);
