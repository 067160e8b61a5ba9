// SPDX-License-Identifier: MIT
#include "countingtableobserver.h"
#include "filesizelimit.h"
#include "pathshape_helper.h"
#include "scriptedoperator.h"
#include "session/dbfiles.h"
#include "state/appstate.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace dbfiles;

namespace {

// The tests compare these texts whole with what the scripted operator recorded, so a reworded
// question in the session code has to be changed here as well.
const QString NotLoadedQuestion = QStringLiteral(
    "Завершение работы программы. Файл базы данных не был загружен.$Программа содержит "
    "только данные из анализатора.$Данные в файле могут быть утеряны. Все равно продолжить "
    "сохранение?");
const QString ModifiedQuestion =
    QStringLiteral("База данных изменена. Сохранить её в измененном виде ?");
const QString UpdateDbQuestion = QStringLiteral("Вы хотите обновить базу данных?");
const QString UpdateArchiveQuestion = QStringLiteral("Вы хотите обновить архивную базу данных?");
const QString EmptyDbError = QStringLiteral("База данных пуста. Вывод в файл невозможен!");

// A database with every byte patterned, some slots freed (their stale bytes
// stay) and some without a manufacture year.
void fillPattern(IndicatorDb& db, int seed) {
    // Slots are numbered from 1 and the last number is itself a slot, hence the inclusive bound.
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s) {
        auto& bytes = db.slot(s).bytes();
        // Slot, byte position and seed all enter the value, so a shifted record or a wrong fill
        // shows in a comparison. Slot 1, byte 0, seed 77 gives 31 + 0 + 77 = 108; slot 5000 gives
        // 155077, which the mask cuts to 197.
        for (int i = 0; i < IndicatorRecord::Size; ++i)
            bytes[static_cast<size_t>(i)] = static_cast<uint8_t>((s * 31 + i * 7 + seed) & 0xff);
        // The pattern has just covered these fields too, so Id and year must be set after it. Slot
        // 3 with seed 77 gets Id 3077.
        db.slot(s).setId(static_cast<uint32_t>(s * 1000 + seed));
        // The year runs from 10 to 29 and is never 0, so a slot without a year comes only from the
        // branch below.
        db.slot(s).setMadeYear(static_cast<uint8_t>(10 + s % 20));
        // Slots 7, 14, 21 and so on become free; 11, 22, 33 keep their Id but lose the year. Slot
        // 77 divides by both and takes the first branch only. The two kinds let the tests tell a
        // free slot from one that merely lacks a year.
        if (s % 7 == 0)
            db.slot(s).setId(0);
        else if (s % 11 == 0)
            db.slot(s).setMadeYear(0);
    }
}

