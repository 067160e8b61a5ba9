// SPDX-License-Identifier: MIT
#include "programming/elementdateswindow.h"

#include "kit/screenfit.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>

namespace {
// Builds a tool window with a grid of text fields, three to a row, preset from a default
// ElementDates, and hands their text back through dates(). The constructor and dates() must agree
// on the row order: row 0 is the release date and row r is dates[r - 1]. Closing only hides the
// window, so the fields keep their text; each show places it beside its owner again.
constexpr int FieldWidth = 48;
} // namespace

ElementDatesWindow::ElementDatesWindow(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("ElementDatesWindow"));
    setWindowTitle(QStringLiteral("Элементы индикации"));

    auto* grid = new QGridLayout(this);
    const QStringList headings{QStringLiteral("День"), QStringLiteral("Месяц"),
                               QStringLiteral("Год")};
    // Grid row 0 holds the headings and grid column 0 the captions, so field (r, c) sits in cell
    // (r + 1, c + 1).
    for (int c = 0; c < 3; ++c) {
        auto* h = new QLabel(headings[c], this);
        h->setAlignment(Qt::AlignCenter);
        grid->addWidget(h, 0, c + 1);
    }
    const indicatorprogramming::ElementDates defaults;
    for (int r = 0; r < RowCount; ++r) {
        QString name;
        const indicatorprogramming::DateFields* preset = nullptr;
        if (r == 0) {
            name = QStringLiteral("Дата изготовления");
            preset = &defaults.release;
        } else if (r == 1) {
            name = QStringLiteral("Дата инициализации");
            preset = &defaults.dates[0];
        } else {
            // Row 2 is element 1 and takes dates[1], since dates[0] is the initialisation date;
            // row 10 is element 9 with dates[9].
            name = QStringLiteral("Элемент индикации %1").arg(r - 1);
            preset = &defaults.dates[size_t(r - 1)];
        }
        rowLabels[size_t(r)] = new QLabel(name, this);
        grid->addWidget(rowLabels[size_t(r)], r + 1, 0);
        const QString values[3] = {preset->day, preset->month, preset->year};
        for (int c = 0; c < 3; ++c) {
            auto* edit = new QLineEdit(values[c], this);
            edit->setObjectName(QStringLiteral("field%1_%2").arg(r).arg(c));
            // "Дата изготовления, день": the row's caption and the column's.
            edit->setAccessibleName(name + QStringLiteral(", ") + headings[c].toLower());
            edit->setFixedWidth(FieldWidth);
            edit->setAlignment(Qt::AlignRight);
            fields[size_t(r)][size_t(c)] = edit;
            grid->addWidget(edit, r + 1, c + 1);
        }
    }
    closeButton = new QPushButton(QStringLiteral("Close"), this);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    grid->addWidget(closeButton, RowCount + 1, 1, 1, 3);
    connect(closeButton, &QPushButton::clicked, this, &QWidget::hide);
    // A plain QWidget, unlike a QDialog, does not react to Escape by itself.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

void ElementDatesWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Runs at each show, so the window follows an owner that has moved, and a place it was dragged
    // to is not kept.
    placeBesideOwner();
}

void ElementDatesWindow::placeBesideOwner() {
    // Right of the window that opened it (left where the screen ends
    // first), wholly on that window's screen.
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (!owner) return;
    const QRect beside = owner->frameGeometry();
    const QRect area = screenfit::areaAt(beside.center());
    QRect frame = frameGeometry();
    // QRect::right() is the last column inside: an owner at x = 100 and 600 wide has right() 699,
    // so this frame starts at 700.
    frame.moveTopLeft(QPoint(beside.right() + 1, beside.top()));
    // An empty area means that no screen is known; the right side is then kept.
    if (!area.isEmpty() && frame.right() > area.right()) frame.moveRight(beside.left() - 1);
    // Where neither side has room this pulls the frame back onto the screen, even if it then
    // covers part of the owner.
    move(screenfit::keptWithin(frame, area));
}

// Passes the text on exactly as typed; nothing is checked or trimmed here, so a caller may get
// empty or non-numeric fields.
indicatorprogramming::ElementDates ElementDatesWindow::dates() const {
    indicatorprogramming::ElementDates d;
    const auto row = [this](int r) {
        return indicatorprogramming::DateFields{fields[size_t(r)][0]->text(),
                                                fields[size_t(r)][1]->text(),
                                                fields[size_t(r)][2]->text()};
    };
    d.release = row(0);
    for (int r = 0; r < indicatorprogramming::ElementDateRows; ++r)
        d.dates[size_t(r)] = row(r + 1);
    return d;
}
