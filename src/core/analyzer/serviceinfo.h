// SPDX-License-Identifier: MIT
#pragma once
// The analyzer's service information: its firmware version in the status
// line, and the list of every service value and the occupancy of its 500
// record pages, read one request after the other. The list is what the
// service information window shows and what corrodat-cli prints.

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

class Exchange;
class Operator;

namespace serviceinfo {

// Text colours of the list, as numbers of the fixed colour table below.
enum TextColour : int { Black = 0, Green = 2, Red = 9, Blue = 11 };
constexpr int ColourTableSize = 15;
// The colour table: black, maroon, green, olive, navy, purple, teal, grey,
// silver, red, lime, blue, fuchsia, aqua, white, as 0x00BBGGRR values.
// Numbers outside the table give black.
uint32_t colourRef(int colourNumber);
// "black", "green", "red", "blue" and the other English names.
QString colourName(int colourNumber);

struct Line {
    QString name = QStringLiteral(" ");
    QString value = QStringLiteral(" ");
    int nameColour = Black;
    int valueColour = Black;
};

// The two-column list: 600 rows, filled from the top.
class ServiceList {
public:
    static constexpr int RowCount = 600;

    ServiceList();
    // Every cell back to a single space, both colours black, filling from
    // row 0 again.
    void clear();
    // Writes " " + name and " " + value (each without its leading spaces)
    // into the next row with the two colours and moves on. Past the last row
    // nothing is written.
    void addLine(const QString& name, const QString& value, int valueColour = Black,
                 int nameColour = Black);
    // The row where the next line goes; moving back leaves a row to fill
    // later (the old analyzer's page count).
    int nextRow() const { return next_; }
    void setNextRow(int row) { next_ = row; }
    // Rows filled so far: the highest row written + 1.
    int filledRows() const { return filled_; }

    const Line& row(int i) const { return rows_[i]; }
    const QList<Line>& rows() const { return rows_; }

private:
    QList<Line> rows_;
    int next_ = 0;
    int filled_ = 0;
};

// "Версия ПО анализатора 12.10.30" in the status line; returns it, or
// nullopt when the analyzer could not say (the error or "not recognised"
// has been shown). Refused (nullopt) while another operation runs.
std::optional<QString> readFirmwareVersion(Exchange& ex, Operator& op);

// Reads the whole list. The status line says "Чтение служебной информации
// анализатора" meanwhile; the page occupancy moves the progress bar. Any
// failure has been shown when it returns nullopt, and the list is not to be
// shown then. Refused (nullopt) while another operation runs.
std::optional<ServiceList> readServiceInformation(Exchange& ex, Operator& op);

} // namespace serviceinfo