// A file that cannot be opened and an empty one both give an empty array. Tests that expect no
// file therefore ask QFile::exists instead of comparing bytes.
QByteArray fileBytes(const QString& name) {
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only if the file opened and took every byte. The QFile closes on return, so the code under
// test finds the file complete.
bool writeBytes(const QString& name, const QByteArray& data) {
    QFile f(name);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

// The same seed gives the same bytes on each call, so a test can write this image and later
// compare the file with a second call. No test fills its memory with seed 77, which keeps an
// untouched file distinct from a newly written one.
QByteArray oldImage() {
    IndicatorDb db;
    fillPattern(db, 77);
    return db.toFileImage();
}

// Each test makes its own, with a fresh temporary folder, so no file, flag or recorded message
// passes from one row to the next.
struct Fixture {
    QTemporaryDir dir;
    AppState state;
    ScriptedOperator op;
    CountingTableObserver table;

    Fixture() {
        state.paths = Paths::fromDirectory(dir.path());
        state.tableObserver = &table;
    }
    // A copy would have its state still pointing at the table observer of the fixture it was
    // copied from.
    Fixture(const Fixture&) = delete;
    Fixture& operator=(const Fixture&) = delete;

    // Tests also call this with the opposite flag, to check that an operation on one file left the
    // other alone.
    QString file(bool archive) const {
        return archive ? state.paths.archiveFileName : state.paths.dbFileName;
    }
    bool load(bool archive) {
        return archive ? restoreArchive(state, op) : loadDatabase(state, op);
    }
    SaveOutcome save(bool archive) {
        return archive ? saveArchive(state, op) : saveDatabase(state, op);
    }
    // Clearing gives no result to compare, so its tests look at the messages, the error code and
    // the file itself.
    void clearFile(bool archive) {
        archive ? clearArchiveFile(state, op) : clearDatabaseFile(state, op);
    }
    // Hidden entries are listed too, so a leftover temporary file is counted even if its name
    // starts with a dot.
    QStringList dirEntries() const {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// The Файл menu's commands by number: 0 load, 1 restore, 2 save, 3 archive,
// 4 and 5 clear the database and archive files, 6 load before a download.
void runMenuCommand(Fixture& f, int command, const std::function<void()>& download) {
    // Only command 6 uses the download callback, so callers that stay with 0 to 5 may pass an
    // empty one. A number outside 0 to 6 does nothing.
    switch (command) {
    case 0:
        menuLoadDatabase(f.state, f.op);
        break;
    case 1:
        menuRestoreArchive(f.state, f.op);
        break;
    case 2:
        menuSaveDatabase(f.state, f.op);
        break;
    case 3:
        menuSaveArchive(f.state, f.op);
        break;
    case 4:
        menuClearDatabaseFile(f.state, f.op);
        break;
    case 5:
        menuClearArchiveFile(f.state, f.op);
        break;
    case 6:
        menuLoadAndDownload(f.state, f.op, download);
        break;
    }
}

// For tests whose expectations follow from the flag alone. The column has to be added before the
// rows, as Qt Test checks each row against the columns known by then.
void addFileRows() {
    QTest::addColumn<bool>("archive");
    QTest::newRow("database") << false;
    QTest::newRow("archive") << true;
}

} // namespace

// Qt needs this to carry the type in a test data column. It must stand at global scope and ahead
// of the addColumn that names the type.
Q_DECLARE_METATYPE(PathShape)

class TestDbFiles : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds the data by name: the slot with the suffix _data runs first, then the test
    // once for each row. Renaming one without the other leaves the test with no data to fetch.
    void loadMissingFileWarns_data() { addFileRows(); }
    void loadMissingFileWarns();
    void saveWithoutFileCreatesItWithoutQuestion_data() { addFileRows(); }
    void saveWithoutFileCreatesItWithoutQuestion();
    void saveOverExistingFileAsks_data();
    void saveOverExistingFileAsks();
    void databaseWithoutManufactureYearsIsEmpty_data();
    void databaseWithoutManufactureYearsIsEmpty();
    void saveArchiveShowsEachFilledSlot();
    void saveAndLoadAreByteExact_data();
    void saveAndLoadAreByteExact();
    void badFileIsRefused_data();
    void badFileIsRefused();
    void saveIntoRemovedFolderFails_data() { addFileRows(); }
    void saveIntoRemovedFolderFails();
    void failedWriteKeepsOldFile_data();
    void failedWriteKeepsOldFile();
    void clearMissingFileShowsCode32_data() { addFileRows(); }
    void clearMissingFileShowsCode32();
    void clearFile_data();
    void clearFile();
    void clearMemoryFreesSlots();
    void confirmExit_data();
    void confirmExit();
    void confirmExitKeepsRunningWhenSaveFails_data();
    void confirmExitKeepsRunningWhenSaveFails();
    void menuStatusTexts_data();
    void menuStatusTexts();
    void menuStatusAfterFailedWrite_data();
    void menuStatusAfterFailedWrite();
    void menuStatusAfterRefusedFile_data();
    void menuStatusAfterRefusedFile();
    void saveOverAnotherProgramsFile_data();
    void saveOverAnotherProgramsFile();
    void saveWaitsForTheFolderLock();
    void fileThatIsNoFile_data();
    void fileThatIsNoFile();
    void editsAreUnsavedChanges_data();
    void editsAreUnsavedChanges();
    void fileOperationsTellTheHistory_data();
    void fileOperationsTellTheHistory();
};

// Memory is filled and marked as modified beforehand, so a load that wiped the records or reset
// the flag before finding the file missing would be caught.
void TestDbFiles::loadMissingFileWarns() {
    QFETCH(bool, archive);
    Fixture f;
    fillPattern(f.state.db, 1);
    f.state.db.dbModified = true;
    const QByteArray before = f.state.db.toFileImage();

    QVERIFY(!f.load(archive));

    QCOMPARE(f.op.messages.size(), 1);
    QCOMPARE(f.op.messages[0].text, archive ? QStringLiteral("Файл архивной базы данных не найден!")
                                            : QStringLiteral("Файл базы данных не найден!"));
    QCOMPARE(f.op.messages[0].kind, int(msg::Warning));
    QCOMPARE(f.op.messages[0].buttons, int(msg::Ok));
    QCOMPARE(f.state.db.toFileImage(), before);
    QVERIFY(!f.state.db.dbLoaded);
    QVERIFY(f.state.db.dbModified);
    // The records did not change, so the table must not be filled again.
    QCOMPARE(f.table.fills, 0);
    QCOMPARE(f.table.firstRowSelections, 1); // the current row goes to the top first
}

void TestDbFiles::saveWithoutFileCreatesItWithoutQuestion() {
    QFETCH(bool, archive);
    Fixture f;
    fillPattern(f.state.db, 2);
    f.state.db.dbModified = true;
    f.state.errors.lastError = 5; // a save starts from a clean code

    QCOMPARE(f.save(archive), SaveOutcome::Written);

    // The question about updating belongs to an existing file only; with none there, the save goes
    // ahead in silence.
    QVERIFY(f.op.messages.isEmpty());
    QCOMPARE(fileBytes(f.file(archive)), f.state.db.toFileImage());
    // Catches a save that mixed up the two paths.
    QVERIFY(!QFile::exists(f.file(!archive)));
    QCOMPARE(f.state.errors.lastError, 0);
    // Only a save of the database itself counts as saving the downloaded data.
    QCOMPARE(f.state.db.dbModified, archive);
    QCOMPARE(f.dirEntries().size(), 1); // no temporary file left behind
}

// Only Yes may write. No, Cancel and closing the window all count as declining and must leave the
// file as it was.
void TestDbFiles::saveOverExistingFileAsks_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("written");
    QTest::newRow("database yes") << false << int(msg::ResYes) << true;
    QTest::newRow("database no") << false << int(msg::ResNo) << false;
    QTest::newRow("database cancel") << false << int(msg::ResCancel) << false;
    QTest::newRow("database closed") << false << int(msg::Closed) << false;
    QTest::newRow("archive yes") << true << int(msg::ResYes) << true;
    QTest::newRow("archive no") << true << int(msg::ResNo) << false;
}

void TestDbFiles::saveOverExistingFileAsks() {
    QFETCH(bool, archive);
    QFETCH(int, answer);
    QFETCH(bool, written);
    Fixture f;
    QVERIFY(writeBytes(f.file(archive), oldImage()));
    fillPattern(f.state.db, 3);
    f.state.db.dbModified = true;
    f.op.answers = {answer};

    const SaveOutcome o = f.save(archive);

    QCOMPARE(o, written ? SaveOutcome::Written : SaveOutcome::Declined);
    QCOMPARE(f.op.messages.size(), 1);
    QCOMPARE(f.op.messages[0].text, archive ? UpdateArchiveQuestion : UpdateDbQuestion);
    QCOMPARE(f.op.messages[0].kind, int(msg::Confirmation));
    // The archive question puts the focus on No, while the database question has the same buttons
    // without that.
    QCOMPARE(f.op.messages[0].buttons,
             archive ? int(msg::YesNoCancel | msg::FocusOnNo) : int(msg::YesNoCancel));
    QCOMPARE(fileBytes(f.file(archive)), written ? f.state.db.toFileImage() : oldImage());
    // The flag drops in one case only, a database save that was written. For "archive yes" the
    // expression is !(true && false), so the changes still count as unsaved.
    QCOMPARE(f.state.db.dbModified, !(written && !archive));
}

void TestDbFiles::databaseWithoutManufactureYearsIsEmpty_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("fileExists");
    QTest::newRow("database, no file") << false << false;
    QTest::newRow("database over a file") << false << true;
    QTest::newRow("archive, no file") << true << false;
    QTest::newRow("archive over a file") << true << true;
}

// A slot counts as filled only with both an Id and a year. Here the Ids of the pattern stay and
// each year is zeroed, so the save has nothing to write although the memory is far from blank.
void TestDbFiles::databaseWithoutManufactureYearsIsEmpty() {
    QFETCH(bool, archive);
    QFETCH(bool, fileExists);
    Fixture f;
    fillPattern(f.state.db, 4);
    for (int s = 1; s <= IndicatorDb::SlotCount; ++s)
        f.state.db.slot(s).setMadeYear(0); // identification numbers stay
    f.state.db.dbModified = true;
    if (fileExists) QVERIFY(writeBytes(f.file(archive), oldImage()));
    // Used only when the file exists; without one the save reports the error with no question
    // before it.
    f.op.answers = {msg::ResYes};

    QCOMPARE(f.save(archive), SaveOutcome::Empty);

    const ShownMessage& last = f.op.messages.last();
    QCOMPARE(last.text, EmptyDbError);
    QCOMPARE(last.kind, int(msg::Error));
    QCOMPARE(last.buttons, int(msg::Ok));
    // Over an existing file there are two messages, the question and then the error, so the check
    // for an empty database comes after the user's consent.
    QCOMPARE(f.op.messages.size(), fileExists ? 2 : 1);
    QCOMPARE(f.state.errors.lastError, 1);
    QVERIFY(f.state.db.dbModified);
    // An empty database must neither overwrite the old file nor create a new one.
    if (fileExists)
        QCOMPARE(fileBytes(f.file(archive)), oldImage());
    else
        QVERIFY(!QFile::exists(f.file(archive)));
}

void TestDbFiles::saveArchiveShowsEachFilledSlot() {
    Fixture f;
    f.state.db.slot(3).setId(123);
    f.state.db.slot(3).setMadeYear(12);
    f.state.db.slot(10).setId(16777215);
    f.state.db.slot(10).setMadeYear(9);
    f.state.db.slot(20).setId(55);       // no manufacture year: not filled
    f.state.db.slot(30).setMadeYear(12); // free
    // The last slot, here to show that the walk over the slots reaches the end of the table; 255
    // is the largest year its one byte holds.
    f.state.db.slot(5000).setId(7);
    f.state.db.slot(5000).setMadeYear(255);

    QCOMPARE(saveArchive(f.state, f.op), SaveOutcome::Written);
    // The texts come in slot order, 3, 10 and 5000, as Id, two spaces and the year without
    // padding. Slots 20 and 30 lack one half of the pair and are passed over.
    QCOMPARE(f.op.statuses, (QStringList{QStringLiteral("123  12"), QStringLiteral("16777215  9"),
                                         QStringLiteral("7  255")}));
}

