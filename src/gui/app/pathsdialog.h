// SPDX-License-Identifier: MIT
#pragma once
// "Переменные окружения": where the program, its help, settings, database
// and archive are, one read-only line each.

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

struct Paths;
namespace help {
struct HelpLocation;
}

class PathsDialog : public QDialog {
    Q_OBJECT
public:
    using Rows = QList<QPair<QString, QString>>; // caption and path, as shown

    PathsDialog(const Rows& rows, QWidget* parent = nullptr);

    // The lines for these paths; the help is the index file actually used
    // (or, when there is none, the place looked at first).
    static Rows rowsFor(const Paths& paths, const help::HelpLocation& help);
};
