// SPDX-License-Identifier: MIT
#pragma once
// A bench for whole analyzer operations on the virtual clock: the analyzer
// emulator behind an emulated port paced at the line rate, the driver and
// exchange on the program's state, and a scripted operator that also notes
// the (virtual) time of every status text. Header only: the other tests of
// this folder do not need it.

#include "analyzer/pages.h"
#include "countingtableobserver.h"
#include "emulator/analyzeremulator.h"
#include "link/clock.h"
#include "link/emulatedlink.h"
#include "link/portrouter.h"
#include "link/serialdriver.h"
#include "protocol/exchange.h"
#include "scriptedoperator.h"
#include "session/analyzerconnection.h"
#include "state/appstate.h"

#include <QList>
#include <QPair>
#include <QTest>
#include <functional>

// A scripted operator that also remembers when each status text came, and
// can run a hook when a question is asked (before it is answered).
class TimedOperator : public ScriptedOperator {
public:
    explicit TimedOperator(const Clock& clock) : clock_(clock) {}
    QList<QPair<qint64, QString>> timedStatuses;
    std::function<void(const QString& text)> onMessage;

    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        if (onMessage) onMessage(text);
        return ScriptedOperator::message(suffix, text, kind, buttons);
    }
    void status(const QString& text) override {
        timedStatuses.append({clock_.now(), text});
        ScriptedOperator::status(text);
    }
    // Time of the first status text equal to `text`; -1 when never shown.
    qint64 statusTime(const QString& text) const {
        for (const auto& s : timedStatuses)
            if (s.second == text) return s.first;
        return -1;
    }

private:
    const Clock& clock_;
};

struct AnalyzerRig {
    // One analyzer request as it arrived, with the virtual time.
    struct Request {
        qint64 time = 0;
        AnalyzerEmulator::Request bytes{};
        Command command() const { return Command(bytes[0]); }
        int param16() const { return bytes[1] * 256 + bytes[2]; }
    };

    AnalyzerRig()
        : op(clock),
          link(QStringLiteral("COM3"), clock, [this](const QByteArray& b) { return device(b); }),
          driver(router, clock, state.errors), ex(driver) {
        attachOperator(ex, op);
        emu.setClock(&clock); // the analyzer's clock runs on virtual time
        link.setRealTime(true);
        router.addLink(&link);
        driver.refreshPortList();
        ex.setLastPort(QStringLiteral("COM3"));
        state.tableObserver = &table;
    }

    // Everything the analyzer answers passes here: requests are noted with
    // their time; `silentFrom` makes it stop answering from that request on
    // (counted from 1 over the whole run), `drop` drops single replies,
    // `reshape` changes them.
    QByteArray device(const QByteArray& bytes) {
        const int before = emu.requests().size();
        QByteArray reply = emu.feed(bytes);
        const QList<AnalyzerEmulator::Request> all = emu.requests();
        for (int i = before; i < all.size(); ++i) {
            requests.append({clock.now(), all[i]});
            if (silentFrom > 0 && requests.size() >= silentFrom) reply.clear();
            if (drop && drop(all[i])) reply.clear();
            if (reshape) reshape(all[i], reply);
        }
        return reply;
    }

    // Requests with this command code, in order.
    QList<Request> sent(Command command) const {
        QList<Request> out;
        for (const Request& r : requests)
            if (r.command() == command) out << r;
        return out;
    }
    QList<Command> commands() const {
        QList<Command> out;
        for (const Request& r : requests)
            out << r.command();
        return out;
    }

    // Runs `action` `delayMs` of virtual time after the `nth` request (from
    // 1) of `command` reached the analyzer, counted from now on, while the
    // operation waits (a window's Escape, say).
    void atRequest(Command command, int nth, int delayMs, std::function<void()> action) {
        link.setDevice(
            [this, command, nth, delayMs, action, seen = 0](const QByteArray& b) mutable {
                const int before = requests.size();
                const QByteArray reply = device(b);
                for (int i = before; i < requests.size(); ++i)
                    if (requests[i].command() == command && ++seen == nth)
                        clock.callAt(clock.now() + delayMs, nullptr, action);
                return reply;
            });
    }
    // The user's stop of the running operation (Exchange::cancel, as Escape
    // and Ctrl+C do) at such a moment; `cancelCame` tells afterwards whether
    // it fell while an operation ran.
    void cancelAfter(Command command, int nth, int delayMs) {
        atRequest(command, nth, delayMs, [this] { cancelCame = ex.cancel() || cancelCame; });
    }
    bool cancelCame = false;

    // Puts an indicator page on page n the way the analyzer does in the field.
    void store(int n, const AnalyzerPage& page) { emu.storeIndicator(n, page); }

    VirtualClock clock;
    AppState state;
    TimedOperator op;
    AnalyzerEmulator emu;
    EmulatedLink link;
    PortRouter router;
    SerialDriver driver;
    Exchange ex;

    QList<Request> requests;
    int silentFrom = 0;
    std::function<bool(const AnalyzerEmulator::Request&)> drop;
    // Changes the analyzer's answer to a request (the program sends one
    // request at a time, so `reply` is that request's answer alone).
    std::function<void(const AnalyzerEmulator::Request&, QByteArray& reply)> reshape;
    CountingTableObserver table; // fills, firstRowSelections
};

// An indicator page: Id, N elements, the initialisation date and `corroded`
// through-corrosion dates one month apart from March 2012 on.
inline AnalyzerPage indicatorPage(uint32_t id, int elements, int corroded, uint8_t firstDay = 1) {
    AnalyzerPage p;
    p.setId(id);
    p.setElementCount(uint8_t(elements));
    p.setElementThickness(100);
    p.setMadeDate({10, 6, 15});
    p.setDates(0, {11, 2, 1});
    for (int k = 1; k <= corroded; ++k)
        p.setDates(k, {12, uint8_t(2 + k), firstDay});
    return p;
}

// What the user is told when a mode-on went unanswered and the mode was
// switched off again: only "Операция прервана." in the status line when the
// user stopped it, else the lost reply's error once; nothing left pending
// and the exchange free.
inline void verifyToldOfUnansweredModeOn(const AnalyzerRig& rig, bool stopped) {
    if (stopped) {
        QVERIFY(rig.op.messages.isEmpty());
        QVERIFY(rig.op.statuses.contains(QStringLiteral("Операция прервана.")));
    } else {
        QCOMPARE(rig.op.messages.size(), 1);
        QCOMPARE(rig.op.messages[0].suffix, QStringLiteral("6"));
        QCOMPARE(rig.op.messages[0].text, QStringLiteral("Нет связи через СОМ порт."));
    }
    QCOMPARE(rig.state.errors.lastError, 0);
    QVERIFY(!rig.ex.busy());
}
