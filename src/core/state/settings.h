// SPDX-License-Identifier: MIT
#pragma once
// The user settings kept in Corrodat.ini: 18 lines "KEY=value", CR LF.
// Colours are 0x00BBGGRR values written as signed decimals.
// Where serial ports have no COM number, the port's device path follows the
// eighteen lines as "PORTPATH=<path>" (only when there is one); readers of the
// eighteen-line file skip it as a line without a known key. A changed access
// code follows as "ACCESSCODE=<salt>:<hash>" (hex, see state/accesscode.h),
// and changed programming codes as "PROGRAMMINGCODE=" and "EXTENDEDCODE=" in
// the same form.
// The places of the windows that the user may resize follow as
// "DUMPPLACE=", "HELPPLACE=", "GRAPHPLACE=" and "SERVICEINFOPLACE=", each
// "left,top,width,height" (the frame's top-left, the client area's size);
// none of these lines holds the text of another key, so readers of the
// eighteen-line file skip them too.

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>

struct Settings {
    int32_t formColour = 8103047;
    int32_t gridColour = 8706451;
    int32_t fontColour = 1118223;
    int32_t progressBarColour = 255;
    int32_t windowState = 0;
    int32_t windowTop = 5;
    int32_t windowHeight = 640;
    int32_t windowWidth = 800;
    int32_t windowLeft = 5;
    int32_t colourNorm = 8706451;
    int32_t colourErr = 5859801;
    int32_t colourBack = 16577999;
    int32_t colourNew = 9362391;
    int32_t colourAll = 255;
    int32_t nextSerialNumber = 0; // NEXTNUMANAL
    int32_t port = 0;             // COM port number, low 8 bits kept
    bool flagVirtualSpeed = false;
    bool oldProtocol = false;    // FlagOldConnect
    QString portPath;            // PORTPATH: device path of the last port, empty if none
    QString accessCodeHash;      // ACCESSCODE: "salt:hash" of a changed code, empty: built-in
    QString programmingCodeHash; // PROGRAMMINGCODE: the same for the programming code
    QString extendedCodeHash;    // EXTENDEDCODE: the same for the extended programming code
    // Where the user left these windows; empty: never closed yet, placed as
    // they place themselves.
    QRect memoryDumpPlace;  // DUMPPLACE
    QRect helpPlace;        // HELPPLACE
    QRect graphPlace;       // GRAPHPLACE
    QRect serviceInfoPlace; // SERVICEINFOPLACE

    bool operator==(const Settings& o) const {
        return formColour == o.formColour && gridColour == o.gridColour &&
               fontColour == o.fontColour && progressBarColour == o.progressBarColour &&
               windowState == o.windowState && windowTop == o.windowTop &&
               windowHeight == o.windowHeight && windowWidth == o.windowWidth &&
               windowLeft == o.windowLeft && colourNorm == o.colourNorm &&
               colourErr == o.colourErr && colourBack == o.colourBack && colourNew == o.colourNew &&
               colourAll == o.colourAll && nextSerialNumber == o.nextSerialNumber &&
               port == o.port && flagVirtualSpeed == o.flagVirtualSpeed &&
               oldProtocol == o.oldProtocol && portPath == o.portPath &&
               accessCodeHash == o.accessCodeHash && programmingCodeHash == o.programmingCodeHash &&
               extendedCodeHash == o.extendedCodeHash && memoryDumpPlace == o.memoryDumpPlace &&
               helpPlace == o.helpPlace && graphPlace == o.graphPlace &&
               serviceInfoPlace == o.serviceInfoPlace;
    }
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The file has eighteen short lines; anything larger is not a settings file.
constexpr qint64 MaxSettingsFileSize = 64 * 1024;

// Reads the file over the defaults already in `s`. A missing or unreadable
// file leaves `s` as it is; a line whose number does not parse is ignored.
// Returns false when the file does not exist or cannot be read. A file that
// is not a regular file or is larger than MaxSettingsFileSize is not read
// at all; that, an unreadable file and a port path that cannot name a port
// add a line to *warnings.
bool loadSettings(const QString& fileName, Settings& s, QStringList* warnings = nullptr);
// Parses the file's text over `s` (the matching rules of LoadSettings).
void parseSettingsText(const QByteArray& text, Settings& s, QStringList* warnings = nullptr);
// The file's exact text: the eighteen lines in order, CR LF, then the
// PORTPATH line when portPath can be stored (see portPathStorable).
QByteArray settingsFileText(const Settings& s);
// A path is written only when it can name a port (not empty, no control
// character, not too long) and holds no key text of the file (which would change another setting
// when read back).
bool portPathStorable(const QString& path);
// A window place is stored and read back only when it is one a window can
// take: width and height 1..MaxPlaceSize, corners within MaxPlaceOffset.
constexpr int MaxPlaceSize = 32767;
constexpr int MaxPlaceOffset = 1000000;
bool windowPlaceStorable(const QRect& place);
// Writes the file atomically; on failure returns false with a reason. A
// non-regular file in its place is never written over.
bool saveSettings(const QString& fileName, const Settings& s, QString* error = nullptr);

// The last port as the settings keep it: a device path in portPath, else
// COM number port ("COMn"); empty when neither is set. On Windows portPath
// is not used: only the COM number.
QString lastPortFromSettings(const Settings& s);
// Stores the last port: a COMn name as port (portPath emptied), any other
// name as portPath (port left as it was, for other readers of the file).
// On Windows only a COMn name is stored, and portPath stays as it was.
void storeLastPort(Settings& s, const QString& port);

// Where the main window goes at start, from the settings and the screen size.
struct WindowPlacement {
    enum State { Normal, Maximized, Minimized } state = Normal;
    bool applyGeometry = false; // set top, left, height, width from the settings
    QRect geometry;             // x = left, y = top
};
WindowPlacement computePlacement(const Settings& s, QSize screen);

// Where a window whose frame (caption included) would stand at `frame` is
// put: there when enough of its top edge lies on one of the screens
// (`screenAreas`, their available areas) for the caption to be seen and
// dragged; otherwise on `primaryArea`, as near the saved place as its size
// allows. A saved place can be off every screen after the monitors changed.
QPoint reachableWindowPosition(const QRect& frame, const QList<QRect>& screenAreas,
                               const QRect& primaryArea);

// Window state as written to the file: 0 normal, 1 maximised, 2 any other.
int windowStateCode(bool maximized, bool normal);
