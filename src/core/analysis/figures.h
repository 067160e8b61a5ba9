// SPDX-License-Identifier: MIT
#pragma once
// The corrosion figures of one indicator record: depth, relative wear, the
// element rates and the mean rate, real or "virtual" (the next intact
// element taken as corroded today), and the texts the graph window and the
// spreadsheet export show. Core only; the windows read the results.
//
// Usage:
//     FiguresSession session;                       // lives as long as its user
//     FiguresOptions opt{settings.flagVirtualSpeed, QDate::currentDate()};
//     if (computeRecordFigures(session, db, slot, opt, op) == FiguresOutcome::Computed)
//         show(session.figures);

#include "analysis/dates.h"
#include "database/indicatordb.h"
#include "database/indicatorrecord.h"
#include "operator.h"

#include <QDate>
#include <QString>
#include <array>
#include <cstdint>

// The texts of one record's figures.
struct FigureTexts {
    QString idText;        // decimal Id
    QString designText;    // "M" (Latin) for a monolithic indicator, "П" for a plate type
    QString countText;     // working count "(" total ")", e.g. "9(10)"
    QString thicknessText; // plate: t (5,3); monolithic: t1 (5,3) "/" t2 (5,3); millimetres
    QString packageText;   // package thickness (6,2), millimetres
    QString initDateText;  // DateText of initDate
    QString corrodedText;  // decimal count of dated working elements
    QString depthText;     // corrosion depth (6,2), millimetres
    QString wearText;      // relative wear in whole percent; "0" when not computable
    QString rateText;      // mean rate (6,3), ">44", or "<" estimate " (" days " " word ")"
};

// How the average corrosion rate came out.
enum class RateCase {
    None,      // not computed (element count out of range)
    Unbounded, // an element corroded on the initialisation day: ">44", no chart data
    Estimate,  // nothing corroded and no virtual element: "<" upper estimate, no chart data
    Mean,      // the mean rate over the corroded elements; element rates and chart times set
};

enum class FiguresOutcome {
    Computed,        // every value of RecordFigures is this record's
    NoInitDate,      // initDate year byte 0 or above 100: nothing computed, no message;
                     // only V became -1, every other value is the previous run's
    BadElementCount, // elementCount outside 2..16: an error was shown; the values are the
                     // no-data figures (see computeRecordFigures)
    InvalidSlot,     // slot outside 1..5000: as NoInitDate
};

struct FiguresOptions {
    bool flagVirtualSpeed = false; // the virtual calculation (the setting of that name)
    QDate today;                   // the run's today; callers pass QDate::currentDate()
};

struct RecordFigures {
    static constexpr int MaxElements = 16; // element indices 0..15
    static constexpr uint32_t NoInterval = 2000000000u;

    FigureTexts texts;

    int elementCount = 0;     // of the record; working elements are 1..elementCount-1
    int lastDated = 0;        // last dated index (after the virtual step)
    int virtualElement = -1;  // the virtual element, -1 when there is none
    int datedCount = 0;       // dated working elements (the virtual one included)
    bool allCorroded = false; // every working element had a date before the virtual step
    bool monolithic = false;

    // Dates[0..elementCount-1] of the run's working copy, the virtual date included;
    // entries elementCount..15 are empty. Dates[16] of the record is never read.
    std::array<RecordDate, MaxElements> dates{};

    // Cumulative depth: depthUm[k] = thickness of elements 1..k in micrometres
    // (32-bit sums, no wrap-around); depth[k] the same in millimetres.
    std::array<uint32_t, MaxElements> depthUm{};
    std::array<double, MaxElements> depth{};
    double depthMm = 0.0;   // depth[lastDated]
    double packageMm = 0.0; // depth[elementCount - 1]

    int wearPercent = 0;         // 100 * depth / package, halves to even
    bool wearComputable = false; // false when depth or package is 0

    double years = 0.0; // (dates[lastDated] - dates[0]) / 365
    RateCase rateCase = RateCase::None;
    double meanRate = 0.0; // mm/year (RateCase::Mean)
    double estimate = 0.0; // mm/year upper estimate (RateCase::Estimate)
    int estimateDays = 0;  // days from Dates[0] to today (RateCase::Estimate)
    bool noData = true;    // the charts get the no-data outcome

    // Rates of elements 1..elementCount-1 in micrometres per year (index 0 unused, 0);
    // set in RateCase::Mean only. Elements found corroded at one reading share
    // the rate of the interval in which they corroded together.
    std::array<double, MaxElements> elementRates{};
    // Intervals used for the rates, days (RateCase::Mean only); NoInterval
    // where an element has no complete date.
    std::array<uint32_t, MaxElements> intervals{};

    // Chart times of Dates[k], k = 0..lastDated (RateCase::Mean only): years since
    // initDate, and the same in whole days (= round(365 * time)). Entries
    // after lastDated are 0. An empty date below lastDated (a hole) yields the formula's value
    // for an empty date (day 365 of 2000), which is negative for any real
    // initDate: index with care.
    std::array<double, MaxElements> chartTimes{};
    std::array<int32_t, MaxElements> chartDays{};

    RecordDate today;   // the run's today as (year - 2000, month, day)
    QString todayTitle; // "  [" today in the system short date format "]"

    // The graph window's rate: " >44" when unbounded, rateText otherwise.
    QString rateWindowText() const;
    // The graph window's wear: wearText followed by " %".
    QString wearWindowText() const;
};

// The figures of the current record and the outcome of the last run. They
// live from one run to the next (the graph window reads them after the run);
// each computed run overwrites them all.
class FiguresSession {
public:
    RecordFigures figures;
    FiguresOutcome outcome = FiguresOutcome::NoInitDate; // nothing computed yet
};

// Computes the figures of `record` into session.figures, showing the warnings
// and errors of the computation through `op`:
//   warning "Некорректные данные элемента индикации " + k  (a date before the previous one
//           or before day 10)
//   warning "Имеются пропуски!"                          (an intact element below the last
//           dated one; at most once per run)
//   warning "Некорректные данные элемента индикации!"      (negative elapsed time)
//   error   "Неверное количество элементов индикации" + elementCount  (outside 2..16)
// A record whose elementCount is out of range computes nothing beyond its
// identification: idText, designText, countText, thicknessText and
// initDateText are made, packageText, corrodedText, depthText and rateText are
// empty, wearText is "0", V is -1, rateCase None, noData true.
// The record itself is never changed.
FiguresOutcome computeRecordFigures(FiguresSession& session, const IndicatorRecord& record,
                                    const FiguresOptions& options, Operator& op);
// The same for database slot 1..5000.
FiguresOutcome computeRecordFigures(FiguresSession& session, const IndicatorDb& db, int slot,
                                    const FiguresOptions& options, Operator& op);

// Today as a date triple: (year - 2000, month, day); an invalid date or a year
// outside 2001..2255 gives the empty triple.
RecordDate todayTriple(const QDate& today);
