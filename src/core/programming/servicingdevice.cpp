// SPDX-License-Identifier: MIT
#include "programming/servicingdevice.h"

#include "analyzer/analyzerops.h"
#include "analyzer/servicesteps.h"
#include "errors/errorcodes.h"
#include "operator.h"
#include "protocol/exchange.h"

#include <algorithm>
#include <iterator>

namespace servicingdevice {

namespace {

constexpr int ReadProgressMaximum = 13;
// One step for each of the four writes and one for each of the four read-backs in write(), which
// count on through the same step variable.
constexpr int WriteProgressMaximum = 8;
// The length handed to the device-error check with each reply. Byte 3, the last of these four, is
// where the adapter test, the type request and the parameter reads find their answer.
constexpr int ReplyLength = 4;

// Both the list offered to the user and the set valuesOf() and fieldsOf() test against. Every
// entry has to fit the uint16_t of WriteValues::speed: 57600 does, while anything above 65535
// would be cut by the cast there.
const int Speeds[] = {1200, 2400, 4800, 9600, 19200, 57600};

// Pads but never cuts: 5 becomes "05", 13 stays "13", and a byte of three digits keeps all three.
QString twoDigits(int value) {
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

QString memoLine(const QString& caption, const QString& value) {
    return caption + QStringLiteral("\t\t") + value;
}

void warn(Operator& op, const QString& text) {
    op.message(QString(), text, msg::Warning, msg::Ok);
}

QString outdatedAnalyzerText() {
    return QStringLiteral("Операция невозможна! Устаревший тип анализатора.");
}

// A strict decimal integer, spaces around it allowed.
std::optional<qlonglong> integerOf(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok, 10);
    if (!ok) return std::nullopt;
    return value;
}

// One request of the configuration mode: answered, recognised, and (unless
// the reply carries its answer in place of a status) without a device
// error. Every failure is shown here.
bool servicingRequest(Exchange& ex, Operator& op, const Request& r, bool checkStatus = true) {
    if (!servicesteps::request(ex, op, r, false)) return false;
    if (!checkStatus) return true;
    // Reached only when the request itself succeeded, so the status examined belongs to this
    // request and not to an earlier one.
    return ex.driver().errors().deviceErrorToCode(ex.reply(), ReplyLength, op);
}

// The four writes of "Записать" in order: address, speed high and low,
// format; and what became of each.
enum class WriteState { NotSent, Unanswered, Written };
using WriteStates = std::array<WriteState, 4>;

// Unanswered counts as well as Written, because a value that went out may have been stored even
// though no answer confirmed it.
bool anyWritten(const WriteStates& states) {
    return std::any_of(states.begin(), states.end(),
                       [](WriteState s) { return s != WriteState::NotSent; });
}

// The window's fields after a stop halfway through the writes, named as the
// window names them, by what became of their writes: all answered, some at
// least sent, none sent.
QString partialWriteText(const WriteStates& states) {
    // The values double as indexes into the verb forms passed to sentence() below: 0 masculine, 1
    // feminine, with 2 left for the plural.
    enum Gender { Masculine, Feminine };
    struct Field {
        const char* name;
        Gender gender;
        size_t firstWrite;
        size_t writes;
    };
    // firstWrite and writes select a range of the states array, so they must follow the order of
    // the writes table in write(). Speed is the one field that spans two entries, its high and low
    // byte.
    const Field fields[] = {
        {"адрес", Masculine, 0, 1},
        {"скорость", Feminine, 1, 2},
        {"обмен данными", Masculine, 3, 1},
    };
    QList<const Field*> written;
    QList<const Field*> maybe;
    QList<const Field*> notWritten;
    for (const Field& f : fields) {
        // With the high byte of the speed written and the low byte unanswered or not sent, all
        // ends false and some true, so the speed is listed as perhaps written: the device may hold
        // one new byte and one old.
        bool all = true;
        bool some = false;
        for (size_t i = f.firstWrite; i < f.firstWrite + f.writes; ++i) {
            all = all && states[i] == WriteState::Written;
            some = some || states[i] != WriteState::NotSent;
        }
        (all ? written : some ? maybe : notWritten) << &f;
    }
    // One sentence a group, its verb agreeing with what it names:
    // {masculine, feminine, plural}.
    QString text = QStringLiteral(
        "Устройство ОРЛИМ могло быть записано частично: проверьте его и запишите снова.");
    const auto sentence = [&text](const QList<const Field*>& group,
                                  const std::array<const char*, 3>& verb) {
        // A group without fields adds nothing, which also keeps group.first() below from being
        // called on an empty list.
        if (group.isEmpty()) return;
        QStringList names;
        for (const Field* f : group)
            names << QString::fromUtf8(f->name);
        // Address and speed together take form 2, the plural; the speed alone takes form 1, the
        // feminine.
        const size_t form = group.size() > 1 ? 2 : size_t(group.first()->gender);
        QString line = QString::fromUtf8(verb[form]) + QLatin1Char(' ') +
                       names.join(QStringLiteral(", ")) + QLatin1Char('.');
        line[0] = line[0].toUpper();
        text += QLatin1Char('$') + line;
    };
    // Stopped while the low speed byte was unanswered, the text names the address as written, the
    // speed as perhaps written and the data exchange as not written.
    sentence(written, {"записан", "записана", "записаны"});
    sentence(maybe, {"мог быть записан", "могла быть записана", "могли быть записаны"});
    sentence(notWritten, {"не записан", "не записана", "не записаны"});
    return text;
}

} // namespace

QStringList speedList() {
    QStringList out;
    for (const int s : Speeds)
        out << QString::number(s);
    return out;
}

QStringList formatList() {
    return {QStringLiteral("ASCII"), QStringLiteral("RTU")};
}

QString defaultAddress() {
    return QStringLiteral("255");
}

QString defaultSpeed() {
    return QStringLiteral("9600");
}

QString defaultFormat() {
    return QStringLiteral("ASCII");
}

QString modeOnText() {
    return QStringLiteral("Режим конфигурирования ОРЛИМ разрешен");
}

QString modeOffText() {
    return QStringLiteral("Режим конфигурирования ОРЛИМ отменен");
}

QString adapterConnectedText() {
    return QStringLiteral("Адаптер подключен");
}

QString writeSucceededText() {
    return QStringLiteral("Конфигурирование завершено успешно.");
}

QString versionText(uint32_t version) {
    // The padding keeps the cuts in place for short numbers: 90507 becomes "090507" and then
    // "09.05.07". Digits beyond the sixth stay in the last group, so 1234567 gives "12.34.567".
    const QString digits = QStringLiteral("%1").arg(version, 6, 10, QLatin1Char('0'));
    return digits.left(2) + QLatin1Char('.') + digits.mid(2, 2) + QLatin1Char('.') + digits.mid(4);
}

QString typeName(uint8_t type) {
    switch (type) {
    case 1:
        return QStringLiteral("ОРЛИМ");
    case 2:
        return QStringLiteral("ТАЛИЗ");
    case 3:
        return QStringLiteral("МЕРКОН");
    default:
        return QStringLiteral("Не определено");
    }
}

int networkAddress(const Parameters& p) {
    return p[Parameter::Address];
}

int exchangeSpeed(const Parameters& p) {
    // The bytes are promoted to int before the arithmetic, so the largest result, 65535, does not
    // overflow. 9600 is stored as 37 and 128: 37 * 256 + 128.
    return p[Parameter::SpeedHigh] * 256 + p[Parameter::SpeedLow];
}

uint32_t serialNumber(const Parameters& p) {
    // Each pass shifts the earlier bytes up by eight bits and adds the next one below: 0, 1, 226,
    // 64 gives 123456.
    uint32_t n = 0;
    for (int i = 0; i < 4; ++i)
        n = (n << 8) | p[size_t(Parameter::SerialFirst + i)];
    return n;
}

QString serialNumberText(const Parameters& p) {
    return QStringLiteral("%1").arg(serialNumber(p), 4, 10, QLatin1Char('0'));
}

QString releaseDateText(const Parameters& p) {
    return twoDigits(p[Parameter::ReleaseDay]) + QLatin1Char('/') +
           twoDigits(p[Parameter::ReleaseMonth]) + QStringLiteral("/20") +
           twoDigits(p[Parameter::ReleaseYear]);
}

QString softwareVersionText(const Parameters& p) {
    return twoDigits(p[Parameter::VersionFirst]) + QLatin1Char('.') +
           twoDigits(p[Parameter::VersionFirst + 1]) + QLatin1Char('.') +
           twoDigits(p[Parameter::VersionFirst + 2]);
}

QString formatText(const Parameters& p) {
    // Any value other than 1 reads as ASCII, and valuesOf() turns that text back into 0.
    return p[Parameter::Format] == 1 ? QStringLiteral("RTU") : QStringLiteral("ASCII");
}

QStringList parameterLines(const Parameters& p) {
    return {
        memoLine(QStringLiteral("Сетевой адрес"), QString::number(networkAddress(p))),
        memoLine(QStringLiteral("Скорость обмена"), QString::number(exchangeSpeed(p))),
        memoLine(QStringLiteral("Серийный номер"), serialNumberText(p)),
        memoLine(QStringLiteral("Дата выпуска"), releaseDateText(p)),
        memoLine(QStringLiteral("Версия ПО"), softwareVersionText(p)),
        memoLine(QStringLiteral("Обмен данными"), formatText(p)),
    };
}

WriteFields fieldsOf(const Parameters& p) {
    WriteFields f;
    f.address = QString::number(networkAddress(p));
    const int speed = exchangeSpeed(p);
    // An empty text does not parse as an integer in valuesOf(), so a write with this field left as
    // it is gets refused before anything is sent.
    f.speed = std::find(std::begin(Speeds), std::end(Speeds), speed) != std::end(Speeds)
                  ? QString::number(speed)
                  : QString();
    f.format = formatText(p);
    return f;
}

QString unreadWriteQuestion(const WriteValues& v) {
    return QStringLiteral("Данные ОРЛИМ не считаны.$Записать адрес ") + QString::number(v.address) +
           QStringLiteral(", скорость ") + QString::number(v.speed) +
           QStringLiteral(", обмен данными ") +
           (v.format == 0 ? QStringLiteral("ASCII") : QStringLiteral("RTU")) + QLatin1Char('?');
}

namespace {
// The fields as values; a refused field is said in `refusal`.
std::optional<WriteValues> valuesOf(const WriteFields& fields, QString& refusal) {
    // The device takes one byte for its address and only the speeds of the
    // list: anything else would be cut to a value nobody typed.
    const std::optional<qlonglong> address = integerOf(fields.address);
    // The range is tested on the wide integer, before the cast to one byte: 300 is refused here,
    // whereas the cast alone would turn it into 44. The test for a missing value comes first,
    // since the comparisons dereference it.
    if (!address || *address < 0 || *address > MaxAddress) {
        refusal = QStringLiteral("Неверный адрес ОРЛИМ: ") + fields.address.trimmed() +
                  QStringLiteral("$Введите целое число от 0 до 255.");
        return std::nullopt;
    }
    const std::optional<qlonglong> speed = integerOf(fields.speed);
    // The comparison uses the full value, so 75136, which would wrap to 9600 in 16 bits, is not
    // taken for a listed speed.
    const bool listed =
        speed && std::find(std::begin(Speeds), std::end(Speeds), *speed) != std::end(Speeds);
    if (!listed) {
        refusal = QStringLiteral("Неверная скорость обмена: ") + fields.speed.trimmed() +
                  QStringLiteral("$Выберите одну из скоростей: ") +
                  speedList().join(QStringLiteral(", ")) + QLatin1Char('.');
        return std::nullopt;
    }
    WriteValues v;
    v.address = uint8_t(*address);
    v.speed = uint16_t(*speed);
    // The format is never refused. The match is exact, case included, and any other text selects
    // RTU.
    v.format = fields.format == QLatin1String("ASCII") ? 0 : 1;
    return v;
}
} // namespace

std::optional<WriteValues> checkWriteFields(Operator& op, const WriteFields& fields) {
    QString refusal;
    const std::optional<WriteValues> v = valuesOf(fields, refusal);
    if (!v) warn(op, refusal);
    return v;
}

// ---------------------------------------------------------------- the window

void ServicingDeviceConfig::notify() {
    // Calling an empty std::function throws, so the operations also work for an owner that sets no
    // callback.
    if (changed) changed();
}

void ServicingDeviceConfig::setProgress(int position, int maximum) {
    progressMaximum_ = maximum;
    // The clamp lets callers count past the end: position 14 of 13 is kept as 13. With a maximum
    // of 0 the position is 0.
    progressPosition_ = qBound(0, position, maximum);
    notify();
}

bool ServicingDeviceConfig::enable(Exchange& ex, Operator& op) {
    return switchMode(ex, op, true);
}

bool ServicingDeviceConfig::disable(Exchange& ex, Operator& op) {
    return switchMode(ex, op, false);
}

// Whether the analyzer knows the new command set; an exchange failure is
// shown as such, an old analyzer with the warning.
bool ServicingDeviceConfig::newCommandSet(Exchange& ex, Operator& op) {
    const bool supported = ex.supportsNewCommands();
    // A false from the probe may mean an old analyzer or a failed exchange. The error is looked at
    // first so that a lost connection is not reported as an outdated analyzer.
    if (analyzerops::lastError(ex) != 0) {
        servicesteps::reportFailure(ex, op, false);
        return false;
    }
    if (!supported) warn(op, outdatedAnalyzerText());
    return supported;
}

bool ServicingDeviceConfig::switchMode(Exchange& ex, Operator& op, bool on) {
    if (ex.busy()) return false;
    bool unanswered = false;
    // The lambda gives every early exit one common end, where the unanswered case is handled. It
    // also limits the busy guard: the guard is released on return, before the quiet switch-off and
    // the closing message.
    const bool switched = [&] {
        Exchange::BusyGuard busy(ex);
        // An analyzer still in indicator programming does not switch to the
        // servicing device: that mode is left first.
        if (!servicesteps::request(ex, op, Request::leaveProgramming(), false)) return false;
        if (!newCommandSet(ex, op)) return false;
        if (!on) return servicingRequest(ex, op, Request::leaveConfiguration());
        // The status is examined only if the mode request succeeded. If the device error check
        // fails instead, the function returns false below and modeOn_ keeps its former value.
        return servicesteps::modeOnRequest(ex, op, Request::enterConfiguration(), &unanswered) &&
               ex.driver().errors().deviceErrorToCode(ex.reply(), ReplyLength, op);
    }();
    // The answer to entering the mode never came: the analyzer may be in it
    // all the same, and it is left again. The window then records the mode
    // as off, whatever it recorded before.
    if (unanswered) {
        servicesteps::switchOffQuietly(ex, Request::leaveConfiguration());
        modeOn_ = false;
        notify();
    }
    if (!switched) return false;
    // Recorded and notified before the message, so the window already shows the new mode while the
    // message is up.
    modeOn_ = on;
    notify();
    op.message(QString(), on ? modeOnText() : modeOffText(), msg::Information, msg::Ok);
    return true;
}

bool ServicingDeviceConfig::adapterTest(Exchange& ex, Operator& op, Announce announce) {
    // Takes no busy guard itself: check(), read() and write() hold one around the call. The tests
    // run in order, command set, then recorded mode, then the adapter, and the first that fails
    // ends the test with its own report.
    if (!newCommandSet(ex, op)) return false;
    if (!modeOn_) {
        warn(op, QStringLiteral("Установите режим конфигурирования!"));
        return false;
    }
    // The answer is byte 3 itself, not a status: it is not checked as one.
    if (!servicingRequest(ex, op, Request::adapterTest(), false)) return false;
    // Zero in byte 3 means the adapter is connected; any other value means it is not.
    const bool connected = ex.reply()[3] == 0;
    if (!connected)
        warn(op, QStringLiteral("Адаптер не подключен"));
    else if (announce == Announce::Both)
        op.message(QString(), adapterConnectedText(), msg::Information, msg::Ok);
    return connected;
}

// Has to succeed before parameters are read or written, because readParameter() and
// writeParameter() derive their codes from version_. A refused version leaves the previous
// version_ in place.
bool ServicingDeviceConfig::checkVersion(Exchange& ex, Operator& op) {
    if (!servicingRequest(ex, op, Request::servicingDeviceVersion())) return false;
    const uint32_t v = ex.replyValue24();
    // No device behind the adapter answers 0: nothing to say beyond what
    // the adapter test said.
    if (v == 0) return false;
    // The limit itself is accepted: 111121 passes, 111120 is refused.
    if (v < OldestSupportedVersion) {
        warn(op, QStringLiteral("Версия ПО подключенного ОРЛИМ[") + versionText(v) +
                     QStringLiteral("]$не поддерживает выполнение требуемых операций."));
        return false;
    }
    version_ = v;
    return true;
}

bool ServicingDeviceConfig::typeLine(Exchange& ex, Operator& op) {
    // Cleared before the request, so that a failure leaves an empty memo rather than the lines of
    // a device read earlier. deviceType_ is not reset and keeps its last value in that case.
    memo_.clear();
    notify();
    if (!servicingRequest(ex, op, Request::servicingDeviceType())) return false;
    deviceType_ = ex.reply()[3];
    memo_ << memoLine(QStringLiteral("Устройство"), typeName(deviceType_));
    notify();
    return true;
}

std::optional<uint8_t> ServicingDeviceConfig::readParameter(Exchange& ex, Operator& op,
                                                            int number) {
    const uint8_t code = ServicingDevice::parameterCode(number, version_);
    if (!servicingRequest(ex, op, Request::readDeviceParameter(code))) return std::nullopt;
    return ex.reply()[3];
}

bool ServicingDeviceConfig::writeParameter(Exchange& ex, Operator& op, int number, uint8_t value) {
    const uint8_t code = ServicingDevice::parameterCode(number, version_);
    // True means the device answered without an error, not that the value was stored; write()
    // finds that out by reading the parameter back.
    return servicingRequest(ex, op, Request::writeDeviceParameter(code, value));
}

bool ServicingDeviceConfig::check(Exchange& ex, Operator& op) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    return adapterTest(ex, op, Announce::Both);
}

