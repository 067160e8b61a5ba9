#pragma once
// Whether a port can be opened now, as the port list tells the user, with a
// hint on how to get rights to a port refused for lack of them.

#include "link/seriallink.h"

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
