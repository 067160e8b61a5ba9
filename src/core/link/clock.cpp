// SPDX-License-Identifier: MIT
#include "link/clock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <limits>

RealClock::RealClock(QObject* parent) : QObject(parent) {
    timer_.start();
}

qint64 RealClock::now() const {
    return timer_.elapsed();
}

// A process that was not scheduled for a while finds its deadline passed
// with the port's bytes still unread, and in one pass of the loop the timer
// may be served before the port's notifier. Before a wait says "nothing
// came", one pass over what is pending already lets those bytes count.
static bool lateCheck(const Clock::Condition& wake) {
    if (!wake) return false;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return wake();
}

bool RealClock::waitUntil(qint64 deadline, const Condition& wake) {
    if (wake && wake()) return true;
    if (stopped_) return false;
    const qint64 left = deadline - now();
    if (left <= 0) return lateCheck(wake);

    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    bool woke = false;
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    if (wake) {
        QObject::connect(this, &RealClock::poked, &loop, [&] {
            if (!woke && wake()) {
                woke = true;
                loop.quit();
            }
        });
    }
    timeout.start(int(qMin<qint64>(left, std::numeric_limits<int>::max())));
    // A loop refuses to run once the application quits; waiting on would
    // only spin until the deadline.
    if (loop.exec() == -1) {
        stopped_ = true;
        return woke || (wake && wake());
    }
    return woke || lateCheck(wake);
}

void RealClock::callAt(qint64 when, QObject* context, Callback fn) {
    const qint64 delay = qMax<qint64>(0, when - now());
    // The poke lets a waiter re-check its condition after the callback.
    QTimer::singleShot(int(qMin<qint64>(delay, std::numeric_limits<int>::max())), Qt::PreciseTimer,
                       context ? context : this, [this, fn] {
                           fn();
                           notify();
                       });
}

void RealClock::notify() {
    emit poked();
}

bool VirtualClock::runDue() {
    bool ran = false;
    while (!pending_.empty() && pending_.begin()->first <= now_) {
        Pending p = std::move(pending_.begin()->second);
        pending_.erase(pending_.begin());
        if (p.hasContext && !p.context) continue;
        p.fn();
        ran = true;
    }
    return ran;
}

bool VirtualClock::waitUntil(qint64 deadline, const Condition& wake) {
    ++waits_;
    for (;;) {
        runDue();
        if (wake && wake()) return true;
        if (now_ >= deadline) return false;
        qint64 next = deadline;
        if (!pending_.empty() && pending_.begin()->first < next) next = pending_.begin()->first;
        now_ = qMax(now_, next);
    }
}

void VirtualClock::callAt(qint64 when, QObject* context, Callback fn) {
    Pending p;
    p.context = context;
    p.hasContext = context != nullptr;
    p.fn = std::move(fn);
    pending_.emplace(qMax(when, now_), std::move(p));
}
