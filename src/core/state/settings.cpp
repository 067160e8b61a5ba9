// SPDX-License-Identifier: MIT
#include "state/settings.h"

#include "files/atomicfile.h"
#include "files/pathcheck.h"
#include "link/portname.h"
#include "link/serialdriver.h"
#include "state/accesscode.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <limits>

namespace {

// Keys in the order in which a line is tested against them. A line matches
// every key whose text (with its "=") it contains anywhere; all of them take
// the text after the line's first "=".
enum class KeyKind { Number, Port, Flag, Path, AccessCode, Place };

struct KeyDef {
    const char* text;
    KeyKind kind;
    int32_t Settings::*number;                         // Number keys
    bool Settings::*flag;                              // Flag keys
    accesscode::Kind code = accesscode::Kind::Service; // AccessCode keys
    QRect Settings::*place = nullptr;                  // Place keys
};

constexpr KeyDef num(const char* text, int32_t Settings::*m) {
    return {text, KeyKind::Number, m, nullptr};
}

const std::array<KeyDef, 26> ReadKeys = {{
    num("FORMCOLOR=", &Settings::formColour),
    num("GRIDCOLOR=", &Settings::gridColour),
    num("FONTCOLOR=", &Settings::fontColour),
    num("PROGRESSBARCOLOR=", &Settings::progressBarColour),
    num("COLORNORM=", &Settings::colourNorm),
    num("COLORERR=", &Settings::colourErr),
    num("COLORBACK=", &Settings::colourBack),
    num("COLORNEW=", &Settings::colourNew),
    num("COLORALL=", &Settings::colourAll),
    num("NEXTNUMANAL=", &Settings::nextSerialNumber),
    num("WINDOWSTATE=", &Settings::windowState),
    num("WINDOWTOP=", &Settings::windowTop),
    num("WINDOWLEFT=", &Settings::windowLeft),
    num("WINDOWWIDTH=", &Settings::windowWidth),
    num("WINDOWHEIGHT=", &Settings::windowHeight),
    {"PORT=", KeyKind::Port, &Settings::port, nullptr},
    {"FlagVirtualSpeed=", KeyKind::Flag, nullptr, &Settings::flagVirtualSpeed},
    {"FlagOldConnect=", KeyKind::Flag, nullptr, &Settings::oldProtocol},
    {"PORTPATH=", KeyKind::Path, nullptr, nullptr},
    {"ACCESSCODE=", KeyKind::AccessCode, nullptr, nullptr, accesscode::Kind::Service},
    {"PROGRAMMINGCODE=", KeyKind::AccessCode, nullptr, nullptr, accesscode::Kind::Programming},
    {"EXTENDEDCODE=", KeyKind::AccessCode, nullptr, nullptr, accesscode::Kind::Extended},
    {"DUMPPLACE=", KeyKind::Place, nullptr, nullptr, {}, &Settings::memoryDumpPlace},
    {"HELPPLACE=", KeyKind::Place, nullptr, nullptr, {}, &Settings::helpPlace},
    {"GRAPHPLACE=", KeyKind::Place, nullptr, nullptr, {}, &Settings::graphPlace},
    {"SERVICEINFOPLACE=", KeyKind::Place, nullptr, nullptr, {}, &Settings::serviceInfoPlace},
}};

// The key of each access code's line.
const char* accessCodeKey(accesscode::Kind kind) {
    for (const KeyDef& k : ReadKeys)
        if (k.kind == KeyKind::AccessCode && k.code == kind) return k.text;
    return "ACCESSCODE=";
}

constexpr accesscode::Kind AccessCodeKinds[] = {
    accesscode::Kind::Service, accesscode::Kind::Programming, accesscode::Kind::Extended};

// A signed decimal integer in 32 bits, nothing else; spaces and tabs around it
// are allowed (hand-edited files). Anything else is refused.
bool parseInt32(const QByteArray& raw, int32_t& out) {
    const QByteArray v = raw.trimmed();
    int i = 0;
    bool negative = false;
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) {
        negative = v[i] == '-';
        ++i;
    }
    if (i == v.size()) return false;
    int64_t value = 0;
    const int64_t limit = negative ? -int64_t(std::numeric_limits<int32_t>::min())
                                   : int64_t(std::numeric_limits<int32_t>::max());
    for (; i < v.size(); ++i) {
        const char c = v[i];
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
        if (value > limit) return false;
    }
    out = static_cast<int32_t>(negative ? -value : value);
    return true;
}

// "left,top,width,height"; anything else, or a place no window can take, is
// refused.
bool parsePlace(const QByteArray& value, QRect& out) {
    const QList<QByteArray> parts = value.split(',');
    if (parts.size() != 4) return false;
    int32_t n[4];
    for (int i = 0; i < 4; ++i)
        if (!parseInt32(parts[i], n[i])) return false;
    const QRect place(n[0], n[1], n[2], n[3]);
    if (!windowPlaceStorable(place)) return false;
    out = place;
    return true;
}