// The second flag is set between save and load. Loading must leave it as it stands, because
// reading a file does not save what was downloaded.
void TestDbFiles::saveAndLoadAreByteExact_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<bool>("modified");
    QTest::newRow("database") << false << false;
    QTest::newRow("database, downloaded data kept") << false << true;
    QTest::newRow("archive") << true << false;
    QTest::newRow("archive, downloaded data kept") << true << true;
}

void TestDbFiles::saveAndLoadAreByteExact() {
    QFETCH(bool, archive);
    QFETCH(bool, modified);
    Fixture f;
    fillPattern(f.state.db, 5);
    // 42 is a multiple of 7, so the pattern has given this slot Id 0. What a free slot holds must
    // come back from the file like the rest.
    f.state.db.slot(42).setDates(16, {0xaa, 0xbb, 0xcc});
    const QByteArray saved = f.state.db.toFileImage();
    QCOMPARE(f.save(archive), SaveOutcome::Written);
    // 5000 slots of 192 bytes each.
    QCOMPARE(fileBytes(f.file(archive)).size(), 960000);

    // A different memory content is replaced whole, stale bytes included.
    fillPattern(f.state.db, 99);
    f.state.db.dbModified = modified;
    QVERIFY(f.load(archive));

    // There was no file at the save, so no question came, and a good load says nothing either.
    QVERIFY(f.op.messages.isEmpty());
    QCOMPARE(f.state.db.toFileImage(), saved);
    QVERIFY(f.state.db.dbLoaded);
    QCOMPARE(f.state.db.dbModified, modified);
    // The counters run for the whole fixture, the save included. One fill and one jump to the
    // first row therefore also show that the save itself touched the table in neither way.
    QCOMPARE(f.table.fills, 1);
    QCOMPARE(f.table.firstRowSelections, 1);
}

// Only 960000 bytes are accepted. Whole records do not help: 192 is exactly one record and 961920
// is ten too many (960000 + 10 × 192), and both are refused. The two flags vary from row to row so
// that a refusal that set either to a fixed value would show.
void TestDbFiles::badFileIsRefused_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<int>("size"); // -1: a folder stands in place of the file
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("modified");
    QTest::newRow("one byte short") << false << 959999 << false << true;
    QTest::newRow("one byte over") << false << 960001 << true << true;
    QTest::newRow("empty file") << false << 0 << true << false;
    QTest::newRow("one record") << false << 192 << false << false;
    QTest::newRow("a folder") << false << -1 << false << true;
    QTest::newRow("archive one byte short") << true << 959999 << true << false;
    QTest::newRow("archive ten records over") << true << 961920 << false << true;
}

void TestDbFiles::badFileIsRefused() {
    QFETCH(bool, archive);
    QFETCH(int, size);
    QFETCH(bool, loaded);
    QFETCH(bool, modified);
    Fixture f;
    const QString name = f.file(archive);
    if (size < 0)
        QVERIFY(QDir().mkpath(name));
    else
        QVERIFY(writeBytes(name, QByteArray(size, '\x5a')));
    fillPattern(f.state.db, 6);
    // Set by hand after the fill, since nothing is really loaded here; the refusal has to leave
    // both flags as given.
    f.state.db.dbLoaded = loaded;
    f.state.db.dbModified = modified;
    const QByteArray before = f.state.db.toFileImage();

    QVERIFY(!f.load(archive));

    QCOMPARE(f.op.messages.size(), 1);
    const ShownMessage& m = f.op.messages[0];
    QCOMPARE(m.kind, int(msg::Error));
    QCOMPARE(m.buttons, int(msg::Ok));
    // The message shows the path with the platform's separators, so the expected name is converted
    // before the search.
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(name)), qPrintable(m.text));
    // The leading space keeps the number whole: without it a size of 192 would also be found at
    // the end of a longer number. A folder has no size to name.
    if (size >= 0)
        QVERIFY2(m.text.contains(QStringLiteral(" %1 байт").arg(size)), qPrintable(m.text));
    QCOMPARE(f.state.db.toFileImage(), before);
    QCOMPARE(f.state.db.dbLoaded, loaded);
    QCOMPARE(f.state.db.dbModified, modified);
    // A refused file must not cause a redraw, as the records shown are still the ones in memory.
    QCOMPARE(f.table.fills, 0);
}

// The folder is made, the paths are taken from it and then it is removed, so the file name is well
// formed but has nowhere to go.
void TestDbFiles::saveIntoRemovedFolderFails() {
    QFETCH(bool, archive);
    Fixture f;
    const QString folder = f.dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    f.state.paths = Paths::fromDirectory(folder);
    QVERIFY(QDir(folder).removeRecursively());
    fillPattern(f.state.db, 7);
    f.state.db.dbModified = true;

    QCOMPARE(f.save(archive), SaveOutcome::Failed);

    QCOMPARE(f.op.messages.size(), 1); // no file, so no question before the error
    const ShownMessage& m = f.op.messages[0];
    QCOMPARE(m.kind, int(msg::Error));
    QCOMPARE(m.buttons, int(msg::Ok));
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(f.file(archive))), qPrintable(m.text));
    QCOMPARE(f.state.errors.lastError, 1);
    // The save did not happen, so the changes must still count as unsaved.
    QVERIFY(f.state.db.dbModified);
    // A failed save must not bring the removed folder back either.
    QVERIFY(!QFileInfo::exists(folder));
}

void TestDbFiles::failedWriteKeepsOldFile_data() {
    QTest::addColumn<int>("operation");
    QTest::addColumn<bool>("archive");
    QTest::addColumn<qint64>("limit");
    // The position in this list is the operation number that the test's switch uses, so the order
    // must match its cases. Entries 4 and 5 both go to the default case and differ in whether a
    // file counts as loaded.
    const std::pair<const char*, bool> operations[] = {
        {"SaveDatabase", false},
        {"SaveArchive", true},
        {"ClearDatabaseFile", false},
        {"ClearArchiveFile", true},
        {"ConfirmExit, changed database", false},
        {"ConfirmExit, file not loaded", false},
    };
    // Far short of the file, and just short of it: the last block is what
    // a buffered write loses without a word.
    const qint64 limits[] = {64 * 1024, IndicatorDb::FileSize / 4096 * 4096,
                             IndicatorDb::FileSize - 1};
    // Six operations with three limits make 18 rows. The limits are 65536, then 234 × 4096 =
    // 958464, the last whole block below 960000, and 959999, one byte short.
    for (int op = 0; op < 6; ++op)
        for (qint64 limit : limits)
            QTest::addRow("%s, %lld bytes", operations[op].first, limit)
                << op << operations[op].second << limit;
}

