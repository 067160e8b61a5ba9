// SPDX-License-Identifier: MIT
#pragma once
// Programming an indicator through the analyzer: its 64-byte image built from
// the programming window's fields (and, element by element, from the element
// window's dates), the analyzer's programming mode, the connection test and
// the run that transfers the image, writes it into the indicator, reads it
// back and verifies it byte by byte. Also the plain read of the connected
// indicator's memory. The window, the command-line tool and the tests all run
// these; what the window shows of a run goes through ProgrammingView.

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>

class ErrorState;
struct Settings;
class Exchange;
class Operator;

namespace indicatorprogramming {

constexpr int ImageSize = 64;
using Image = std::array<uint8_t, ImageSize>;

// 1 for the built image, 64 bytes sent, 64 bytes verified.
constexpr int ProgressMaximum = 1 + ImageSize + ImageSize;
// The pause between the stages of a run.
constexpr int StagePauseMs = 1000;
// The silence the analyzer gets to write the indicator's memory.
constexpr int WriteSilenceMs = 500;

// Identification numbers an indicator can carry: 24 bits, and 0 is the
// mark of an empty page.
constexpr uint32_t MinIndicatorNumber = 1;
constexpr uint32_t MaxIndicatorNumber = 16777215;
constexpr int MinElementCount = 2;
constexpr int MaxElementCount = 16;
constexpr int MinThickness = 50;
constexpr int MaxThickness = 300;

// The fields of the programming window as typed.
struct ProgrammingFields {
    bool monolith = true;                           // "Монолит"
    QString firstThickness = QStringLiteral("200"); // "Толщина первого ЭИ, мк"
    QString thickness = QStringLiteral("100");      // "Толщина ЭИ, мк"
    QString count = QStringLiteral("10"); // "Количество ЭИ, включая нулевой"
    QString number;                       // "Номер индикатора"
};

// One row of the element window: day, month, year as typed.
struct DateFields {
    QString day = QStringLiteral("0");
    QString month = QStringLiteral("0");
    QString year = QStringLiteral("0");
};

// The element window: the release date ("Дата изготовления"), then the
// initialisation date and the activation dates of elements 1..9.
constexpr int ElementDateRows = 10; // initialisation date + 9 elements
struct ElementDates {
    DateFields release{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("6")};
    std::array<DateFields, ElementDateRows> dates{}; // [0] initialisation, [k] element k
};

// Who may open the programming window: asks for the code ("Ввод пароля",
// masked). The programming code opens it in normal mode only, the extended
// code with element-by-element mode available; anything else, or a
// cancelled box, opens nothing and says nothing.
enum class Access { Denied, Normal, Extended };
Access askAccess(Operator& op, const Settings& settings);

// The warnings of the field checks, in the order they are made.
QString countWarning(); // "Не введено или неверное количество ИЭ ДЗМ"
QString thicknessWarning(); // "Не введена или неверная толщина ИЭ ДЗМ"
QString numberWarning();    // "Не введен или неверный номер ДЗМ"
QString firstThicknessWarning(); // "Не введен или неверный шаг толщины ИЭ ДЗМ"

// The image of the fields. Each refused field is said at once (a warning,
// or error 206 for an element-window field that is not a number of 0..255)
// and gives nullopt; nothing else is checked after it. `elements` null:
// normal mode (release date = today).
std::optional<Image> buildImage(ErrorState& errors, Operator& op, const ProgrammingFields& fields,
                                const ElementDates* elements, const QDate& today);

// What a run stopped by the user says once the write into the indicator
// went out (also the reset's): "Индикатор мог быть записан частично:
// проверьте его и запишите снова." A warning, after "Операция прервана.".
QString partialWriteText();

// The text of a verification mismatch at `index`.
QString mismatchText(int index, uint8_t expected, uint8_t read);
// "AT" followed by the connection test's two device bytes in decimal.
QString deviceText(uint8_t first, uint8_t second);

// What the programming window shows of a run.
class ProgrammingView {
public:
    virtual ~ProgrammingView() = default;
    // The stage label and its colour (green, or red after a mismatch).
    virtual void setStage(const QString& text, bool red) = 0;
    // The device label ("AT...").
    virtual void setDevice(const QString& text) = 0;
    // The run's progress bar: its position (0..ProgressMaximum) and whether
    // it is shown.
    virtual void setProgress(int position, bool visible) = 0;
};

// A view that only keeps what it was told; the command-line tool and the
// tests use it.
class RecordedView : public ProgrammingView {
public:
    QString stage = QStringLiteral("  ");
    bool red = false;
    QString device = QStringLiteral("   ");
    int progress = 0;
    bool progressVisible = false;
    int highestProgress = 0;
    QStringList stages; // every stage text in order

    void setStage(const QString& text, bool isRed) override;
    void setDevice(const QString& text) override { device = text; }
    void setProgress(int position, bool visible) override;
};

// "Разрешить" / "Запретить": the servicing device's configuration mode off
// first when the analyzer knows the new commands, then the indicator's
// programming mode on or off. False after a failure (said). A mode-on that
// went out without an answer (lost, or stopped by the user) is followed by
// the mode-off, whose own outcome is not said. Refused while another
// operation runs.
bool setProgrammingMode(Exchange& ex, Operator& op, bool on);

// "Проверить": whether an indicator is on the cable; the device label gets
// its text when it is. Says "Индикатор подключен." or "Индикатор не
// подключен." (information). nullopt when the analyzer did not answer the
// test (said).
std::optional<bool> checkConnection(Exchange& ex, Operator& op, ProgrammingView& view);

enum class RunResult {
    Failed,   // stopped by a refusal or an exchange failure (said)
    Mismatch, // went through, some bytes differ (each said)
    Verified, // every byte read back as written
};

// "Программировать": the whole run, as described at the top.
RunResult program(Exchange& ex, Operator& op, ProgrammingView& view,
                  const ProgrammingFields& fields, const ElementDates* elements,
                  const QDate& today);

// The memory of the connected indicator: 41, then byte by byte with 23.
// nullopt after a failure (said) or when no indicator is connected
// ("Индикатор не подключен.", a warning). Run inside programming mode.
std::optional<Image> readIndicator(Exchange& ex, Operator& op);

} // namespace indicatorprogramming
