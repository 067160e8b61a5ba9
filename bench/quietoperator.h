// SPDX-License-Identifier: MIT
#pragma once
// An Operator for benchmarks: prints messages to standard error and gives
// one fixed answer to every question.

#include "operator.h"

#include <cstdio>

class QuietOperator : public Operator {
public:
    explicit QuietOperator(int answer) : answer_(answer) {}
    int message(const QString&, const QString& text, int, int) override {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return answer_;
    }
    std::optional<QString> input(const QString&, const QString&, const QString&, bool) override {
        return std::nullopt;
    }
    void status(const QString&) override {}
    void progress(int, int) override {}

private:
    int answer_;
};