bool ServicingDeviceConfig::read(Exchange& ex, Operator& op) {
    if (ex.busy()) return false;
    Exchange::BusyGuard busy(ex);
    // The chain stops at the first failure, and each step has already reported what there is to
    // say. Nothing in parameters_ has changed at this point.
    if (!adapterTest(ex, op, Announce::FailureOnly) || !checkVersion(ex, op) || !typeLine(ex, op) ||
        !adapterTest(ex, op, Announce::FailureOnly) || !checkVersion(ex, op))
        return false;
    setProgress(0, ReadProgressMaximum);
    if (!newCommandSet(ex, op)) return false;
    for (int n = 0; n < ServicingDevice::ParameterCount; ++n) {
        const std::optional<uint8_t> value = readParameter(ex, op, n);
        if (!value) {
            setProgress(0, ReadProgressMaximum);
            return false;
        }
        // Stored as it arrives, so a failure at parameter 5 leaves 0 to 4 new and 5 to 13 as they
        // were. The memo then holds only the type line, and fieldsKnown_ is not raised.
        parameters_[size_t(n)] = *value;
        // Fourteen reads on a bar of thirteen steps: the last two show it full.
        setProgress(n + 1, ReadProgressMaximum);
    }
    setProgress(0, ReadProgressMaximum);
    memo_ << parameterLines(parameters_);
    fieldsKnown_ = true;
    notify();
    return true;
}

