// SPDX-License-Identifier: MIT
#pragma once
// The serial line at the real rate (57600 baud 8N1, 5760 bytes/s): the line
// time of the bytes a read exchanges, the time it should take with the
// driver's pause after every write, and the table of a timed read against
// both.

#include "benchstats.h"
#include "cputime.h"
#include "protocol/commands.h"

#include <QFile>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

constexpr double BytesPerMs = 5.76;
// The driver's pause after a write at this rate.
constexpr double WritePauseMs = 50;

inline double lineMs(double bytes) {
    return bytes / BytesPerMs;
}

// One request of 4 bytes and its reply, which arrives during the pause
// after the write.
inline double commandMs(int replyBytes) {
    return std::max(WritePauseMs, lineMs(4 + replyBytes));
}

// What went over the line in one read.
struct Traffic {
    int requests = 0;
    int requestBytes = 0;
    int replyBytes = 0;
    double expectedMs = 0; // per request: max(write pause, line time of request + reply)

    int bytes() const { return requestBytes + replyBytes; }
};

// The traffic of `requests`, each answered in full.
inline Traffic trafficOf(const std::vector<Request>& requests) {
    Traffic t;
    for (const Request& r : requests) {
        ++t.requests;
        t.requestBytes += 4;
        t.replyBytes += r.replyLength;
        t.expectedMs += commandMs(r.replyLength);
    }
    return t;
}

// The traffic of a traffic log: lines "date time > 3C 00 00 00" (a request)
// and "date time < .." (its reply); comments (#) and failures (!) are not
// traffic.
inline Traffic trafficFromLog(const QString& path, int writePauseMs) {
    Traffic t;
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly | QIODevice::Text)) return t;
    int pendingRequest = 0;
    const auto closeRequest = [&](int replyBytes) {
        t.expectedMs += std::max(double(writePauseMs), lineMs(pendingRequest + replyBytes));
        pendingRequest = 0;
    };
    while (!log.atEnd()) {
        const QList<QByteArray> words = log.readLine().simplified().split(' ');
        if (words.size() < 3) continue;
        const int count = int(words.size()) - 3;
        if (words[2] == ">") {
            if (pendingRequest > 0) closeRequest(0);
            ++t.requests;
            t.requestBytes += count;
            pendingRequest = count;
        } else if (words[2] == "<") {
            t.replyBytes += count;
            closeRequest(count);
        }
    }
    if (pendingRequest > 0) closeRequest(0);
    return t;
}

// The runs of a benchmark in a few figures: the median, least and greatest
// wall time, and the processor time of this program and of the simulator as
// a share of all the wall time (the simulator's is negative when unknown).
struct SampleSummary {
    double medianMs = 0;
    double minMs = 0;
    double maxMs = 0;
    double ownCpuPercent = 0;
    double simulatorCpuPercent = -1;
};

inline SampleSummary summarize(const std::vector<Sample>& samples) {
    SampleSummary r;
    if (samples.empty()) return r;
    std::vector<double> wall;
    double total = 0, ownCpu = 0, simCpu = 0;
    for (const Sample& s : samples) {
        wall.push_back(s.wallMs);
        total += s.wallMs;
        ownCpu += s.cpuMs;
        simCpu += s.otherCpuMs;
    }
    r.medianMs = median(wall);
    r.minMs = *std::min_element(wall.begin(), wall.end());
    r.maxMs = *std::max_element(wall.begin(), wall.end());
    if (total > 0) {
        r.ownCpuPercent = 100 * ownCpu / total;
        r.simulatorCpuPercent = simCpu < 0 ? -1.0 : 100 * simCpu / total;
    }
    return r;
}

// The time the protocol allows a read at the least: every request takes the
// longer of the driver's pause after its write and the line time of the
// request and its reply (which arrives during the pause), and the pauses
// the protocol prescribes come on top.
inline double protocolLimitMs(const Traffic& traffic, double prescribedPausesMs) {
    return traffic.expectedMs + prescribedPausesMs;
}

// The runs of read `name` (timed with the simulator's processor time)
// against what the line and the protocol allow: the median wall time (min,
// max); the line time of its traffic, for scale; the protocol's limit (per
// request the longer of the write pause and its line time, plus the
// prescribed pause of `pauseMs`, `pauseName`) with the ratio against it and
// its `target`; the processor time of this program and of the simulator as
// a share of the wall time.
inline void printAgainstLine(const char* name, const std::vector<Sample>& samples,
                             const Traffic& traffic, double pauseMs, const char* pauseName,
                             double target) {
    const SampleSummary sum = summarize(samples);
    const double m = sum.medianMs;
    const double bytes = traffic.bytes();
    const double line = lineMs(bytes);
    const double limit = protocolLimitMs(traffic, pauseMs);
    std::printf("%s: wall %8.1f ms  (min %.1f, max %.1f)\n", name, m, sum.minMs, sum.maxMs);
    std::printf("  %d requests, %.0f bytes: line time %.1f ms (ratio %.3f)\n", traffic.requests,
                bytes, line, m / line);
    std::printf("  limit: per request max(%.0f ms write pause, line time) %.1f ms\n"
                "         + %.0f ms %s pause = %.1f ms  ratio %.3f  (target < %.2f%s)\n",
                WritePauseMs, traffic.expectedMs, pauseMs, pauseName, limit, m / limit, target,
                m / limit < target ? "" : ", MISSED");
    std::printf("  CPU of wall: this program %.1f %%, simulator %.1f %%\n", sum.ownCpuPercent,
                sum.simulatorCpuPercent);
}
