// SPDX-License-Identifier: MIT
#pragma once
// Time for the link to the analyzer. The exchange never reads the system
// clock nor sleeps by itself: it asks a Clock, so the program waits with its
// event loop running (windows repaint, timers tick) while tests run on a
// virtual clock that jumps ahead at once.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <functional>
#include <map>

class Clock {
public:
    using Condition = std::function<bool()>;
    using Callback = std::function<void()>;

    virtual ~Clock() = default;
    // Milliseconds since an arbitrary start; never goes back.
    virtual qint64 now() const = 0;
    // Waits until `wake` holds or the deadline passes. `wake` is re-checked
    // whenever notify() is called (a link's signals call it) and when a
    // callback scheduled with callAt has run. Returns true when woken by the
    // condition; false at the deadline. An empty condition just waits.
    virtual bool waitUntil(qint64 deadline, const Condition& wake) = 0;
    // Runs `fn` at time `when` (or soon after) while somebody waits or the
    // event loop runs; dropped when `context` is destroyed first.
    virtual void callAt(qint64 when, QObject* context, Callback fn) = 0;
    // Something a waiter may be waiting for has happened.
    virtual void notify() = 0;
    // No wait can take place any more (the application is quitting); the
    // link treats this like a cancel.
    virtual bool stopped() const { return false; }

    void sleep(qint64 ms) { waitUntil(now() + ms, Condition()); }
};

// Wall time; waits run a local event loop woken by notify() or a timer.
// Nothing spins: between events the thread sleeps in the event dispatcher.
class RealClock : public QObject, public Clock {
    Q_OBJECT
public:
    explicit RealClock(QObject* parent = nullptr);
    qint64 now() const override;
    bool waitUntil(qint64 deadline, const Condition& wake) override;
    void callAt(qint64 when, QObject* context, Callback fn) override;
    void notify() override;
    bool stopped() const override { return stopped_; }

signals:
    void poked();

private:
    QElapsedTimer timer_;
    bool stopped_ = false;
};

// Virtual time for tests: a wait jumps straight to the next scheduled
// callback or to its deadline, so minutes of protocol time cost nothing.
class VirtualClock : public Clock {
public:
    qint64 now() const override { return now_; }
    bool waitUntil(qint64 deadline, const Condition& wake) override;
    void callAt(qint64 when, QObject* context, Callback fn) override;
    void notify() override {}

    // Moves time forward by `ms`, running the callbacks that fall due.
    void advance(qint64 ms) { waitUntil(now_ + ms, Condition()); }
    // Number of waits so far (each one a point where the program would
    // have let its windows repaint).
    int waits() const { return waits_; }

private:
    struct Pending {
        QPointer<QObject> context;
        bool hasContext = false;
        Callback fn;
    };
    bool runDue();

    qint64 now_ = 0;
    int waits_ = 0;
    std::multimap<qint64, Pending> pending_;
};
