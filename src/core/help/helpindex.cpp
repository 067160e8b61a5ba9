// SPDX-License-Identifier: MIT
#include "help/helpindex.h"

#include <QStringDecoder>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

#include <limits>

namespace help {

QStringList HelpIndex::listTitles() const {
    QStringList titles;
    titles.reserve(listTopics.size());
    for (int topic : listTopics)
        titles << topics[size_t(topic)].title;
    return titles;
}

int HelpIndex::topicOfLine(int line) const {
    if (line < 0 || line >= listTopics.size()) return -1;
    return listTopics.at(line);
}

std::optional<QString> fieldValue(const QString& line, QChar open, QChar close) {
    const qsizetype start = line.indexOf(open);
    const qsizetype end = line.indexOf(close);
    if (start < 0 || end < 0) return std::nullopt;
    if (end <= start) return QString();
    return line.mid(start + 1, end - start - 1);
}

namespace {

// A number field within [least, most]; anything else (not a number, or a
// number out of range) is a bad field and is not stored.
std::optional<qint64> integerField(const QString& line, QChar open, QChar close, qint64 least,
                                   qint64 most) {
    const std::optional<QString> text = fieldValue(line, open, close);
    if (!text) return std::nullopt;
    bool ok = false;
    const qint64 value = text->trimmed().toLongLong(&ok);
    if (!ok || value < least || value > most) return std::nullopt;
    return value;
}

constexpr qint64 IntLeast = std::numeric_limits<int>::min();
constexpr qint64 IntMost = std::numeric_limits<int>::max();

} // namespace

HelpIndex parseHelpIndex(const QStringList& lines) {
    HelpIndex index;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        const bool hasOpen = line.contains(QLatin1Char('['));
        const bool hasClose = line.contains(QLatin1Char(']'));
        if (!hasOpen && !hasClose) break; // the end of the index
        if (!hasOpen || !hasClose) {
            index.skipped.append({i + 1, QStringLiteral("номер раздела не закрыт скобкой")});
            continue;
        }
        const QString numberText = fieldValue(line, QLatin1Char('['), QLatin1Char(']'))->trimmed();
        bool ok = false;
        const int topic = numberText.toInt(&ok);
        if (!ok) {
            index.skipped.append({i + 1, QStringLiteral("номер раздела \"") + numberText +
                                             QStringLiteral("\" не число")});
            continue;
        }
        if (!HelpIndex::validTopic(topic)) {
            index.skipped.append({i + 1, QStringLiteral("номер раздела ") + numberText +
                                             QStringLiteral(" вне 0..255")});
            continue;
        }
        HelpTopic& t = index.topics[size_t(topic)];
        // Only the fields the line carries are stored; a later line for the
        // same topic changes just the fields it names. A number field that is
        // not a number, or lies outside its range, is not stored.
        if (auto v = fieldValue(line, QLatin1Char('<'), QLatin1Char('>'))) t.title = *v;
        if (auto v = fieldValue(line, QLatin1Char('('), QLatin1Char(')'))) t.page = *v;
        if (auto v = integerField(line, QLatin1Char('{'), QLatin1Char('}'), IntLeast, IntMost))
            t.listed = int(*v);
        if (auto v = integerField(line, QLatin1Char('!'), QLatin1Char('?'), -MaxWidthField,
                                  MaxWidthField))
            t.width = int(*v - WidthOffset);
        if (auto v = fieldValue(line, QLatin1Char('#'), QLatin1Char('$'))) t.fontName = *v;
        if (auto v = integerField(line, QLatin1Char('&'), QLatin1Char('*'), IntLeast,
                                  std::numeric_limits<quint32>::max()))
            t.fontColour = *v;
        if (auto v =
                integerField(line, QLatin1Char('%'), QLatin1Char('^'), -MaxFontSize, MaxFontSize))
            t.fontSize = int(*v);
        if (auto v = integerField(line, QLatin1Char('@'), QLatin1Char('|'), IntLeast, IntMost))
            t.bold = int(*v);
        if (auto v = fieldValue(line, QLatin1Char('~'), QLatin1Char('`')))
            t.ownLook = v->compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    }
    for (int n = 0; n < TopicCount; ++n) {
        const HelpTopic& t = index.topics[size_t(n)];
        if (!t.title.isEmpty() && t.listed == 1) index.listTopics.append(n);
    }
    return index;
}

#ifdef Q_OS_WIN
// ---- Windows: code page 1251 ------------------------------------------------
// Qt for Windows built without ICU has no "windows-1251" decoder (Latin-1
// would be read instead); the system's own conversion always has it.
static QString decodeWindows1251(const QByteArray& bytes) {
    if (bytes.isEmpty()) return QString();
    const int n = MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(n, Qt::Uninitialized);
    MultiByteToWideChar(1251, 0, bytes.constData(), int(bytes.size()),
                        reinterpret_cast<wchar_t*>(text.data()), n);
    return text;
}
// ---------------------------------------------------------------------------
#endif

QString decodeHelpIndex(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
        return text;
    }
#ifdef Q_OS_WIN
    return decodeWindows1251(bytes);
#else
    QStringDecoder cp1251("windows-1251");
    if (cp1251.isValid()) return cp1251.decode(bytes);
    // A Qt built without the code-page tables: keep what can be read.
    return QString::fromLatin1(bytes);
#endif
}

QStringList splitIndexLines(const QString& text) {
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = unified.split(QLatin1Char('\n'));
    // The newline after the last line does not start another one.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace help
