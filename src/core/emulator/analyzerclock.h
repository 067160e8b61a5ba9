// SPDX-License-Identifier: MIT
#pragma once
// The analyzer's running clock: its reading is a base date-time plus the time
// its clock source has counted since the base was taken.
#include <QDateTime>
#include <QElapsedTimer>

class Clock;

class AnalyzerClock {
public:
    // A new clock reads noon of this day, 30.10.2012: the day the seeded
    // analyzers were last used, so that nothing depends on when a test runs.
    static QDate startDay();

    AnalyzerClock();

    // Where the elapsed time comes from; the clock must outlive this one.
    // Without one (nullptr) wall time is counted here. The reading stays
    // where it was when the source changes.
    void setSource(const Clock* clock);
    // What the clock reads now (seconds; no time zone).
    QDateTime reading() const;
    // Puts the clock to `dateTime`, taken as the analyzer shows it whatever
    // zone it came with. Refused (false) for an invalid time or a year
    // outside 2000..2255.
    bool set(const QDateTime& dateTime);

private:
    qint64 now() const;

    const Clock* source_ = nullptr;
    QElapsedTimer wallTime_; // the clock source when no Clock is given
    QDateTime base_;         // the clock's reading at baseAt_ (UTC: no zone, no DST)
    qint64 baseAt_ = 0;      // of the clock source, in ms
};