// The child checks what it can see from inside and reports the first
// mismatch as its exit code; the parent checks the file on disk.
void TestDbFiles::failedWriteKeepsOldFile() {
#ifdef Q_OS_UNIX
    QFETCH(int, operation);
    QFETCH(bool, archive);
    QFETCH(qint64, limit);
    Fixture f;
    const QString name = f.file(archive);
    QVERIFY(writeBytes(name, oldImage()));
    // The child builds its own state and needs only the paths from the fixture; the fixture's
    // folder and the file in it stay with the parent.
    const Paths paths = f.state.paths;

    // Qt Test checks made in the child would not reach the parent's report. Inside the function
    // each mismatch therefore returns its own number, and 0 means that all held.
    const int code = runWithFileSizeLimit(limit, [&]() -> int {
        AppState st;
        st.paths = paths;
        fillPattern(st.db, 8);
        st.db.dbModified = true;
        // This flag picks the exit question: operation 4 asks about a changed database, operation
        // 5 about a file that was not loaded.
        st.db.dbLoaded = operation != 5;
        ScriptedOperator op;
        // An exit uses both answers, first for the question about saving and then for the one
        // about updating the file. The plain saves and clearings ask once and leave the second
        // unused.
        op.answers = {msg::ResYes, msg::ResYes};
        bool settingsWritten = false;
        switch (operation) {
        case 0:
            if (saveDatabase(st, op) != SaveOutcome::Failed) return 1;
            break;
        case 1:
            if (saveArchive(st, op) != SaveOutcome::Failed) return 1;
            break;
        case 2:
            clearDatabaseFile(st, op);
            break;
        case 3:
            clearArchiveFile(st, op);
            break;
        default:
            // The leading colons are needed because this class has a slot of the same name, which
            // would hide the function under test. A failed save turns the user's Yes into Cancel,
            // so the program keeps running.
            if (::confirmExit(st, op, [&] { settingsWritten = true; }) != msg::ResCancel) return 1;
            // The settings are written only when the program really ends.
            if (settingsWritten) return 2;
            break;
        }
        if (!st.db.dbModified) return 3;
        // Operations 0, 1, 4 and 5 save and must leave error code 1. The two clearings show their
        // error and leave 0.
        const bool isSave = operation != 2 && operation != 3;
        if (st.errors.lastError != (isSave ? 1 : 0)) return 4;
        // The exit question comes on top of the file's own question.
        if (op.messages.size() != (operation >= 4 ? 3 : 2)) return 5;
        // The failure is reported last, after one question for a save or clearing and after two
        // for an exit.
        const ShownMessage& m = op.messages.last();
        if (m.kind != msg::Error || m.buttons != msg::Ok || !m.text.contains(name)) return 6;
        if (!m.text.contains(QStringLiteral("File too large"))) return 7; // the real reason
        return 0;
    });

    QCOMPARE(code, 0);
    // The old file must survive byte for byte, whatever part of the new one was written before the
    // limit struck.
    QCOMPARE(fileBytes(name), oldImage());
    // The old file is the only entry, so a half-written temporary file was removed as well.
    QCOMPARE(f.dirEntries(), QStringList{QFileInfo(name).fileName()});
#else
    QSKIP("needs a per-process file size limit");
#endif
}

// No answer is scripted: without a file the error comes at once, with no question about deleting.
void TestDbFiles::clearMissingFileShowsCode32() {
    QFETCH(bool, archive);
    Fixture f;

    f.clearFile(archive);

    QCOMPARE(f.op.messages.size(), 1);
    QCOMPARE(f.op.messages[0].suffix, QStringLiteral("32"));
    QCOMPARE(f.op.messages[0].text, QStringLiteral("Файл не найден."));
    QCOMPARE(f.op.messages[0].kind, int(msg::Error));
    QCOMPARE(f.op.messages[0].buttons, int(msg::Ok));
    QCOMPARE(f.state.errors.lastError, 0); // shown, so no longer pending
    // Clearing a file that is not there must not create one.
    QVERIFY(f.dirEntries().isEmpty());
}

void TestDbFiles::clearFile_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<int>("answer");
    QTest::newRow("database yes") << false << int(msg::ResYes);
    QTest::newRow("database no") << false << int(msg::ResNo);
    QTest::newRow("database cancel") << false << int(msg::ResCancel);
    QTest::newRow("database closed") << false << int(msg::Closed);
    QTest::newRow("archive yes") << true << int(msg::ResYes);
    QTest::newRow("archive cancel") << true << int(msg::ResCancel);
}

void TestDbFiles::clearFile() {
    QFETCH(bool, archive);
    QFETCH(int, answer);
    Fixture f;
    const QString name = f.file(archive);
    QVERIFY(writeBytes(name, oldImage()));
    fillPattern(f.state.db, 9);
    f.state.db.dbLoaded = true;
    f.state.db.dbModified = true;
    const QByteArray memory = f.state.db.toFileImage();
    f.op.answers = {answer};

    f.clearFile(archive);

    // The question is the only message, also after Yes: a clearing that worked is not announced in
    // a window.
    QCOMPARE(f.op.messages.size(), 1);
    QCOMPARE(f.op.messages[0].text,
             archive ? QStringLiteral("Вы хотите удалить содержимое архивной базы данных?")
                     : QStringLiteral("Вы хотите удалить содержимое базы данных?"));
    QCOMPARE(f.op.messages[0].kind, int(msg::Confirmation));
    QCOMPARE(f.op.messages[0].buttons, int(msg::YesNoCancel | msg::FocusOnNo));
    const bool cleared = answer == msg::ResYes;
    // Clearing neither deletes nor shortens the file. It writes 960000 zero bytes, which keeps the
    // one size that a load accepts.
    QCOMPARE(fileBytes(name), cleared ? QByteArray(960000, '\0') : oldImage());
    // Only the file is cleared; the records in memory, their flags and the table stay as they
    // were.
    QCOMPARE(f.state.db.toFileImage(), memory);
    QVERIFY(f.state.db.dbLoaded);
    QVERIFY(f.state.db.dbModified);
    QCOMPARE(f.table.fills, 0);
    QCOMPARE(f.dirEntries().size(), 1);
    // The rest applies to a cleared file only.
    if (!cleared) return;

    // The records shown are still there and can be written back...
    Fixture other;
    // This fixture works on the first one's file. The first was declared earlier and so is
    // destroyed later, which keeps the shared folder in place until both are done.
    other.state.paths = f.state.paths;
    other.state.db = f.state.db;
    other.op.answers = {msg::ResYes};
    QCOMPARE(other.save(archive), SaveOutcome::Written);
    QCOMPARE(fileBytes(name), memory);
    // ...while the cleared file loads as an empty table.
    QVERIFY(writeBytes(name, QByteArray(960000, '\0')));
    Fixture loader;
    loader.state.paths = f.state.paths;
    // The memory starts out full, so an empty table afterwards can only come from the file.
    fillPattern(loader.state.db, 10);
    QVERIFY(loader.load(archive));
    QVERIFY(loader.state.db.dbLoaded);
    QVERIFY(!loader.state.db.hasFilledSlot());
    // With all slots free the search gives the first one, and slot numbers start at 1.
    QCOMPARE(loader.state.db.findFreeSlot(), 1);
    QCOMPARE(loader.state.db.toFileImage(), QByteArray(960000, '\0'));
    QCOMPARE(loader.table.fills, 1);
}