void applyLine(const QByteArray& line, Settings& s, QStringList* warnings) {
    const int eq = line.indexOf('=');
    if (eq < 0) return;
    const QByteArray value = line.mid(eq + 1);
    for (const KeyDef& k : ReadKeys) {
        if (!line.contains(k.text)) continue;
        switch (k.kind) {
        case KeyKind::Number: {
            int32_t n;
            if (parseInt32(value, n)) s.*k.number = n;
            break;
        }
        case KeyKind::Port: {
            int32_t n;
            if (parseInt32(value, n)) s.*k.number = n & 0xFF;
            break;
        }
        case KeyKind::Flag:
            s.*k.flag = value.trimmed().toUpper() == "TRUE";
            break;
        case KeyKind::Path: {
            // A path with a NUL or a line break in it would reach the port's
            // lock file and the system calls as it stands.
            const QString path = QString::fromUtf8(value);
            const QString problem = portNameProblem(path);
            if (problem.isEmpty())
                s.portPath = path;
            else if (warnings)
                *warnings << QStringLiteral("Строка PORTPATH файла настроек пропущена: ") +
                                 problem + QLatin1Char('.');
            break;
        }
        case KeyKind::AccessCode: {
            // Only a well-formed record replaces the built-in code; a damaged
            // one would lock its commands for good.
            const QString record = QString::fromLatin1(value.trimmed());
            if (accesscode::recordValid(record)) {
                accesscode::storedRecord(s, k.code) = record;
            } else if (warnings) {
                QByteArray key(k.text);
                key.chop(1);
                *warnings << QStringLiteral("Строка ") + QString::fromLatin1(key) +
                                 QStringLiteral(
                                     " файла настроек пропущена: действует пароль по умолчанию.");
            }
            break;
        }
        case KeyKind::Place: {
            QRect place;
            if (parsePlace(value, place)) s.*k.place = place;
            break;
        }
        }
    }
}

} // namespace

bool windowPlaceStorable(const QRect& place) {
    return place.width() >= 1 && place.width() <= MaxPlaceSize && place.height() >= 1 &&
           place.height() <= MaxPlaceSize && qAbs(place.left()) <= MaxPlaceOffset &&
           qAbs(place.top()) <= MaxPlaceOffset;
}

void parseSettingsText(const QByteArray& text, Settings& s, QStringList* warnings) {
    // CR LF, LF and a lone CR all end a line; a trailing CR never reaches a value.
    int start = 0;
    const int n = text.size();
    while (start < n) {
        int end = start;
        while (end < n && text[end] != '\n' && text[end] != '\r')
            ++end;
        if (end > start) applyLine(text.mid(start, end - start), s, warnings);
        start = end + 1;
    }
}

bool loadSettings(const QString& fileName, Settings& s, QStringList* warnings) {
    const auto ignored = [&](const QString& why) {
        if (warnings)
            *warnings << QStringLiteral("Файл настроек ") + QDir::toNativeSeparators(fileName) +
                             QStringLiteral(" не прочитан: ") + why +
                             QStringLiteral(". Используются настройки по умолчанию.");
        return false;
    };
    // A device, a pipe, a folder or a broken link in its place is never
    // read: /dev/zero would never end, a pipe would block the open.
    const files::PathCheck path = files::checkPath(fileName);
    if (path.kind == files::PathKind::Missing) return false;
    if (!path.readable()) return ignored(path.problem);
    const QFileInfo info(path.target);
    if (info.size() > MaxSettingsFileSize)
        return ignored(QStringLiteral("размер %1 байт, допустимо не более %2")
                           .arg(info.size())
                           .arg(MaxSettingsFileSize));
    QFile f(path.target);
    if (!f.open(QIODevice::ReadOnly)) return ignored(f.errorString());
    // Never more than the limit, even when the file grows meanwhile.
    const QByteArray text = f.read(MaxSettingsFileSize + 1);
    if (f.error() != QFileDevice::NoError) return ignored(f.errorString());
    if (text.size() > MaxSettingsFileSize)
        return ignored(QStringLiteral("размер больше %1 байт").arg(MaxSettingsFileSize));
    parseSettingsText(text, s, warnings);
    return true;
}

bool portPathStorable(const QString& path) {
    if (!portNameProblem(path).isEmpty()) return false;
    const QByteArray utf8 = path.toUtf8();
    for (const KeyDef& k : ReadKeys) {
        if (utf8.contains(k.text)) return false;
    }
    return true;
}