bool ServicingDeviceConfig::confirmWrite(Operator& op, const WriteFields& fields) const {
    if (fieldsKnown_) return true;
    // A refused field is said once, by write().
    QString refusal;
    const std::optional<WriteValues> values = valuesOf(fields, refusal);
    if (!values) return true;
    // Only an explicit Yes goes on; any other result counts as a refusal, and the focus starts on
    // No.
    return op.message(QString(), unreadWriteQuestion(*values), msg::Confirmation,
                      msg::Yes | msg::No | msg::FocusOnNo) == msg::ResYes;
}

bool ServicingDeviceConfig::write(Exchange& ex, Operator& op, const WriteFields& fields) {
    if (ex.busy()) return false;
    // Done before the busy guard and before any request, so a refused field leaves the device, the
    // memo and the progress bar untouched.
    const std::optional<WriteValues> values = checkWriteFields(op, fields);
    if (!values) return false;
    Exchange::BusyGuard busy(ex);
    if (!adapterTest(ex, op, Announce::FailureOnly) || !checkVersion(ex, op) || !typeLine(ex, op))
        return false;
    if (!newCommandSet(ex, op)) {
        // Keeps whatever maximum the bar had, since the one for writing is set only after this
        // test.
        setProgress(0, progressMaximum_);
        return false;
    }
    setProgress(0, WriteProgressMaximum);
    // The order is shared with WriteStates and partialWriteText(), which address the entries by
    // index, so a change here must be made there too. A speed of 57600 goes out as 225 and 0.
    const std::pair<int, uint8_t> writes[] = {
        {Parameter::Address, values->address},
        {Parameter::SpeedHigh, uint8_t(values->speed >> 8)},
        {Parameter::SpeedLow, uint8_t(values->speed & 0xFF)},
        {Parameter::Format, values->format},
    };
    // What became of each write, for a stop by the user halfway.
    WriteStates states{};
    states.fill(WriteState::NotSent);
    // Also used by the read-back loop. By then all four states are Written, so a stop there still
    // warns and names every field as written. Without a stop by the user, only the failure already
    // shown by the request is reported.
    const auto fail = [&] {
        if (ex.cancelled() && anyWritten(states)) warn(op, partialWriteText(states));
        setProgress(0, WriteProgressMaximum);
        return false;
    };
    int step = 0;
    for (size_t i = 0; i < std::size(writes); ++i) {
        const auto& [number, value] = writes[i];
        if (!writeParameter(ex, op, number, value)) {
            // A failed write counts as unsent only if its request never went out. Otherwise the
            // device may have taken the value, and the warning has to say so.
            states[i] = ex.requestWritten() ? WriteState::Unanswered : WriteState::NotSent;
            return fail();
        }
        states[i] = WriteState::Written;
        setProgress(++step, WriteProgressMaximum);
    }
    // The loop goes on after a mismatch, so parameters_ receives all four values the device really
    // holds, not just those up to the first difference.
    bool same = true;
    for (const auto& [number, value] : writes) {
        const std::optional<uint8_t> back = readParameter(ex, op, number);
        if (!back) return fail();
        parameters_[size_t(number)] = *back;
        same = same && *back == value;
        setProgress(++step, WriteProgressMaximum);
    }
    // The fields now hold what the device has.
    fieldsKnown_ = fieldsKnown_ || same;
    if (same)
        op.message(QString(), writeSucceededText(), msg::Information, msg::Ok);
    else
        op.message(QString(), QStringLiteral("Ошибка конфигурирования."), msg::Error, msg::Ok);
    setProgress(0, WriteProgressMaximum);
    return same;
}

} // namespace servicingdevice
