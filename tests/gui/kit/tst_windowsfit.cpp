// SPDX-License-Identifier: MIT
// Every secondary window on the screens the program runs on: two screens
// side by side, 1280 x 1024 and the smallest one, 1024 x 768. Each window
// opened over a window on the small screen lies wholly on it, and keeps its
// design size on the large one; every text of every window (labels,
// buttons, panels, check boxes, group titles, grid cells and the window's
// title) is whole at the default size, or shortened with the whole text in
// its tooltip. Saves a picture of each window under the build folder, at
// each screen. And every control of the main window and of each of these
// windows has an accessible name and the role of what it is.

#include "analyzerrig_helper.h"
#include "recordbuilder.h"
#include "scriptedoperator.h"
#include "twoscreens_helper.h"

#include "analysis/graphwindow.h"
#include "analyzer/factorysetupwindow.h"
#include "analyzer/memorychipdialog.h"
#include "analyzer/memorydumpwindow.h"
#include "analyzer/memorymapwindow.h"
#include "analyzer/serviceinfo.h"
#include "analyzer/serviceinfodialog.h"
#include "app/aboutdialog.h"
#include "app/inputbox.h"
#include "app/mainwindow.h"
#include "app/messagedialog.h"
#include "app/pathsdialog.h"
#include "database/noteeditordialog.h"
#include "help/helpbook.h"
#include "help/helpwindow.h"
#include "kit/elidedlabel.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "kit/paintedbutton.h"
#include "kit/screenfit.h"
#include "link/portaccess.h"
#include "programming/elementdateswindow.h"
#include "programming/indicatorpagewindow.h"
#include "programming/programmingdialog.h"
#include "programming/reinitwizard.h"
#include "programming/servicingdevicedialog.h"
#include "serial/portlistdialog.h"
#include "serial/portsearchdialog.h"
#include "state/appstate.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QRect LargeScreen(0, 0, 1280, 1024);
const QRect SmallScreen(1280, 0, 1024, 768);

QScreen* screenAt(const QRect& geometry) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->geometry() == geometry) return s;
    return nullptr;
}

QString nameOf(const QWidget* w) {
    QString name = w->objectName();
    if (name.isEmpty()) name = QString::fromLatin1(w->metaObject()->className());
    return w->window()->objectName() + QLatin1Char('/') + name;
}

// Whether a text of `need` pixels is readable in `room`: whole, or the
// widget shows it shortened and keeps it whole in its tooltip.
void checkRoom(QStringList& out, const QWidget* w, const QString& text, int need, int room) {
    if (need <= room) return;
    out << QStringLiteral("%1: \"%2\" needs %3 px, has %4")
               .arg(nameOf(w), text)
               .arg(need)
               .arg(room);
}

int advance(const QFont& font, const QString& text) {
    int widest = 0;
    for (const QString& line : text.split(QLatin1Char('\n')))
        widest = qMax(widest, QFontMetrics(font).horizontalAdvance(line));
    return widest;
}

// The texts of one window that do not fit their places.
QStringList cutTexts(QWidget* window) {
    QStringList out;
    const auto shown = [window](const QWidget* w) {
        return w->isVisibleTo(window) && w->width() > 0 && w->height() > 0;
    };
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (!shown(w) || w->window() != window) continue;
        if (auto* e = qobject_cast<ElidedLabel*>(w)) {
            if (e->elided() && e->toolTip() != e->fullText())
                out << nameOf(w) + QStringLiteral(": shortened without its tooltip");
            continue;
        }
        if (auto* l = qobject_cast<QLabel*>(w)) {
            const QString text = l->text().trimmed();
            if (text.isEmpty() || l->textFormat() == Qt::RichText || Qt::mightBeRichText(text))
                continue;
            const QRect r = l->contentsRect();
            if (l->wordWrap()) {
                if (l->heightForWidth(l->width()) > l->height())
                    out << QStringLiteral("%1: \"%2\" wraps beyond its height")
                               .arg(nameOf(w), text);
                continue;
            }
            checkRoom(out, w, text, advance(l->font(), text), r.width() - 2 * l->margin());
            continue;
        }
        if (auto* b = qobject_cast<GradientButton*>(w)) {
            const QString text = b->text().trimmed();
            if (text.isEmpty()) continue;
            checkRoom(out, w, text, advance(b->normalLook()->font(), b->text()) + 4, b->width());
            continue;
        }
        if (auto* g = qobject_cast<GradientLabel*>(w)) {
            if (g->caption().trimmed().isEmpty()) continue;
            if (g->shownText() != g->displayText() && g->toolTip() != g->displayText())
                out << nameOf(w) + QStringLiteral(": shortened without its tooltip");
            else if (g->elideMode() == Qt::ElideNone)
                checkRoom(out, w, g->caption(), advance(g->font(), g->caption()), g->textWidth());
            continue;
        }
        if (auto* c = qobject_cast<QCheckBox*>(w)) {
            checkRoom(out, w, c->text(), c->sizeHint().width(), c->width());
            continue;
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            if (b->text().isEmpty()) continue;
            checkRoom(out, w, b->text(), b->sizeHint().width(), b->width());
            continue;
        }
        if (auto* g = qobject_cast<QGroupBox*>(w)) {
            checkRoom(out, w, g->title(), advance(g->font(), g->title()) + 16, g->width());
            continue;
        }
        if (auto* t = qobject_cast<QTableView*>(w)) {
            if (!t->model()) continue;
            const QFontMetrics fm(t->font());
            for (int r = 0; r < t->model()->rowCount(); ++r)
                for (int c = 0; c < t->model()->columnCount(); ++c) {
                    const QString text = t->model()->index(r, c).data().toString().trimmed();
                    if (text.isEmpty() || t->isColumnHidden(c)) continue;
                    checkRoom(out, w, text, fm.horizontalAdvance(text) + 4, t->columnWidth(c));
                }
        }
    }
    // The title bar's text, under a window manager.
    checkRoom(out, window, window->windowTitle(), screenfit::titleRoom(window->windowTitle()),
              window->width());
    return out;
}