void TestDbFiles::clearMemoryFreesSlots() {
    Fixture f;
    fillPattern(f.state.db, 11);
    f.state.db.dbLoaded = true;
    f.state.db.dbModified = true;
    QByteArray expected = f.state.db.toFileImage();
    // Here s is an offset and starts at 0: slot 1 lies at byte 0 and slot 5000 at 4999 × 192 =
    // 959808. Only the first five bytes of a record change; the other 187 keep their old content.
    for (int s = 0; s < IndicatorDb::SlotCount; ++s) {
        expected.replace(s * 192, 5, QByteArray(5, '\0')); // Id and madeYear
    }

    clearMemory(f.state);

    QCOMPARE(f.state.db.toFileImage(), expected);
    // The memory no longer stands for a loaded file, yet the flag for downloaded data is left as
    // it was.
    QVERIFY(!f.state.db.dbLoaded);
    QVERIFY(f.state.db.dbModified);
    QCOMPARE(f.table.fills, 1);
    QVERIFY(f.op.messages.isEmpty());
}

void TestDbFiles::confirmExit_data() {
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("modified");
    QTest::addColumn<bool>("fileExists");
    QTest::addColumn<bool>("emptyDb");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QStringList>("questions");
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("settingsWritten");
    QTest::addColumn<bool>("saved");

    // Short names for the answers, used both as script and as expected result. Closing a window is
    // scripted as X but comes back as C.
    const int Y = msg::ResYes, N = msg::ResNo, C = msg::ResCancel, X = msg::Closed;
    const QStringList none;
    const QStringList nl{NotLoadedQuestion};
    // The second question appears only if the file exists. No to it ends the program without
    // saving, while Cancel or closing the window keeps it running.
    const QStringList nlUpd{NotLoadedQuestion, UpdateDbQuestion};
    const QStringList md{ModifiedQuestion};
    const QStringList mdUpd{ModifiedQuestion, UpdateDbQuestion};

    // Nothing downloaded: no question, the program ends.
    QTest::newRow("fresh") << false << false << true << false << QList<int>{} << none << 0 << true
                           << false;
    QTest::newRow("loaded") << true << false << true << false << QList<int>{} << none << 0 << true
                            << false;

    // Downloaded without a loaded file.
    QTest::newRow("not loaded: yes, no file")
        << false << true << false << false << QList<int>{Y} << nl << Y << true << true;
    QTest::newRow("not loaded: yes, yes")
        << false << true << true << false << QList<int>{Y, Y} << nlUpd << Y << true << true;
    QTest::newRow("not loaded: yes, no")
        << false << true << true << false << QList<int>{Y, N} << nlUpd << N << true << false;
    QTest::newRow("not loaded: yes, cancel")
        << false << true << true << false << QList<int>{Y, C} << nlUpd << C << false << false;
    QTest::newRow("not loaded: no")
        << false << true << true << false << QList<int>{N} << nl << N << true << false;
    QTest::newRow("not loaded: cancel")
        << false << true << true << false << QList<int>{C} << nl << C << false << false;
    QTest::newRow("not loaded: closed")
        << false << true << true << false << QList<int>{X} << nl << C << false << false;

    // Downloaded after a load.
    QTest::newRow("changed: yes, no file")
        << true << true << false << false << QList<int>{Y} << md << Y << true << true;
    QTest::newRow("changed: yes, yes")
        << true << true << true << false << QList<int>{Y, Y} << mdUpd << Y << true << true;
    QTest::newRow("changed: yes, no")
        << true << true << true << false << QList<int>{Y, N} << mdUpd << N << true << false;
    QTest::newRow("changed: yes, cancel")
        << true << true << true << false << QList<int>{Y, C} << mdUpd << C << false << false;
    QTest::newRow("changed: yes, closed")
        << true << true << true << false << QList<int>{Y, X} << mdUpd << C << false << false;
    QTest::newRow("changed: no") << true << true << true << false << QList<int>{N} << md << N
                                 << true << false;
    QTest::newRow("changed: cancel")
        << true << true << true << false << QList<int>{C} << md << C << false << false;
    QTest::newRow("changed: closed")
        << true << true << true << false << QList<int>{X} << md << C << false << false;
    // Nothing to save is no failure: the error is acknowledged and the program ends.
    QTest::newRow("changed: yes, yes, empty")
        << true << true << true << true << QList<int>{Y, Y, msg::ResOk}
        << QStringList{ModifiedQuestion, UpdateDbQuestion, EmptyDbError} << int(msg::ResOk) << true
        << false;
}

void TestDbFiles::confirmExit() {
    QFETCH(bool, loaded);
    QFETCH(bool, modified);
    QFETCH(bool, fileExists);
    QFETCH(bool, emptyDb);
    QFETCH(QList<int>, answers);
    QFETCH(QStringList, questions);
    QFETCH(int, result);
    QFETCH(bool, settingsWritten);
    QFETCH(bool, saved);
    Fixture f;
    if (fileExists) QVERIFY(writeBytes(f.state.paths.dbFileName, oldImage()));
    // Without the fill the database has no filled slot, which is what the row with the empty
    // database needs.
    if (!emptyDb) fillPattern(f.state.db, 12);
    f.state.db.dbLoaded = loaded;
    f.state.db.dbModified = modified;
    f.op.answers.assign(answers.begin(), answers.end());
    f.op.defaultAnswer = -1; // an unexpected question shows as a wrong result
    int settingsCalls = 0;

    // The function must be called once when the program may end and not at all otherwise, so the
    // calls are counted.
    const int r = ::confirmExit(f.state, f.op, [&] { ++settingsCalls; });

    QCOMPARE(f.op.texts(), questions);
    // The first window is the exit's own question with its fixed look. Later ones belong to the
    // save, and here only their texts are checked.
    if (!questions.isEmpty()) {
        QCOMPARE(f.op.messages[0].kind, int(msg::Warning));
        QCOMPARE(f.op.messages[0].buttons, int(msg::YesNoCancel));
    }
    QCOMPARE(r, result);
    QCOMPARE(settingsCalls, settingsWritten ? 1 : 0);
    // Only a save that was written clears the flag. Ending without saving leaves it set, and a row
    // that starts unmodified stays so.
    QCOMPARE(f.state.db.dbModified, modified && !saved);
    if (saved)
        QCOMPARE(fileBytes(f.state.paths.dbFileName), f.state.db.toFileImage());
    else if (fileExists)
        QCOMPARE(fileBytes(f.state.paths.dbFileName), oldImage());
    else
        QVERIFY(!QFile::exists(f.state.paths.dbFileName));
}

void TestDbFiles::confirmExitKeepsRunningWhenSaveFails_data() {
    QTest::addColumn<bool>("loaded");
    QTest::newRow("file not loaded") << false;
    QTest::newRow("changed database") << true;
}

