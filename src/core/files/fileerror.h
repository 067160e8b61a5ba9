// SPDX-License-Identifier: MIT
#pragma once
// Why a file operation failed, in the user's language. Qt's own reason
// (errorString()) is the system's English text; the kind of failure it
// records is enough for the user to know what to look at.

#include <QString>

class QFileDevice;

namespace files {

// The reason for the last failure of `file` ("на диске нет места"); a
// failed open also says when the folder is missing or may not be written.
// Never empty: a failure without a kind is an unknown input/output error.
QString failureReason(const QFileDevice& file);

} // namespace files