QByteArray settingsFileText(const Settings& s) {
    QByteArray out;
    const auto number = [&out](const char* key, int32_t v) {
        out += key;
        out += QByteArray::number(v);
        out += "\r\n";
    };
    const auto flag = [&out](const char* key, bool v) {
        out += key;
        out += v ? "TRUE" : "FALSE";
        out += "\r\n";
    };
    number("FORMCOLOR=", s.formColour);
    number("GRIDCOLOR=", s.gridColour);
    number("FONTCOLOR=", s.fontColour);
    number("PROGRESSBARCOLOR=", s.progressBarColour);
    number("WINDOWSTATE=", s.windowState);
    number("WINDOWTOP=", s.windowTop);
    number("WINDOWHEIGHT=", s.windowHeight);
    number("WINDOWWIDTH=", s.windowWidth);
    number("WINDOWLEFT=", s.windowLeft);
    number("COLORNORM=", s.colourNorm);
    number("COLORERR=", s.colourErr);
    number("COLORBACK=", s.colourBack);
    number("COLORNEW=", s.colourNew);
    number("COLORALL=", s.colourAll);
    number("NEXTNUMANAL=", s.nextSerialNumber);
    number("PORT=", s.port);
    flag("FlagVirtualSpeed=", s.flagVirtualSpeed);
    flag("FlagOldConnect=", s.oldProtocol);
    if (portPathStorable(s.portPath)) {
        out += "PORTPATH=";
        out += s.portPath.toUtf8();
        out += "\r\n";
    }
    for (const accesscode::Kind kind : AccessCodeKinds) {
        const QString& record = accesscode::storedRecord(s, kind);
        if (!accesscode::recordValid(record)) continue;
        out += accessCodeKey(kind);
        out += record.toLatin1();
        out += "\r\n";
    }
    for (const KeyDef& k : ReadKeys) {
        if (k.kind != KeyKind::Place) continue;
        const QRect& place = s.*k.place;
        if (!windowPlaceStorable(place)) continue;
        out += k.text;
        out += QByteArray::number(place.left()) + ',' + QByteArray::number(place.top()) + ',' +
               QByteArray::number(place.width()) + ',' + QByteArray::number(place.height());
        out += "\r\n";
    }
    return out;
}

bool saveSettings(const QString& fileName, const Settings& s, QString* error) {
    const auto fail = [&](const QString& reason) {
        if (error) *error = QDir::toNativeSeparators(fileName) + QStringLiteral(": ") + reason;
        return false;
    };
    // Written beside and renamed over the old file: a failed write leaves the
    // previous settings whole. Whatever stands there in place of a file (a
    // device, a folder, a link to one or a broken link) is left alone.
    QString reason;
    if (!files::writeFileAtomically(fileName, settingsFileText(s), &reason)) return fail(reason);
    return true;
}

WindowPlacement computePlacement(const Settings& s, QSize screen) {
    WindowPlacement p;
    switch (s.windowState) {
    case 1:
        p.state = WindowPlacement::Maximized;
        break;
    case 2:
        p.state = WindowPlacement::Minimized;
        break;
    default: // 0 and unknown values: the form's own state, normal
        p.state = WindowPlacement::Normal;
        break;
    }
    if (screen.height() < s.windowHeight || screen.width() < s.windowWidth) {
        p.state = WindowPlacement::Maximized;
    } else if (s.windowState == 0) {
        p.applyGeometry = true;
        p.geometry = QRect(s.windowLeft, s.windowTop, s.windowWidth, s.windowHeight);
    }
    return p;
}

QPoint reachableWindowPosition(const QRect& frame, const QList<QRect>& screenAreas,
                               const QRect& primaryArea) {
    // Enough of the caption to take hold of it (the whole of a narrower one).
    constexpr int GripWidth = 100;
    const QRect topEdge(frame.left(), frame.top(), frame.width(), 1);
    const int grip = qMin(GripWidth, frame.width());
    for (const QRect& area : screenAreas)
        if ((topEdge & area).width() >= grip && grip > 0) return frame.topLeft();
    if (primaryArea.isEmpty()) return frame.topLeft();
    // Inside the primary screen's area; a frame larger than it keeps its
    // top-left corner (the caption) on the screen.
    const int x =
        qMax(primaryArea.left(),
             qMin(frame.left(), primaryArea.left() + primaryArea.width() - frame.width()));
    const int y =
        qMax(primaryArea.top(),
             qMin(frame.top(), primaryArea.top() + primaryArea.height() - frame.height()));
    return {x, y};
}

int windowStateCode(bool maximized, bool normal) {
    if (maximized) return 1;
    return normal ? 0 : 2;
}

// ---- the last port: COM numbers and Linux device paths ---------------------
// The settings file keeps the COM number as PORT=n, as the program always
// has; PORTPATH= is the Linux extra for a port without one. Windows names
// its ports COMn only: there PORTPATH is neither used (a path from a Linux
// copy of the file names no port here) nor changed (so that the Linux copy
// keeps it), and a name that is no COM port is not stored.
QString lastPortFromSettings(const Settings& s) {
#ifndef Q_OS_WIN
    if (!s.portPath.isEmpty()) return s.portPath;
#endif
    const int n = s.port & 0xFF;
    return n > 0 ? QStringLiteral("COM") + QString::number(n) : QString();
}

void storeLastPort(Settings& s, const QString& port) {
    const int n = SerialDriver::portNumber(port);
    if (port.startsWith(QLatin1String("COM")) && n > 0 && n <= 255) {
        s.port = n;
#ifndef Q_OS_WIN
        s.portPath.clear();
#endif
    } else {
#ifndef Q_OS_WIN
        s.portPath = port;
#endif
    }
}
// ---------------------------------------------------------------------------