void TestDbFiles::confirmExitKeepsRunningWhenSaveFails() {
    QFETCH(bool, loaded);
    Fixture f;
    const QString folder = f.dir.filePath(QStringLiteral("data"));
    QVERIFY(QDir().mkpath(folder));
    f.state.paths = Paths::fromDirectory(folder);
    QVERIFY(QDir(folder).removeRecursively());
    fillPattern(f.state.db, 13);
    f.state.db.dbLoaded = loaded;
    f.state.db.dbModified = true;
    // One answer is enough: with no file in place the save does not ask about updating.
    f.op.answers = {msg::ResYes};
    int settingsCalls = 0;

    // The user chose to save and the save failed, so the answer is turned into Cancel and the data
    // is not lost by ending.
    QCOMPARE(::confirmExit(f.state, f.op, [&] { ++settingsCalls; }), int(msg::ResCancel));

    QCOMPARE(f.op.messages.size(), 2);
    QCOMPARE(f.op.messages[0].text, loaded ? ModifiedQuestion : NotLoadedQuestion);
    QCOMPARE(f.op.messages[1].kind, int(msg::Error));
    QVERIFY(f.op.messages[1].text.contains(QDir::toNativeSeparators(f.state.paths.dbFileName)));
    QCOMPARE(settingsCalls, 0);
    QVERIFY(f.state.db.dbModified);

    // Once the folder is back the user can leave with the data saved.
    QVERIFY(QDir().mkpath(folder));
    // The first attempt used up the script, so the second needs its own Yes.
    f.op.answers = {msg::ResYes};
    QCOMPARE(::confirmExit(f.state, f.op, [&] { ++settingsCalls; }), int(msg::ResYes));
    QCOMPARE(settingsCalls, 1);
    QVERIFY(!f.state.db.dbModified);
    QCOMPARE(fileBytes(f.state.paths.dbFileName), f.state.db.toFileImage());
}

void TestDbFiles::menuStatusTexts_data() {
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("withData");
    QTest::addColumn<QStringList>("statuses");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("load, missing file")
        << 0 << true << QStringList{QStringLiteral("Данные загружены из файла.")}
        << QStringList{QStringLiteral("Файл базы данных не найден!")};
    QTest::newRow("restore, missing file")
        << 1 << true << QStringList{QStringLiteral("Данные загружены из архива.")}
        << QStringList{QStringLiteral("Файл архивной базы данных не найден!")};
    // An empty database brings up the error window and still gets the usual closing status, as
    // does a missing file in the rows around it. A failed write and a refused file have other
    // texts, tested separately below.
    QTest::newRow("save, empty database")
        << 2 << false << QStringList{QStringLiteral("База данных сохранена.")}
        << QStringList{EmptyDbError};
    QTest::newRow("save") << 2 << true << QStringList{QStringLiteral("База данных сохранена.")}
                          << QStringList{};
    QTest::newRow("archive, empty database")
        << 3 << false << QStringList{QStringLiteral("Архив обновлен.")}
        << QStringList{EmptyDbError};
    // The archive save reports the filled slot first, and the menu adds its own text after it.
    QTest::newRow("archive") << 3 << true
                             << QStringList{QStringLiteral("5  12"),
                                            QStringLiteral("Архив обновлен.")}
                             << QStringList{};
    QTest::newRow("clear database file, missing")
        << 4 << true << QStringList{QStringLiteral("База данных очищена.")}
        << QStringList{QStringLiteral("Файл не найден.")};
    QTest::newRow("clear archive file, missing")
        << 5 << true << QStringList{QStringLiteral("Архивная база данных очищена.")}
        << QStringList{QStringLiteral("Файл не найден.")};
    // A missing file does not stop the download: it runs after the warning. This command's load
    // text has no full stop, unlike that of the plain load.
    QTest::newRow("load before download, missing file")
        << 6 << true
        << QStringList{QStringLiteral("Данные загружены из файла"), QStringLiteral("download")}
        << QStringList{QStringLiteral("Файл базы данных не найден!")};
}

void TestDbFiles::menuStatusTexts() {
    QFETCH(int, command);
    QFETCH(bool, withData);
    QFETCH(QStringList, statuses);
    QFETCH(QStringList, shown);
    Fixture f;
    if (withData) {
        // One filled slot is enough for a save to have something to write.
        f.state.db.slot(2).setId(5);
        f.state.db.slot(2).setMadeYear(12);
    }
    // The callback writes a status of its own, so one list shows both that the download ran and
    // that it came after the load.
    runMenuCommand(f, command, [&] { f.op.status(QStringLiteral("download")); });
    QCOMPARE(f.op.statuses, statuses);
    QCOMPARE(f.op.texts(), shown);
}

void TestDbFiles::menuStatusAfterFailedWrite_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<QString>("status");
    QTest::newRow("save") << false << QStringLiteral("База данных не сохранена.");
    QTest::newRow("archive") << true << QStringLiteral("Архив не обновлен.");
}

void TestDbFiles::menuStatusAfterFailedWrite() {
    QFETCH(bool, archive);
    QFETCH(QString, status);
    Fixture f;
    f.state.db.slot(2).setId(5);
    f.state.db.slot(2).setMadeYear(12);
    // The folder "gone" is never made, so a write to this name has to fail. Both names get it, and
    // the row picks the menu command.
    const QString gone = QDir(f.state.paths.programDir).filePath(QStringLiteral("gone/x"));
    f.state.paths.dbFileName = gone;
    f.state.paths.archiveFileName = gone;
    if (archive)
        menuSaveArchive(f.state, f.op);
    else
        menuSaveDatabase(f.state, f.op);
    QCOMPARE(f.op.lastStatus(), status);
    QCOMPARE(f.op.messages.size(), 1);
    QCOMPARE(f.op.messages.first().kind, int(msg::Error));
    QVERIFY(!QFile::exists(gone));
}

// A file that is there but cannot be used: the command reports that nothing
// happened, and loading before a download stops before the analyzer.
void TestDbFiles::menuStatusAfterRefusedFile_data() {
    // Commands 0, 1 and 6 read, 4 and 5 clear. A file of the wrong size matters only to reading,
    // so the clearings are tried with a folder alone.
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("asFolder"); // else a file one record short
    QTest::addColumn<QString>("status");
    QTest::newRow("load, short file") << 0 << false << QStringLiteral("Данные не загружены.");
    QTest::newRow("restore, short file")
        << 1 << false << QStringLiteral("Данные из архива не загружены.");
    QTest::newRow("load before download, short file")
        << 6 << false << QStringLiteral("Данные не загружены.");
    QTest::newRow("load, folder in its place")
        << 0 << true << QStringLiteral("Данные не загружены.");
    QTest::newRow("clear database file, folder in its place")
        << 4 << true << QStringLiteral("База данных не очищена.");
    QTest::newRow("clear archive file, folder in its place")
        << 5 << true << QStringLiteral("Архивная база данных не очищена.");
}

void TestDbFiles::menuStatusAfterRefusedFile() {
    QFETCH(int, command);
    QFETCH(bool, asFolder);
    QFETCH(QString, status);
    Fixture f;
    fillPattern(f.state.db, 4);
    f.state.db.dbModified = true;
    const QByteArray before = f.state.db.toFileImage();
    // Both names get the bad entry, so the command number alone decides which one is met.
    for (const bool archive : {false, true}) {
        if (asFolder) {
            QVERIFY(QDir().mkpath(f.file(archive)));
        } else {
            QFile file(f.file(archive));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // One record short is 960000 - 192 = 959808 bytes. The file closes at the end of this
            // block, before the command opens it.
            QCOMPARE(file.write(QByteArray(int(IndicatorDb::FileSize) - 192, '\x01')),
                     qint64(IndicatorDb::FileSize) - 192);
        }
    }
    f.op.answers = {msg::ResYes};
    bool downloaded = false;
    runMenuCommand(f, command, [&] { downloaded = true; });
    QCOMPARE(f.op.lastStatus(), status);
    // Here the download must not start, unlike with a missing file.
    QVERIFY(!downloaded);
    QCOMPARE(f.op.messages.last().kind, int(msg::Error));
    QCOMPARE(f.state.db.toFileImage(), before);
    QVERIFY(f.state.db.dbModified);
    QVERIFY(!f.state.db.dbLoaded);
    QCOMPARE(f.table.fills, 0);
}

