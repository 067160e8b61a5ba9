#pragma once
// The user settings kept in Corrodat.ini: 18 lines "KEY=value", CR LF.
// Colours are 0x00BBGGRR values written as signed decimals.

#include <QByteArray>
#include <QRect>
#include <QSize>
#include <QString>
#include <cstdint>

struct Settings {
    int32_t FORMCOLOR = 8103047;
    int32_t GRIDCOLOR = 8706451;
    int32_t FONTCOLOR = 1118223;
    int32_t PROGRESSBARCOLOR = 255;
    int32_t WINDOWSTATE = 0;
    int32_t WINDOWTOP = 5;
    int32_t WINDOWHEIGHT = 640;
    int32_t WINDOWWIDTH = 800;
    int32_t WINDOWLEFT = 5;
    int32_t COLORNORM = 8706451;
    int32_t COLORERR = 5859801;
    int32_t COLORBACK = 16577999;
    int32_t COLORNEW = 9362391;
    int32_t COLORALL = 255;
    int32_t NextSerialNumber = 0; // NEXTNUMANAL
    int32_t PORT = 0;             // COM port number, low 8 bits kept
    bool FlagVirtualSpeed = false;
    bool OldProtocol = false; // FlagOldConnect
    // Device path of the last analyzer port where ports have no COM number
    // (an extra key after the eighteen lines).
    QString PortPath;
};

// Reads the file over the defaults already in `s`. A missing or unreadable
// file leaves `s` as it is; a line whose number does not parse is ignored.
// Returns false when the file does not exist or cannot be read.
bool LoadSettings(const QString& fileName, Settings& s);
// Parses the file's text over `s` (the matching rules of LoadSettings).
void ParseSettingsText(const QByteArray& text, Settings& s);
// The file's exact text: the eighteen lines in order, CR LF.
QByteArray SettingsFileText(const Settings& s);
// Writes the file atomically; on failure returns false with a reason.
bool SaveSettings(const QString& fileName, const Settings& s, QString* error = nullptr);

// Where the main window goes at start, from the settings and the screen size.
struct WindowPlacement {
    enum State { Normal, Maximized, Minimized } state = Normal;
    bool applyGeometry = false; // set top, left, height, width from the settings
    QRect geometry;             // x = left, y = top
};
WindowPlacement ComputePlacement(const Settings& s, QSize screen);

// Window state as written to the file: 0 normal, 1 maximised, 2 any other.
int WindowStateCode(bool maximized, bool normal);
