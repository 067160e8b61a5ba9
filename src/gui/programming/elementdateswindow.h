// SPDX-License-Identifier: MIT
#pragma once
// ElementDatesWindow: the dates that element-by-element programming writes
// into an indicator, typed as day, month and year: the release date, the
// initialisation date and the activation dates of elements 1 to 9. Stays on
// top of the programming window and is not modal; "Close" (and Escape) only
// hide it, the typed dates stay.

#include "programming/indicatorprogramming.h"

#include <QWidget>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

class ElementDatesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int RowCount = 1 + indicatorprogramming::ElementDateRows; // 11

    explicit ElementDatesWindow(QWidget* parent = nullptr);

    // The fields as typed.
    indicatorprogramming::ElementDates dates() const;

    // Row 0 the release date, row 1 the initialisation date, rows 2..10
    // elements 1..9; columns day, month, year.
    std::array<std::array<QLineEdit*, 3>, RowCount> fields{};
    std::array<QLabel*, RowCount> rowLabels{};
    QPushButton* closeButton = nullptr;

protected:
    // Shown beside the window that opened it.
    void showEvent(QShowEvent* event) override;

private:
    void placeBesideOwner();
};