// What counts is whether the save would destroy content this program has not seen. A file replaced
// or newly made since the load is refused; one that was removed holds nothing to lose and is
// simply written anew.
void TestDbFiles::saveOverAnotherProgramsFile_data() {
    QTest::addColumn<bool>("existedAtLoad");
    QTest::addColumn<QString>("meanwhile"); // what another program did after the load
    QTest::addColumn<bool>("refused");
    QTest::newRow("replaced it") << true << "replace" << true;
    QTest::newRow("made one where there was none") << false << "replace" << true;
    QTest::newRow("nothing") << true << "" << false;
    QTest::newRow("removed it") << true << "remove" << false;
    QTest::newRow("nothing, and there was none") << false << "" << false;
}

// Another copy (corrodat-cli, a second program) saved its download after
// this one loaded the file: saving over it would drop that download.
void TestDbFiles::saveOverAnotherProgramsFile() {
    QFETCH(bool, existedAtLoad);
    QFETCH(QString, meanwhile);
    QFETCH(bool, refused);
    Fixture f;
    const QString name = f.file(false);
    if (existedAtLoad) QVERIFY(writeBytes(name, oldImage()));
    // The result is not checked, as in some rows there is no file to find. The call matters even
    // then: that no file was there is what the later save is measured against.
    loadDatabase(f.state, f.op);
    fillPattern(f.state.db, 9);
    f.state.db.dbModified = true;

    IndicatorDb other;
    fillPattern(other, 31);
    // The other image has the same 960000 bytes as the old one, so the change cannot be told by
    // size.
    if (meanwhile == QLatin1String("replace")) QVERIFY(writeBytes(name, other.toFileImage()));
    if (meanwhile == QLatin1String("remove")) QVERIFY(QFile::remove(name));
    const QByteArray onDisk = fileBytes(name);

    // A load without a file has left its warning here, and the checks below are about the save's
    // messages.
    f.op.messages.clear();
    // Agrees to any question, so a refusal cannot come from a declined update.
    f.op.defaultAnswer = msg::ResYes;
    const SaveOutcome outcome = saveDatabase(f.state, f.op);
    if (!refused) {
        QCOMPARE(outcome, SaveOutcome::Written);
        QCOMPARE(fileBytes(name), f.state.db.toFileImage());
        // What was just written is the new reference: the next save goes on.
        fillPattern(f.state.db, 10);
        // If the program's own write were not taken as the new reference, this second save would
        // be refused as a stranger's change.
        QCOMPARE(saveDatabase(f.state, f.op), SaveOutcome::Written);
        return;
    }
    QCOMPARE(outcome, SaveOutcome::Failed);
    QCOMPARE(fileBytes(name), onDisk);
    QVERIFY(f.state.db.dbModified); // the changes are still there to keep
    QCOMPARE(f.state.errors.lastError, 1);
    QVERIFY(!f.op.messages.isEmpty());
    QCOMPARE(f.op.messages.last().kind, int(msg::Error));
    QVERIFY2(f.op.messages.last().text.contains(QStringLiteral("изменён другой программой")),
             qPrintable(f.op.messages.last().text));
    // Loaded again, the other program's records are in, and a save goes on.
    QVERIFY(loadDatabase(f.state, f.op));
    // The load has taken the other program's file as the reference, so the save that was refused
    // before is now accepted.
    QCOMPARE(saveDatabase(f.state, f.op), SaveOutcome::Written);
}

void TestDbFiles::saveWaitsForTheFolderLock() {
    Fixture f;
    const QString name = f.file(false);
    QVERIFY(writeBytes(name, oldImage()));
    QVERIFY(loadDatabase(f.state, f.op));
    fillPattern(f.state.db, 9);
    f.state.db.dbModified = true;
    // Another writer holds the folder (here: a lock of this process, which
    // counts as alive, as a running corrodat-cli would).
    DataFolderLock other;
    // The lock is taken through the name of the database file, the same one the save is about to
    // use.
    QString why;
    QVERIFY2(other.acquire(name, 0, &why), qPrintable(why));
    f.op.defaultAnswer = msg::ResYes;
    // Yes is the answer to everything, so the held lock is the only reason for the failure, and
    // the file must stay as it was.
    QCOMPARE(saveDatabase(f.state, f.op), SaveOutcome::Failed);
    QCOMPARE(fileBytes(name), oldImage());
    QVERIFY(f.state.db.dbModified);
    QVERIFY2(f.op.messages.last().text.contains(QStringLiteral("работает другая программа")),
             qPrintable(f.op.messages.last().text));
    // Once the other writer is done, the same save goes through.
    other.release();
    QCOMPARE(saveDatabase(f.state, f.op), SaveOutcome::Written);
    QCOMPARE(fileBytes(name), f.state.db.toFileImage());
    // The lock file must go after the save, or it would stay behind in the data folder.
    QVERIFY(!QFileInfo::exists(DataFolderLock::lockFileName(name)));
}

// The File menu's load, save and clearing when the file's name stands for a
// pipe, a folder, a device or a broken link: refused before any question,
// with the file and the reason named, memory and the thing left as they
// were. Through a link to a file, the file is used and the link stays.
void TestDbFiles::fileThatIsNoFile_data() {
    QTest::addColumn<bool>("archive");
    QTest::addColumn<PathShape>("shape");
    QTest::addColumn<int>("command"); // as runMenuCommand: 0 load, 2 save, 4 clear (+1 archive)
    // These are the numbers for the database file; the row adds 1 for the archive. Clearing the
    // archive is 4 + 1 = 5, as runMenuCommand expects.
    const std::pair<const char*, int> commands[] = {{"load", 0}, {"save", 2}, {"clear", 4}};
    for (const bool archive : {false, true})
        for (const auto& [shapeName, shape] : AllPathShapes)
            for (const auto& [commandName, command] : commands) {
                // A load of a pipe would wait for a writer for good if the
                // check were missing: corrodat-cli's tests run that one with
                // a time limit in a process of its own.
                if (shape == PathShape::Fifo && command == 0) continue;
                QTest::addRow("%s, %s, %s", archive ? "archive" : "database", shapeName,
                              commandName)
                    << archive << shape << command + (archive ? 1 : 0);
            }
}