// The role a control of this kind must have; NoRole: any that says what it
// is, which is any but Client (an unknown widget).
QAccessible::Role roleOfKind(const QWidget* w) {
    if (auto* g = qobject_cast<const GradientButton*>(w))
        return g->panelMode() == PanelMode::Button ? QAccessible::Button : QAccessible::StaticText;
    if (qobject_cast<const PaintedButton*>(w)) return QAccessible::Button;
    if (qobject_cast<const GradientLabel*>(w)) return QAccessible::StaticText;
    if (qobject_cast<const GradientProgressBar*>(w)) return QAccessible::ProgressBar;
    if (qobject_cast<const QCheckBox*>(w)) return QAccessible::CheckBox;
    if (qobject_cast<const QRadioButton*>(w)) return QAccessible::RadioButton;
    if (qobject_cast<const QLineEdit*>(w)) return QAccessible::EditableText;
    if (qobject_cast<const QComboBox*>(w)) return QAccessible::ComboBox;
    if (qobject_cast<const QAbstractSpinBox*>(w)) return QAccessible::SpinBox;
    if (qobject_cast<const QTableView*>(w)) return QAccessible::Table;
    return QAccessible::NoRole;
}

// The controls of one window that a screen reader or desktop automation
// could not find by name, or that say they are something else: every
// control that takes the focus (shown or not yet), and the kit's panels and
// progress bars, which do not.
QStringList unnamedControls(QWidget* window) {
    QStringList out;
    QList<QWidget*> all = window->findChildren<QWidget*>();
    for (QWidget* w : all) {
        if (w->window() != window) continue;
        const bool kit = qobject_cast<KitButton*>(w) || qobject_cast<GradientLabel*>(w) ||
                         qobject_cast<GradientProgressBar*>(w);
        // A part that passes its focus on (a spin box's line) is its owner's.
        if (!kit && (w->focusPolicy() == Qt::NoFocus || w->focusProxy())) continue;
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
        if (!iface) {
            out << nameOf(w) + QStringLiteral(": no accessible interface");
            continue;
        }
        const QAccessible::Role role = iface->role();
        const QAccessible::Role expected = roleOfKind(w);
        if (role == QAccessible::Client || role == QAccessible::NoRole ||
            (expected != QAccessible::NoRole && role != expected))
            out << QStringLiteral("%1: role %2, not %3")
                       .arg(nameOf(w))
                       .arg(int(role), 0, 16)
                       .arg(int(expected), 0, 16);
        // A panel with no text has nothing to say yet; every other control
        // says what it is for.
        const bool blankPanel = role == QAccessible::StaticText &&
                                w->focusPolicy() == Qt::NoFocus &&
                                ((qobject_cast<GradientLabel*>(w) &&
                                  static_cast<GradientLabel*>(w)->caption().trimmed().isEmpty()) ||
                                 (qobject_cast<GradientButton*>(w) &&
                                  static_cast<GradientButton*>(w)->text().trimmed().isEmpty()));
        if (iface->text(QAccessible::Name).trimmed().isEmpty() && !blankPanel)
            out << QStringLiteral("%1 (%2): no accessible name")
                       .arg(nameOf(w), QString::fromLatin1(w->metaObject()->className()));
    }
    return out;
}

