// SPDX-License-Identifier: MIT
#pragma once
// Whether a port can be opened now, as the port list tells the user, with a
// hint on how to get rights to a port refused for lack of them; and why the
// search of the analyzer found nothing on the ports it tried.

#include "link/seriallink.h"

#include <QList>
#include <QString>

struct PortAccess {
    OpenFailure state = OpenFailure::None;
    QString text; // short state: free, busy, no rights, ...
    QString hint; // what to do about it; empty when nothing is needed
};

// The group that owns a device file (usually dialout), empty when unknown.
QString portGroup(const QString& path);
// The description of `state` for port `name`; `group` owns the device.
PortAccess describePortAccess(OpenFailure state, const QString& name, const QString& group);
// One line of the port list: the name and its state.
QString portListLine(const QString& name, const PortAccess& access);

// What the search found on a port where it did not find the analyzer.
enum class PortOutcome {
    Missing,   // the port is not there (any more)
    Denied,    // the user may not open it
    Busy,      // another program holds it
    NotOpened, // refused for another reason, or its line could not be set
    NoReply,   // opened, but nothing answered the identification
    Stranger,  // something answered, but not the analyzer
};
// The outcome of a port that could not be opened.
PortOutcome outcomeOfOpen(OpenFailure failure);

struct PortTrial {
    QString port;
    PortOutcome outcome = PortOutcome::NoReply;
    // Denied: the group whose members may use the device; empty when
    // joining none would help (only its owner may, or no device file).
    QString group;
};

// The group whose members may read and write the device file at `path`,
// empty when there is none to join (not a device path, only the owner may,
// the group is root's).
QString accessGroup(const QString& path);
// Why the analyzer was not found on the port, as the error message says it:
// "нет ответа", "порт занят другой программой", ...
QString portTrialText(const PortTrial& trial);
// The lines the search's error message adds after its text, separated by
// the message dialog's line break "$": the ports tried, each with why (at
// most MaxTrialLines of them, then how many more), or that there were no
// ports to try.
QString triedPortsText(const QList<PortTrial>& trials);
constexpr int MaxTrialLines = 7; // the dialog shows ten lines at most
