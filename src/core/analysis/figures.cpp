// SPDX-License-Identifier: MIT
#include "analysis/figures.h"

#include "analysis/numfmt.h"

#include <QLocale>
#include <algorithm>

namespace {

const QString BadElementData = QStringLiteral("Некорректные данные элемента индикации");
const QString GapsText = QStringLiteral("Имеются пропуски!");
const QString BadCount = QStringLiteral("Неверное количество элементов индикации");

void warn(Operator& op, const QString& text) {
    op.message(QString(), text, msg::Warning, msg::Ok);
}

bool hasDate(const RecordDate& d) {
    return d.year != 0;
}

QString mm(double value, int w, int d) {
    return formatWidthDecimals(value, w, d);
}

// Texts that need nothing but the record itself.
void makeIdentityTexts(const IndicatorRecord& rec, RecordFigures& r) {
    const bool mono = rec.monolithic() != 0;
    r.texts.idText = QString::number(rec.id());
    r.texts.designText = mono ? QStringLiteral("M") : QStringLiteral("П");
    r.texts.countText =
        QStringLiteral("%1(%2)").arg(std::max(r.elementCount - 1, 0)).arg(r.elementCount);
    if (mono)
        r.texts.thicknessText = mm(rec.firstElementThickness() / 1000.0, 5, 3) + QLatin1Char('/') +
                                mm(rec.thicknessStep() / 1000.0, 5, 3);
    else
        r.texts.thicknessText = mm(rec.elementThickness() / 1000.0, 5, 3);
    r.texts.initDateText = dateText(rec.initDate());
}

// Element rates in micrometres per year (the speed chart).
void computeElementRates(const IndicatorRecord& rec, RecordFigures& r) {
    const int count = r.elementCount;
    const int32_t initDay = dayNumber(rec.initDate());
    r.intervals.fill(RecordFigures::NoInterval);
    r.intervals[0] = 0;
    for (int k = 1; k < count; ++k) {
        const RecordDate& d = r.dates[size_t(k)];
        if (d.year == 0 || d.month == 0 || d.day == 0) continue;
        const int64_t base = r.monolithic ? initDay : dayNumber(r.dates[size_t(k - 1)]);
        // A negative interval (dates out of order, already warned about) wraps
        // to a huge unsigned one and so gives a rate close to 0.
        r.intervals[size_t(k)] = uint32_t(int64_t(dayNumber(d)) - base);
    }

    r.elementRates.fill(0.0);
    if (r.monolithic) {
        uint32_t c = rec.firstElementThickness();
        for (int k = 1; k < count; ++k) {
            if (k > 1) c += rec.thicknessStep();
            const uint32_t iv = r.intervals[size_t(k)];
            if (iv != 0) r.elementRates[size_t(k)] = double(c) * 365.0 / double(iv);
        }
    } else {
        const double t = rec.elementThickness();
        int run = 0; // elements found at the same reading as the one before
        for (int k = 1; k < count; ++k) {
            const uint32_t iv = r.intervals[size_t(k)];
            if (iv != 0) {
                r.elementRates[size_t(k)] = t * 365.0 / double(iv);
                run = 0;
                continue;
            }
            ++run;
            const double s = double(run + 1) * t;
            const double value =
                run == k ? s * 365.0 : s * 365.0 / double(r.intervals[size_t(k - run)]);
            for (int j = std::max(1, k - run); j <= k; ++j)
                r.elementRates[size_t(j)] = value;
        }
    }
    // The virtual element cannot corrode faster than the last real one.
    if (r.virtualElement >= 2 &&
        r.elementRates[size_t(r.virtualElement)] > r.elementRates[size_t(r.virtualElement - 1)])
        r.elementRates[size_t(r.virtualElement)] = r.elementRates[size_t(r.virtualElement - 1)];
}

// The element dates, the last dated element and, unless every element has
// corroded, the virtual element after it, dated today.
void placeElementDates(const IndicatorRecord& rec, const RecordDate& today, bool virtualSpeed,
                       RecordFigures& r) {
    const int count = r.elementCount;
    for (int k = 0; k < count; ++k)
        r.dates[size_t(k)] = rec.dates(k);

    int last = 0;
    for (int k = count - 1; k >= 0; --k) {
        if (hasDate(r.dates[size_t(k)])) {
            last = k;
            break;
        }
    }
    r.allCorroded = last == count - 1;
    if (!r.allCorroded && virtualSpeed) {
        ++last;
        r.dates[size_t(last)] = today;
        r.virtualElement = last;
    }
    r.lastDated = last;
}

// Cumulative depth. Summed in 32 bits: a 16-bit sum would wrap for thick
// packages and report a package thinner than its own depth.
void computeDepths(const IndicatorRecord& rec, RecordFigures& r) {
    const uint32_t t = rec.elementThickness();
    const uint32_t t1 = rec.firstElementThickness();
    const uint32_t t2 = rec.thicknessStep();
    for (int k = 1; k < r.elementCount; ++k) {
        const uint32_t step = r.monolithic ? (k == 1 ? t1 : t2) : t;
        r.depthUm[size_t(k)] = r.depthUm[size_t(k - 1)] + step;
        r.depth[size_t(k)] = r.depthUm[size_t(k)] / 1000.0;
    }
    r.depthMm = r.depth[size_t(r.lastDated)];
    r.packageMm = r.depth[size_t(r.elementCount - 1)];
}

// Dates must not go backwards and must lie after the first days of 2000;
// counts the dated elements and warns about holes among them.
void checkElementDates(RecordFigures& r, Operator& op) {
    for (int k = 1; k <= r.lastDated; ++k) {
        const int32_t day = dayNumber(r.dates[size_t(k)]);
        if (day < dayNumber(r.dates[size_t(k - 1)]) || day < 10)
            warn(op, BadElementData + QLatin1Char(' ') + QString::number(k));
    }

    for (int k = 1; k < r.elementCount; ++k)
        if (hasDate(r.dates[size_t(k)])) ++r.datedCount;
    if (r.lastDated != r.datedCount) warn(op, GapsText);

    r.texts.packageText = mm(r.packageMm, 6, 2);
    r.texts.depthText = mm(r.depthMm, 6, 2);
    r.texts.corrodedText = QString::number(r.datedCount);
}

// Relative wear from the exact micrometre sums, so that 12.5 % stays a
// half and goes to the even neighbour.
void computeWear(RecordFigures& r) {
    const uint32_t depthUm = r.depthUm[size_t(r.lastDated)];
    const uint32_t packageUm = r.depthUm[size_t(r.elementCount - 1)];
    if (packageUm != 0 && depthUm != 0) {
        r.wearPercent = int(roundRatioHalfEven(int64_t(depthUm) * 100, packageUm));
        r.wearComputable = true;
    }
    r.texts.wearText = QString::number(r.wearPercent);
}

// The mean rate over the years since the first date, its estimate while
// nothing has corroded, or ">44" for corrosion on the initialisation day;
// with a mean rate also the element rates and the chart's time axis.
void computeRate(const IndicatorRecord& rec, const RecordDate& today, RecordFigures& r,
                 Operator& op) {
    const int last = r.lastDated;
    const uint32_t t = rec.elementThickness();
    const uint32_t t1 = rec.firstElementThickness();
    const uint32_t t2 = rec.thicknessStep();
    const int32_t startDay = dayNumber(r.dates[0]);
    r.years = (int64_t(dayNumber(r.dates[size_t(last)])) - startDay) / 365.0;
    if (r.years < 0) warn(op, BadElementData + QLatin1Char('!'));

    if (r.years < 0.001 && r.datedCount > 0) {
        // Corroded on the initialisation day: no finite rate.
        r.rateCase = RateCase::Unbounded;
        r.texts.rateText = QStringLiteral(">44");
    } else if (r.years < 0.001) {
        // Nothing corroded yet: the rate is below that of the first element
        // corroding today.
        int64_t days = int64_t(dayNumber(today)) - startDay;
        if (days < 0) {
            // Initialised after today (a wrong clock or a damaged date): no
            // time has passed as far as the estimate can tell.
            warn(op, BadElementData + QLatin1Char('!'));
            days = 0;
        }
        days = std::min<int64_t>(days, 65535);
        const double tFirst = r.monolithic ? t1 : t;
        r.rateCase = RateCase::Estimate;
        r.estimateDays = int(days);
        r.estimate = days == 0 ? 0.0 : 365.0 * (tFirst / double(days)) / 1000.0;
        r.texts.rateText = QLatin1Char('<') + mm(r.estimate, 5, 3) + QStringLiteral(" (") +
                           QString::number(days) + QLatin1Char(' ') + dayCountWord(int(days)) +
                           QLatin1Char(')');
    } else {
        const double depthMicrometres =
            r.monolithic ? double(last - 1) * t2 + t1 : double(last) * t;
        r.rateCase = RateCase::Mean;
        r.meanRate = depthMicrometres / (1000.0 * r.years);
        r.texts.rateText = mm(r.meanRate, 6, 3);
        r.noData = false;

        computeElementRates(rec, r);

        const int32_t initDay = dayNumber(rec.initDate());
        for (int k = 0; k <= last; ++k) {
            r.chartDays[size_t(k)] = int32_t(int64_t(dayNumber(r.dates[size_t(k)])) - initDay);
            r.chartTimes[size_t(k)] = r.chartDays[size_t(k)] / 365.0;
        }
    }
}

} // namespace