// A window under test: made, filled and shown by `open`, at its default
// size, over an owner window on the given screen.
struct Case {
    const char* name;
    std::function<QWidget*(QWidget* owner)> open;
};

} // namespace

class TestWindowsFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowsFitTheScreen_data();
    void windowsFitTheScreen();
    void textsAreWhole_data();
    void textsAreWhole();
    void graphColumnTextsWhole();
    void inputBoxShowsItsCaption();
    void controlsAreNamed_data();
    void controlsAreNamed();

private:
    QList<Case> cases();
    QWidget* openCase(const QString& name, const QRect& screen);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<AnalyzerRig> rig_;
    std::unique_ptr<AppState> state_;
    std::unique_ptr<ScriptedOperator> op_;
    std::unique_ptr<QWidget> owner_;
    std::unique_ptr<QWidget> window_;
};

void TestWindowsFit::initTestCase() {
    QVERIFY2(screenAt(LargeScreen) && screenAt(SmallScreen),
             "the offscreen platform runs without the two screens of the test");
}

void TestWindowsFit::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    rig_ = std::make_unique<AnalyzerRig>();
    state_ = std::make_unique<AppState>();
    state_->paths = Paths::fromDirectory(dir_->path());
    // Fifteen working elements, twelve of them corroded, the virtual rate
    // on: the longest left column.
    QList<RecordDate> dates;
    for (int k = 0; k < 12; ++k)
        dates << RecordDate{quint8(13 + k / 2), quint8(1 + k % 12), 1};
    IndicatorRecord r = plate(4242, 16, 100, {12, 1, 1}, dates);
    r.setWallThickness(5.0);
    state_->db.slot(7) = r;
    state_->db.dbLoaded = true;
    state_->table.currentRecord = 7;
    state_->settings.flagVirtualSpeed = true;
    op_ = std::make_unique<ScriptedOperator>();
}

void TestWindowsFit::cleanup() {
    window_.reset();
    owner_.reset();
    rig_.reset();
    state_.reset();
    op_.reset();
    dir_.reset();
}

QList<Case> TestWindowsFit::cases() {
    AnalyzerRig& rig = *rig_;
    const auto dialog = [](QWidget* w) {
        w->show();
        return w;
    };
    return {
        {"IndicatorPageWindow",
         [&, dialog](QWidget* o) { return dialog(new IndicatorPageWindow(rig.ex, rig.op, o)); }},
        {"ServicingDeviceDialog",
         [&, dialog](QWidget* o) { return dialog(new ServicingDeviceDialog(rig.ex, rig.op, o)); }},
        {"ProgrammingDialog",
         [&, dialog](QWidget* o) {
             auto* p = new ProgrammingDialog(rig.ex, rig.op, o);
             p->prepare(true);
             return dialog(p);
         }},
        {"ElementDatesWindow", [dialog](QWidget* o) { return dialog(new ElementDatesWindow(o)); }},
        {"ReinitWizard",
         [&, dialog](QWidget* o) { return dialog(new ReinitWizard(rig.ex, rig.op, o)); }},
        {"MemoryMapWindow",
         [&, dialog](QWidget* o) {
             auto* pages = new IndicatorPageWindow(rig.ex, rig.op, o);
             return dialog(new MemoryMapWindow(rig.ex, rig.op, pages, o));
         }},
        {"MemoryDumpWindow",
         [&, dialog](QWidget* o) {
             auto* d = new MemoryDumpWindow(o);
             d->setImage(QByteArray(32768, '\x11'));
             return dialog(d);
         }},
        {"ServiceInfoDialog",
         [&, dialog](QWidget* o) {
             auto* d = new ServiceInfoDialog(o);
             const auto list = serviceinfo::readServiceInformation(rig.ex, rig.op);
             if (list) d->setList(*list);
             return dialog(d);
         }},
        {"FactorySetupWindow",
         [dialog](QWidget* o) {
             auto* f = new FactorySetupWindow(o, nullptr);
             f->begin(true);
             return dialog(f);
         }},
        {"MemoryChipDialog", [dialog](QWidget* o) { return dialog(new MemoryChipDialog(o)); }},
        {"HelpWindow",
         [this](QWidget* o) {
             auto* h = new HelpWindow(QStringLiteral("Corrodat"), *op_, o);
             h->loadHelp(help::findHelpFolder(QStringLiteral(CORRODAT_SOURCE_DIR), QString(),
                                              QStringLiteral("Corrodat")));
             h->showTopic(7);
             return h;
         }},
        {"GraphWindow",
         [this](QWidget* o) {
             auto* g = new GraphWindow(*state_, *op_, o);
             g->openRecord();
             return g;
         }},
        {"NoteEditorDialog",
         [this, dialog](QWidget* o) {
             auto* n = new NoteEditorDialog(*state_, *op_, o);
             n->prepare();
             return dialog(n);
         }},
        {"PortListDialog",
         [dialog](QWidget* o) {
             auto* p = new PortListDialog(o);
             p->fill({QStringLiteral("/dev/ttyUSB0"), QStringLiteral("/dev/ttyS0")},
                     {describePortAccess(OpenFailure::None, QStringLiteral("/dev/ttyUSB0"),
                                         QStringLiteral("dialout")),
                      describePortAccess(OpenFailure::Busy, QStringLiteral("/dev/ttyS0"),
                                         QStringLiteral("dialout"))});
             return dialog(p);
         }},
        {"PortSearchDialog",
         [dialog](QWidget* o) {
             auto* p = new PortSearchDialog(o);
             p->setSearchText(QStringLiteral("Поиск анализатора на порту /dev/ttyUSB0"),
                              PanelColour::Red);
             return dialog(p);
         }},
        {"AboutDialog", [dialog](QWidget* o) { return dialog(new AboutDialog(o)); }},
        {"PathsDialog",
         [this, dialog](QWidget* o) {
             return dialog(
                 new PathsDialog(PathsDialog::rowsFor(state_->paths, help::HelpLocation{}), o));
         }},
        {"MessageDialog",
         [dialog](QWidget* o) {
             auto* m = new MessageDialog(o);
             m->prepare(QString(), QStringLiteral("Удалить запись из анализатора?"),
                        msg::Confirmation, msg::Yes | msg::No);
             return dialog(m);
         }},
        {"InputBox",
         [dialog](QWidget* o) {
             return dialog(inputbox::make(
                 o, QStringLiteral("Установка значения опорного напряжения"),
                 QStringLiteral("Опорное напряжение АЦП, мВ"), QStringLiteral("2500"), false));
         }},
    };
}

