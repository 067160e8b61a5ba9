// SPDX-License-Identifier: MIT
#pragma once
// The help index: one line per topic, each line a set of fields written as
// an opening character, the value and a closing character.
//
//   [5] <Карта памяти> (map.txt) {1} !830? #Arial$ &32768* %16^ @1| ~true`
//
//   number [ ]   topic 0..255 the line defines      title  < >   contents entry
//   page   ( )   page file in the help folder       listed { }   1: in the contents
//   width  ! ?   window width + 230                 font   # $   font name
//   colour & *   font colour (0x00BBGGRR)           size   % ^   font size
//   bold   @ |   non-zero: bold                     look   ~ `   "TRUE" in any case
//
// A field's value is the text between the first opening character of the
// line and the first closing character; a field counts only when both occur.
// The index ends at the end of the text or at the first line that holds
// neither "[" nor "]".

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace help {

constexpr int TopicCount = 256;
// The width field is stored with this added.
constexpr int WidthOffset = 230;

// The ranges of the number fields; a value outside is a bad field, not
// stored. The listed and bold fields take any 32-bit number (only 1, or not
// 0, counts), the colour a COLORREF written signed or unsigned.
constexpr int MaxWidthField = 100000; // pixels, either sign: wider than any screen
constexpr int MaxFontSize = 1000;     // points, or pixels when negative

struct HelpTopic {
    QString title;
    QString page;
    int listed = 0;
    int width = 0; // already less WidthOffset
    QString fontName;
    qint64 fontColour = 0; // 0x00BBGGRR as written
    int fontSize = 0;
    int bold = 0;
    bool ownLook = false;
};

// Why a line inside the index did not define a topic (the reading goes on).
struct SkippedLine {
    int lineNumber = 0; // 1-based
    QString reason;
};

struct HelpIndex {
    std::array<HelpTopic, TopicCount> topics;
    // The contents list: topic numbers of the listed entries with a title,
    // in ascending order, one per line of the list.
    QList<int> listTopics;
    QList<SkippedLine> skipped;

    // Titles of the contents list, line by line.
    QStringList listTitles() const;
    // The topic of a contents line; -1 outside the list.
    int topicOfLine(int line) const;
    // True for 0..255.
    static bool validTopic(int topic) { return topic >= 0 && topic < TopicCount; }
};

// The value of one field of a line; nullopt when either character is absent.
// A closing character that comes before the opening one gives an empty value.
std::optional<QString> fieldValue(const QString& line, QChar open, QChar close);

// The index from its lines (already decoded).
HelpIndex parseHelpIndex(const QStringList& lines);

// The index file's text: UTF-8 when the bytes are valid UTF-8 (a leading
// byte-order mark dropped), windows-1251 otherwise.
QString decodeHelpIndex(const QByteArray& bytes);

// Lines of a decoded index; "\r\n", "\n" and "\r" all end a line.
QStringList splitIndexLines(const QString& text);

} // namespace help