QString RecordFigures::rateWindowText() const {
    return rateCase == RateCase::Unbounded ? QStringLiteral(" >44") : texts.rateText;
}

QString RecordFigures::wearWindowText() const {
    return texts.wearText + QStringLiteral(" %");
}

RecordDate todayTriple(const QDate& today) {
    if (!today.isValid() || today.year() <= 2000 || today.year() > 2255) return {};
    return {uint8_t(today.year() - 2000), uint8_t(today.month()), uint8_t(today.day())};
}

FiguresOutcome computeRecordFigures(FiguresSession& session, const IndicatorRecord& rec,
                                    const FiguresOptions& options, Operator& op) {
    RecordFigures& out = session.figures;

    // Today, for the virtual element, the estimate and the chart titles.
    const RecordDate today = todayTriple(options.today);
    out.today = today;
    out.todayTitle = QStringLiteral("  [") +
                     QLocale::system().toString(options.today, QLocale::ShortFormat) +
                     QLatin1Char(']');

    // Without an initialisation date there is nothing to compute; the
    // previous figures stay, only the virtual element is gone.
    out.virtualElement = -1;
    const RecordDate init = rec.initDate();
    if (init.year == 0 || init.year > 100) {
        session.outcome = FiguresOutcome::NoInitDate;
        return session.outcome;
    }

    RecordFigures r;
    r.today = out.today;
    r.todayTitle = out.todayTitle;
    r.elementCount = rec.elementCount();
    r.monolithic = rec.monolithic() != 0;
    makeIdentityTexts(rec, r);

    // The working arrays hold element indices 0..15; any other count would
    // index past them (and Dates[16] holds no date), so compute nothing.
    const int count = r.elementCount;
    if (count < 2 || count > RecordFigures::MaxElements) {
        op.message(QString(), BadCount + QString::number(count), msg::Error, msg::Ok);
        r.texts.wearText = QStringLiteral("0");
        out = r;
        session.outcome = FiguresOutcome::BadElementCount;
        return session.outcome;
    }

    placeElementDates(rec, today, options.flagVirtualSpeed, r);
    computeDepths(rec, r);
    checkElementDates(r, op);
    computeWear(r);
    computeRate(rec, today, r, op);

    out = r;
    session.outcome = FiguresOutcome::Computed;
    return session.outcome;
}

FiguresOutcome computeRecordFigures(FiguresSession& session, const IndicatorDb& db, int slot,
                                    const FiguresOptions& options, Operator& op) {
    if (!IndicatorDb::validSlot(slot)) {
        session.figures.virtualElement = -1;
        session.outcome = FiguresOutcome::InvalidSlot;
        return session.outcome;
    }
    return computeRecordFigures(session, db.slot(slot), options, op);
}
