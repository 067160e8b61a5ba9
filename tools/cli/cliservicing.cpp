// SPDX-License-Identifier: MIT
#include "cliservicing.h"

#include "cliargs.h"
#include "clioperator.h"
#include "clioutput.h"

#include "programming/servicingdevice.h"
#include "protocol/exchange.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

namespace cli {

namespace {

using namespace servicingdevice;

// The values are matched by position, so their order has to stay that of WriteFields.
WriteFields fieldsOf(const CliOptions& o) {
    return {o.address, o.speed, o.format};
}

void printReading(const ServicingDeviceConfig& config, bool json) {
    if (!json) {
        // The window's memo lines go out at once, while the JSON form is held until endJson.
        writeOut(config.memo().join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return;
    }
    const Parameters& p = config.parameters();
    QJsonObject out;
    out.insert(QStringLiteral("device"), typeName(config.deviceType()));
    out.insert(QStringLiteral("address"), networkAddress(p));
    out.insert(QStringLiteral("speed"), exchangeSpeed(p));
    // The cast picks QJsonValue's integer constructor and has room for any 32-bit number.
    out.insert(QStringLiteral("serial_number"), qint64(serialNumber(p)));
    out.insert(QStringLiteral("release_date"),
               isoDate(RecordDate{p[Parameter::ReleaseYear], p[Parameter::ReleaseMonth],
                                  p[Parameter::ReleaseDay]}));
    out.insert(QStringLiteral("release_date_text"), releaseDateText(p));
    out.insert(QStringLiteral("software_version"), softwareVersionText(p));
    out.insert(QStringLiteral("exchange_format"), formatText(p));
    QJsonArray bytes;
    for (const uint8_t b : p)
        bytes.append(int(b));
    // The raw bytes go beside the decoded values, each as a number from 0 to 255.
    out.insert(QStringLiteral("parameters"), bytes);
    writeJson(out);
}

} // namespace

bool servicingFieldsUsable(const CliOptions& options, CliOperator& op) {
    // Only write takes fields from the command line, so the other actions pass without a check.
    if (options.servicing != ServicingAction::Write) return true;
    return checkWriteFields(op, fieldsOf(options)).has_value();
}

int runServicingAction(const CliOptions& o, CliOperator& op, Exchange& ex,
                       const std::function<bool()>& interrupted) {
    // One object serves the whole run: it is switched on, does the work and is switched off, and a
    // reading is printed from it at the end.
    ServicingDeviceConfig config;
    // Problems counted earlier, such as while the fields were checked, must not fail this run.
    op.problems = 0;
    if (o.servicing == ServicingAction::On || o.servicing == ServicingAction::Off) {
        const bool on = o.servicing == ServicingAction::On;
        const bool done = on ? config.enable(ex, op) : config.disable(ex, op);
        // Both tests must pass: a call that reports success but raised a warning or an error still
        // exits with 1 and prints nothing on standard output.
        if (!done || op.problems != 0) return 1;
        writeOut((on ? modeOnText() : modeOffText()) + QLatin1Char('\n'));
        return 0;
    }

    // The mode is the window's record: this run starts with it off, as a
    // new window does, and switches it on for the work.
    const bool entered = config.enable(ex, op);
    // Stays false when the mode was refused or Ctrl+C came before the work began, which leads to
    // exit code 1 below.
    bool done = false;
    if (entered && !interrupted()) {
        switch (o.servicing) {
        case ServicingAction::Check:
            done = config.check(ex, op);
            break;
        case ServicingAction::Read:
            done = config.read(ex, op);
            break;
        case ServicingAction::Write:
            done = config.write(ex, op, fieldsOf(o));
            break;
        default:
            break;
        }
    }
    // Read once, before the mode is switched off, so the decisions below all rest on the same
    // answer.
    const bool stopped = interrupted();
    // Kept apart from what switching off may add. A clean read followed by a failed switch-off has
    // 0 here, so the reading is still handed to printReading, and the last line then returns 1.
    const int problems = op.problems;
    // Left again whatever the work did; also after Ctrl+C, which may have
    // come after the analyzer entered the mode.
    if (entered || stopped) config.disable(ex, op);
    if (stopped || !done || problems != 0) return 1;
    // Results are given only after the mode was switched off, so disable() has to leave the
    // parameters that were read in place for printReading.
    switch (o.servicing) {
    case ServicingAction::Check:
        writeOut(adapterConnectedText() + QLatin1Char('\n'));
        break;
    case ServicingAction::Read:
        printReading(config, o.json);
        break;
    case ServicingAction::Write:
        writeOut(writeSucceededText() + QLatin1Char('\n'));
        break;
    default:
        break;
    }
    // The work is done; a mode that would not switch off is a failure too.
    return op.problems == 0 ? 0 : 1;
}

} // namespace cli
