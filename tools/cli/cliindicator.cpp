// SPDX-License-Identifier: MIT
#include "cliindicator.h"

#include "clioperator.h"
#include "clioutput.h"
#include "clireinit.h"

#include "analyzer/pages.h"
#include "programming/indicatorprogramming.h"
#include "programming/pageview.h"

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

namespace {

namespace ip = indicatorprogramming;

// `indicator check`: the window's "Проверить".
int runCheck(Exchange& ex, CliOperator& op) {
    ip::RecordedView view;
    // An empty optional means the check itself gave no answer, so the exit code is 1 with nothing
    // on standard output. A false inside it is a real answer, printed below, but it exits with 1
    // too.
    const std::optional<bool> connected = ip::checkConnection(ex, op, view);
    if (!connected) return 1;
    if (!*connected) {
        writeOut(QStringLiteral("Индикатор не подключен.\n"));
        return 1;
    }
    writeOut(QStringLiteral("Индикатор подключен.\n") + view.device + QLatin1Char('\n'));
    // A warning or error counted in op during the check makes the exit code 1 even though the
    // device was found and printed.
    return op.problems == 0 ? 0 : 1;
}

// The 64 bytes as the read/delete window shows a page (without the
// analyzer's number, which is not the indicator's).
void printImage(const ip::Image& image, bool json) {
    pageview::PageView v;
    // The 0 stands in the analyzer number's place and is never printed, because both output forms
    // below ask for AnalyzerPanel::Left.
    pageview::fill(v, AnalyzerPage::fromBytes(image.data()), 0);
    if (json) {
        QJsonObject obj = pageViewJson(v, AnalyzerPanel::Left);
        QJsonArray bytes;
        for (const uint8_t b : image)
            bytes.append(int(b));
        obj.insert(QStringLiteral("bytes"), bytes);
        // The JSON is only held here until endJson writes or drops it, while the text form below
        // goes out at once.
        writeJson(obj);
        return;
    }
    writeOut(pageViewText(v, AnalyzerPanel::Left));
}

// `indicator read`: programming mode on, as the window's "Разрешить", the
// indicator's memory, the mode off again whatever the read gave.
int runRead(Exchange& ex, CliOperator& op, bool json) {
    if (!ip::setProgrammingMode(ex, op, true)) return 1;
    const std::optional<ip::Image> image = ip::readIndicator(ex, op);
    // Switched off before the image is tested, so that the early return for a failed read cannot
    // skip it.
    const bool off = ip::setProgrammingMode(ex, op, false);
    if (!image) return 1;
    printImage(*image, json);
    return off && op.problems == 0 ? 0 : 1;
}

// `indicator program`: the window's run in normal mode, inside programming
// mode.
int runProgram(Exchange& ex, CliOperator& op, const ProgramOptions& p) {
    ip::ProgrammingFields fields;
    fields.number = p.id;
    fields.count = p.count;
    fields.thickness = p.thickness;
    fields.monolith = p.monolith;
    fields.firstThickness = p.firstThickness;
    if (!ip::setProgrammingMode(ex, op, true)) return 1;
    ip::RecordedView view;
    const ip::RunResult result = ip::program(ex, op, view, fields, nullptr, QDate::currentDate());
    const bool off = ip::setProgrammingMode(ex, op, false);
    // Only Verified counts as success. op.problems is not consulted, since a question put as a
    // warning raises it even when it is answered Yes.
    if (result == ip::RunResult::Verified) {
        writeOut(view.device + QLatin1Char('\n') + QStringLiteral("Завершено успешно\n"));
        // The success text is already out, but an analyzer that did not leave programming mode
        // still makes the command fail.
        return off ? 0 : 1;
    }
    return 1;
}

} // namespace

int runIndicatorAction(Exchange& ex, CliOperator& op, const CliOptions& options,
                       const std::function<bool()>& interrupted) {
    // The check and the read compare this counter with 0 at their end, so a count left from
    // earlier work would fail them.
    op.problems = 0;
    op.lastStatus.clear();
    switch (options.indicatorAction) {
    case IndicatorAction::Check:
        return runCheck(ex, op);
    case IndicatorAction::Read:
        return runRead(ex, op, options.json);
    case IndicatorAction::Program:
        return runProgram(ex, op, options.program);
    case IndicatorAction::Reinit:
        return reinitIndicator(ex, op, interrupted);
    case IndicatorAction::None:
        break;
    }
    // Reached when no action was chosen; 2 keeps this apart from the 0 and 1 of the actions.
    return 2;
}

} // namespace cli
