// SPDX-License-Identifier: MIT
#pragma once
// Processor time of this process and of another one (the simulator), in
// milliseconds, for the CPU share of a run on the real clock. The other
// process's time is read from /proc on Linux, from the system on Windows.

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <algorithm>
#include <vector>

#ifdef Q_OS_WIN
#include <windows.h>

namespace cputime {
inline double processCpuMs(HANDLE process) {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user)) return -1;
    const auto ticks = [](const FILETIME& t) {
        return double((quint64(t.dwHighDateTime) << 32) | t.dwLowDateTime);
    };
    return (ticks(kernel) + ticks(user)) / 1e4; // 100 ns units
}
} // namespace cputime

inline double ownCpuMs() {
    return cputime::processCpuMs(GetCurrentProcess());
}

inline double processCpuMs(qint64 pid) {
    HANDLE h = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!h) return -1;
    const double ms = cputime::processCpuMs(h);
    CloseHandle(h);
    return ms;
}
#else
#include <sys/resource.h>
#include <unistd.h>

// User plus system time of this process.
inline double ownCpuMs() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
           (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

// User plus system time of process `pid`; -1 when it cannot be read.
inline double processCpuMs(qint64 pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // The fields after the command name (which may hold spaces) in brackets.
    const int close = stat.lastIndexOf(')');
    if (close < 0) return -1;
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    // utime and stime are the 14th and 15th fields, the 12th and 13th here.
    if (fields.size() < 13) return -1;
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) * 1e3 / ticks;
}
#endif

// One timed run: its wall time (-1 when it failed), the processor time of
// this process and that of another one (the simulator; 0 when none is
// named, negative when it cannot be read).
struct Sample {
    double wallMs = 0;
    double cpuMs = 0;
    double otherCpuMs = 0;
};

// Times `f`, which says whether the run succeeded; with the processor time
// of process `otherPid` as well when one is named.
template <typename F> Sample measure(F&& f, qint64 otherPid = 0) {
    const double own0 = ownCpuMs();
    const double other0 = otherPid > 0 ? processCpuMs(otherPid) : 0;
    QElapsedTimer wall;
    wall.start();
    const bool ok = f();
    Sample s;
    s.wallMs = double(wall.nsecsElapsed()) / 1e6;
    s.cpuMs = ownCpuMs() - own0;
    if (otherPid > 0) s.otherCpuMs = processCpuMs(otherPid) - other0;
    if (!ok) s.wallMs = -1;
    return s;
}

// The samples from the shortest wall time to the longest.
inline std::vector<Sample> sortedByWall(std::vector<Sample> v) {
    std::sort(v.begin(), v.end(),
              [](const Sample& a, const Sample& b) { return a.wallMs < b.wallMs; });
    return v;
}