QWidget* TestWindowsFit::openCase(const QString& name, const QRect& screen) {
    // The owner, as the main window is, at its usual size near the
    // screen's top left corner.
    owner_ = std::make_unique<QWidget>();
    owner_->setObjectName(QStringLiteral("owner"));
    owner_->setWindowTitle(QStringLiteral("Владелец"));
    owner_->resize(800, 640);
    owner_->move(screen.topLeft() + QPoint(20, 20));
    owner_->show();
    if (!QTest::qWaitForWindowExposed(owner_.get())) return nullptr;
    owner_->activateWindow();
    QTest::qWaitForWindowActive(owner_.get());
    for (const Case& c : cases()) {
        if (name != QLatin1String(c.name)) continue;
        QWidget* w = c.open(owner_.get());
        window_.reset(w);
        if (!w) return nullptr;
        // Under the owner its screen follows the owner's; a dialog Qt
        // centres on its owner when it shows.
        QTest::qWaitForWindowExposed(w);
        QCoreApplication::processEvents();
        const QString out = QStringLiteral(CORRODAT_TEST_OUT) + QStringLiteral("/windows");
        QDir().mkpath(out);
        w->grab().save(
            out +
            QStringLiteral("/%1-%2x%3.png").arg(name).arg(screen.width()).arg(screen.height()));
        return w;
    }
    return nullptr;
}

void TestWindowsFit::windowsFitTheScreen_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("screen");
    rig_ = std::make_unique<AnalyzerRig>();
    for (const Case& c : cases()) {
        QTest::newRow((QByteArray(c.name) + "@1024x768").constData())
            << QString::fromLatin1(c.name) << SmallScreen;
        QTest::newRow((QByteArray(c.name) + "@1280x1024").constData())
            << QString::fromLatin1(c.name) << LargeScreen;
    }
    rig_.reset();
}

