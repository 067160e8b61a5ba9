// SPDX-License-Identifier: MIT
#include "emulator/analyzerclock.h"

#include "link/clock.h"

#include <QDate>

// Computes the analyzer's time from a base reading and the milliseconds counted since. setSource()
// and set() both move the base, and base_ and baseAt_ must always change together.
QDate AnalyzerClock::startDay() {
    return QDate(2012, 10, 30);
}

AnalyzerClock::AnalyzerClock() {
    wallTime_.start();
    base_ = QDateTime(startDay(), QTime(12, 0), Qt::UTC);
}

qint64 AnalyzerClock::now() const {
    return source_ ? source_->now() : wallTime_.elapsed();
}

void AnalyzerClock::setSource(const Clock* clock) {
    // Read while the old source is still in place; baseAt_ below must come from the new one, as
    // the two may count from different starts.
    const QDateTime before = reading();
    source_ = clock;
    base_ = before;
    baseAt_ = now();
}

QDateTime AnalyzerClock::reading() const {
    // Whole seconds, as the clock chip counts them.
    const qint64 elapsedSeconds = (now() - baseAt_) / 1000;
    return base_.addSecs(elapsedSeconds);
}

bool AnalyzerClock::set(const QDateTime& dateTime) {
    if (!dateTime.isValid() || dateTime.date().year() < 2000 || dateTime.date().year() > 2255)
        return false;
    // Drops the milliseconds and relabels the shown time as UTC without converting it.
    base_ = QDateTime(
        dateTime.date(),
        QTime(dateTime.time().hour(), dateTime.time().minute(), dateTime.time().second()), Qt::UTC);
    baseAt_ = now();
    return true;
}
