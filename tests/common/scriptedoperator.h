// SPDX-License-Identifier: MIT
#pragma once
// An Operator for tests: answers questions from a list and records every
// text it was shown, so whole flows run without a window.

#include "operator.h"

#include <QStringList>
#include <deque>

struct ShownMessage {
    QString suffix;
    QString text;
    int kind = 0;
    int buttons = 0;
};

class ScriptedOperator : public Operator {
public:
    // Answers for message() in order; when they run out, `defaultAnswer`.
    std::deque<int> answers;
    int defaultAnswer = msg::ResOk;
    std::deque<std::optional<QString>> inputs;

    QList<ShownMessage> messages;
    QStringList presets; // the text each input box was opened with, in order
    QStringList statuses;
    QList<QPair<int, int>> progressSteps;
    QStringList standardBoxes;

    int message(const QString& suffix, const QString& text, int kind, int buttons) override {
        messages.append({suffix, text, kind, buttons});
        if (answers.empty()) return defaultAnswer;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::optional<QString> input(const QString&, const QString& prompt, const QString& preset,
                                 bool) override {
        messages.append({QString(), prompt, -1, 0});
        presets.append(preset);
        if (inputs.empty()) return std::nullopt;
        const bool given = inputs.front().has_value();
        const QString text = given ? *inputs.front() : QString();
        inputs.pop_front();
        if (!given) return std::nullopt;
        return text;
    }
    void status(const QString& text) override { statuses.append(text); }
    void progress(int position, int maximum) override { progressSteps.append({position, maximum}); }
    void standardBox(const QString& text, int) override { standardBoxes.append(text); }

    QStringList texts() const {
        QStringList l;
        for (const auto& m : messages)
            l << m.text;
        return l;
    }
    QString lastStatus() const { return statuses.isEmpty() ? QString() : statuses.last(); }
};
