// SPDX-License-Identifier: MIT
#include "clireinit.h"

#include "clioperator.h"
#include "clioutput.h"

#include "programming/reinit.h"

#include <cstdio>

namespace cli {

namespace {

using reinit::StepResult;

// The wizard's heading is the status line (printed with --verbose); its
// progress bar the progress line.
class CliWizardView : public reinit::WizardView {
public:
    explicit CliWizardView(CliOperator& op) : op_(op) {}
    void setHeading(const QString& text) override { op_.status(text); }
    void setProgress(int position, int maximum) override { op_.progress(position, maximum); }

private:
    CliOperator& op_;
};

void printLine(const QString& text) {
    writeOut(text + QLatin1Char('\n'));
}

} // namespace

int reinitIndicator(Exchange& ex, CliOperator& op, const std::function<bool()>& interrupted) {
    CliWizardView view(op);
    // "Индикатор не подключен." is a notice in the wizard, but here it is
    // why the command failed.
    op.setShowNotices(true);
    if (reinit::enterProgramming(ex, op, view) != StepResult::Done) return 1;

    bool reset = false;
    uint32_t id = 0;
    if (!interrupted() && reinit::readIdentification(ex, op, view, &id) == StepResult::Done) {
        printLine(QStringLiteral("ИН ДЗМ = ") + QString::number(id));
        if (!interrupted() && reinit::resetIndicator(ex, op, view) == StepResult::Done) {
            printLine(QStringLiteral("Завершено"));
            reset = true;
        }
    }
    op.endProgress();
    // The analyzer is not left in programming mode, whatever happened.
    const bool left = reinit::leaveProgramming(ex, op, view) == StepResult::Done;
    return reset && left ? 0 : 1;
}

} // namespace cli