void TestWindowsFit::windowsFitTheScreen() {
    QFETCH(QString, name);
    QFETCH(QRect, screen);
    QWidget* w = openCase(name, screen);
    QVERIFY(w);
    QVERIFY(w->isVisible());
    const QRect area = screenAt(screen)->availableGeometry();
    // The frame as the window manager would draw it.
    const QRect frame = w->geometry().marginsAdded(screenfit::frameOf(w));
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1: frame %2,%3 %4x%5 on %6x%7 at %8")
                                                  .arg(name)
                                                  .arg(frame.x())
                                                  .arg(frame.y())
                                                  .arg(frame.width())
                                                  .arg(frame.height())
                                                  .arg(area.width())
                                                  .arg(area.height())
                                                  .arg(area.x())));
    // Usable: nothing of the window is cut below its minimum size.
    QVERIFY2(w->width() >= w->minimumSizeHint().width() &&
                 w->height() >= w->minimumSizeHint().height(),
             qPrintable(QStringLiteral("%1x%2 below %3x%4")
                            .arg(w->width())
                            .arg(w->height())
                            .arg(w->minimumSizeHint().width())
                            .arg(w->minimumSizeHint().height())));
    if (name == QLatin1String("GraphWindow") && screen == LargeScreen)
        QCOMPARE(w->size(), QSize(1050, 670)); // its design size where there is room
}

void TestWindowsFit::textsAreWhole_data() {
    QTest::addColumn<QString>("name");
    rig_ = std::make_unique<AnalyzerRig>();
    for (const Case& c : cases())
        QTest::newRow(c.name) << QString::fromLatin1(c.name);
    rig_.reset();
}

void TestWindowsFit::textsAreWhole() {
    QFETCH(QString, name);
    QWidget* w = openCase(name, LargeScreen);
    QVERIFY(w);
    const QStringList cut = cutTexts(w);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
}

void TestWindowsFit::graphColumnTextsWhole() {
    // The left column's texts are whole, not shortened, at the default size:
    // the virtual rate's two lines and the grid's heading.
    auto* g = static_cast<GraphWindow*>(openCase(QStringLiteral("GraphWindow"), LargeScreen));
    QVERIFY(g);
    QVERIFY(g->virtualOnPanel->isVisible());
    for (GradientLabel* p : {g->virtualOnPanel, g->virtualElementPanel}) {
        QCOMPARE(p->shownText(), p->displayText());
        QVERIFY2(QFontMetrics(p->font()).horizontalAdvance(p->displayText()) <= p->textWidth(),
                 qPrintable(p->displayText()));
    }
    QCOMPARE(g->virtualElementPanel->caption(),
             QStringLiteral("Виртуальная скорость для элемента: ") +
                 QString::number(g->figures().virtualElement));
    // The grid shows all its rows: no scrolling to reach the fifteenth.
    QTableWidget* grid = g->elementGrid;
    QCOMPARE(grid->rowCount(), 16);
    const QRect last = grid->visualItemRect(grid->item(15, 1));
    QVERIFY(grid->viewport()->rect().contains(last));
    QVERIFY(grid->visibleRegion().boundingRect().contains(grid->viewport()->geometry()));
    auto* scroller = g->findChild<QAbstractScrollArea*>(QStringLiteral("figureScroller"));
    QVERIFY(scroller);
    QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
}

void TestWindowsFit::inputBoxShowsItsCaption() {
    // The caption is the window's title: the box is as wide as the title
    // bar needs, and the text typed is what it answers.
    std::unique_ptr<QInputDialog> box(inputbox::make(
        nullptr, QStringLiteral("Установка значения опорного напряжения"),
        QStringLiteral("Опорное напряжение АЦП, мВ"), QStringLiteral("2500"), false));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QVERIFY(box->width() >= screenfit::titleRoom(box->windowTitle()));
    QCOMPARE(box->textValue(), QStringLiteral("2500"));
    QCOMPARE(box->windowTitle(), QStringLiteral("Установка значения опорного напряжения"));
}

void TestWindowsFit::controlsAreNamed_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("MainWindow") << QStringLiteral("MainWindow");
    rig_ = std::make_unique<AnalyzerRig>();
    for (const Case& c : cases())
        QTest::newRow(c.name) << QString::fromLatin1(c.name);
    rig_.reset();
}

void TestWindowsFit::controlsAreNamed() {
    QFETCH(QString, name);
    QWidget* w = nullptr;
    if (name == QLatin1String("MainWindow")) {
        window_ = std::make_unique<MainWindow>(*state_, CommandLine{});
        w = window_.get();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    } else {
        w = openCase(name, LargeScreen);
    }
    QVERIFY(w);
    const QStringList unnamed = unnamedControls(w);
    QVERIFY2(unnamed.isEmpty(), qPrintable(QStringLiteral("%1 of them:\n").arg(unnamed.size()) +
                                           unnamed.join(QLatin1Char('\n'))));
}

int main(int argc, char** argv) {
    return runOnTwoScreens<TestWindowsFit>(argc, argv);
}

#include "tst_windowsfit.moc"