void TestDbFiles::fileThatIsNoFile() {
    QFETCH(bool, archive);
    QFETCH(PathShape, shape);
    QFETCH(int, command);
    Fixture f;
    // A place for what a link points to. Being a folder of its own, it can be checked at the end
    // for anything written through a link.
    const QString aside = f.dir.filePath(QStringLiteral("aside"));
    QVERIFY(QDir().mkpath(aside));
    const QString name = f.file(archive);
    QString why;
    // A reason in why means that the shape cannot be made here, and the row is skipped. Failure
    // without a reason fails the test.
    if (!makePathShape(shape, name, aside, oldImage(), &why)) {
        if (!why.isEmpty()) QSKIP(qPrintable(why));
        QFAIL("cannot make the shape");
    }
    const QString before = describePath(name);
    fillPattern(f.state.db, 12);
    f.state.db.dbModified = true;
    const QByteArray memory = f.state.db.toFileImage();
    f.op.answers = {msg::ResYes};

    runMenuCommand(f, command, {});

    QCOMPARE(describePath(name), before);
    // The one shape that works. Loads are commands 0 and 1, saves 2 and 3, clearings 4 and 5, so
    // the target holds the old image, the memory or zeros in turn.
    if (shape == PathShape::LinkToFile) {
        const QByteArray expected = command < 2   ? oldImage()
                                    : command < 4 ? memory
                                                  : QByteArray(960000, '\0');
        // The target is read directly: had the link been replaced by a plain file, its name alone
        // could still show the right bytes.
        QCOMPARE(fileBytes(QFileInfo(name).symLinkTarget()), expected);
        QCOMPARE(f.state.db.toFileImage(), command < 2 ? oldImage() : memory);
        return;
    }
    // One error, no question before it.
    QCOMPARE(f.op.messages.size(), 1);
    const ShownMessage& m = f.op.messages[0];
    QCOMPARE(m.kind, int(msg::Error));
    QVERIFY2(m.text.contains(QDir::toNativeSeparators(name)), qPrintable(m.text));
    QVERIFY2(m.text.contains(refusalFor(shape)), qPrintable(m.text));
    // Nothing was written, so the message must not go on to speak of earlier content.
    QVERIFY2(!m.text.contains(QStringLiteral("Прежнее содержимое")), qPrintable(m.text));
    QCOMPARE(f.state.db.toFileImage(), memory);
    QVERIFY(f.state.db.dbModified);
    QCOMPARE(f.table.fills, 0);
    // The status line does not call it done.
    QVERIFY2(f.op.lastStatus().contains(QStringLiteral(" не ")), qPrintable(f.op.lastStatus()));
    // A save or clearing through a broken link must not have created the missing target.
    QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

namespace {
// The undo history as the core sees it: what it was told.
struct ToldHistory : EditHistory {
    // Only the number of calls matters to the tests, so the edit passed in is ignored.
    int edits = 0, saves = 0, replacements = 0;
    void recordsEdited(RecordEdit) override { ++edits; }
    void recordsSaved() override { ++saves; }
    void recordsReplaced() override { ++replacements; }
};
} // namespace

void TestDbFiles::editsAreUnsavedChanges_data() {
    QTest::addColumn<bool>("downloaded");
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("filled"); // the memory holds a filled slot
    QTest::addColumn<bool>("asks");
    QTest::newRow("edited") << false << true << true << true;
    QTest::newRow("downloaded") << true << false << true << true;
    QTest::newRow("saved") << false << false << true << false;
    // As after "Очистить окно" (which also drops the downloaded data): the
    // edits left nothing a save could keep.
    QTest::newRow("edited, then cleared") << false << true << false << false;
}

// A note, a wall thickness or a delete not yet in the file is lost by
// ending or by clearing the window, as downloaded data is: both ask. Edits
// that left no filled slot have nothing to lose and ask neither.
void TestDbFiles::editsAreUnsavedChanges() {
    QFETCH(bool, downloaded);
    QFETCH(bool, edited);
    QFETCH(bool, filled);
    QFETCH(bool, asks);
    // Ending and clearing the window each get a fresh fixture, since the first could leave
    // messages or flags that affect the second.
    for (const bool exiting : {true, false}) {
        Fixture f;
        fillPattern(f.state.db, 14);
        // The flags are set after the filling and clearing, so they hold the row's values whatever
        // those calls do to them.
        if (!filled) f.state.db.clearMemory();
        f.state.db.dbLoaded = true;
        f.state.db.dbModified = downloaded;
        f.state.db.editsUnsaved = edited;
        // No neither saves nor clears, so the one question is all that can be recorded. For an
        // exit it also avoids the later question about updating the file.
        f.op.defaultAnswer = msg::ResNo;
        if (exiting) {
            ::confirmExit(f.state, f.op, [] {});
            // The database counts as loaded, so edits and downloaded data lead to the same
            // question.
            QCOMPARE(f.op.texts(), asks ? QStringList{ModifiedQuestion} : QStringList());
        } else {
            menuClearWindow(f.state, f.op);
            QCOMPARE(f.op.texts(),
                     asks ? QStringList{QStringLiteral(
                                "Изменения не сохранены в файле базы данных.$Очистить окно?")}
                          : QStringList());
        }
    }
}

void TestDbFiles::fileOperationsTellTheHistory_data() {
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("saves");
    QTest::addColumn<int>("replacements");
    QTest::newRow("save") << "save" << 1 << 0;
    QTest::newRow("save without questions") << "write" << 1 << 0;
    QTest::newRow("load") << "load" << 0 << 1;
    QTest::newRow("restore") << "restore" << 0 << 1;
    QTest::newRow("archive") << "archive" << 0 << 0;
    QTest::newRow("load of a missing file") << "load missing" << 0 << 0;
}

// Writing the database file makes the history's present the saved state;
// reading a file over the records leaves nothing earlier to undo; the
// archive written or a file not found change neither.
void TestDbFiles::fileOperationsTellTheHistory() {
    QFETCH(QString, operation);
    QFETCH(int, saves);
    QFETCH(int, replacements);
    Fixture f;
    ToldHistory history;
    f.state.editHistory = &history;
    // Both files are made, so the database and archive operations alike find something to read or
    // overwrite.
    if (operation != QLatin1String("load missing")) {
        QVERIFY(writeBytes(f.state.paths.dbFileName, oldImage()));
        QVERIFY(writeBytes(f.state.paths.archiveFileName, oldImage()));
    }
    fillPattern(f.state.db, 15);
    f.state.db.editsUnsaved = true;
    // Needed by the saves, which ask before replacing the files made above.
    f.op.defaultAnswer = msg::ResYes;

    // The "write" operation gets no operator and so can ask nothing. For the two loads the
    // expected result is taken from the replacements column: 1 for a load, 0 for the missing file.
    // Any name not listed ends in the last branch as an archive save, so a new operation needs its
    // own branch before it.
    if (operation == QLatin1String("save"))
        QCOMPARE(saveDatabase(f.state, f.op), SaveOutcome::Written);
    else if (operation == QLatin1String("write"))
        QCOMPARE(writeDatabaseFile(f.state, f.state.paths.dbFileName, nullptr),
                 SaveOutcome::Written);
    else if (operation == QLatin1String("load") || operation == QLatin1String("load missing"))
        QCOMPARE(loadDatabase(f.state, f.op), replacements == 1);
    else if (operation == QLatin1String("restore"))
        QVERIFY(restoreArchive(f.state, f.op));
    else
        QCOMPARE(saveArchive(f.state, f.op), SaveOutcome::Written);

    QCOMPARE(history.saves, saves);
    QCOMPARE(history.replacements, replacements);
    // File operations are not edits and must not be reported as such.
    QCOMPARE(history.edits, 0);
    // The mark stays only where neither count is expected: for the archive 0 + 0 == 0 holds and
    // the edits are still unsaved, while a save or a load drops it.
    QCOMPARE(f.state.db.editsUnsaved, saves + replacements == 0);
}

QTEST_GUILESS_MAIN(TestDbFiles)
#include "tst_dbfiles.moc"
