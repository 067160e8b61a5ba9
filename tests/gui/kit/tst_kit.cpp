// SPDX-License-Identifier: MIT
#include "kit/colorref.h"
#include "kit/gradient.h"
#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "kit/paintedbutton.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

#include <cmath>

namespace {

// Each colour fills one channel only, so a mix shows both its segment and its place in it: red
// with green lies in the first segment, green with blue in the second.
const QColor PureRed(255, 0, 0), PureGreen(0, 255, 0), PureBlue(0, 0, 255);

// Channel of the gradient rule, computed here on its own: trunc(a + (b-a)*w/m).
// The tiny bias keeps values that are whole numbers in exact arithmetic from
// falling just below them in floating point.
int refChannel(int a, int b, int w, int m) {
    // The double cast keeps the division from being done in integers, where every w below m would
    // give 0. Example: a=255, b=0, w=26, m=52 gives 255 - 127.5 = 127.5, cut to 127. Falling and
    // rising channels are both cut downwards, so a half-way mix of 255 and 0 is 127 in both. m
    // must not be 0.
    return int(std::trunc(a + (b - a) * (double(w) / m) + 1e-9));
}

// Each channel is mixed and cut on its own, with the same w and m, so the three never depend on
// each other's rounding.
QColor refMix(const QColor& a, const QColor& b, int w, int m) {
    return QColor(refChannel(a.red(), b.red(), w, m), refChannel(a.green(), b.green(), w, m),
                  refChannel(a.blue(), b.blue(), w, m));
}

// Colour along a 3-stop gradient of `length` with first segment length `s`:
// the first segment covers 0..s, the second s..length-1 (it overwrites s).
QColor refThreeStop(int length, int s, int offset) {
    // The line at s is left to the second segment, where its weight is 0 and it comes out as pure
    // green. The first segment therefore ends one step short of green, at weight s-1 of s.
    if (offset < s) return refMix(PureRed, PureGreen, offset, s);
    // The last line has offset length-1, so its weight equals m and it is exactly blue. With
    // length 104 and s 52, m is 51, one less than the divisor of the first segment.
    int m = length - s - 1;
    // When the second segment is a single line, its offset from s is 0 and m would be 0 too;
    // dividing by 1 instead gives plain green rather than 0/0. The lengths tested here do not get
    // that close: the smallest m is 2, for 5 and for 7.
    if (m == 0) m = 1;
    return refMix(PureGreen, PureBlue, offset - s, m);
}

// grab() renders the widget into a pixmap even when it was never shown, so most tests can read
// pixels without opening a window. RGB32 has no alpha, which lets a pixel compare equal to an
// opaque QColor. Pixel and widget coordinates agree only at a device pixel ratio of 1.
QImage grabImage(QWidget& w) {
    return w.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Counts paint events of one widget as they happen.
class PaintCounter : public QObject {
public:
    // The counter does not own the widget. Create it after the widget has been shown and its
    // pending events handled, or the first exposure is counted as well.
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // Events are counted on arrival and passed on: returning true here would swallow the paint
        // and change the behaviour being measured.
        if (e->type() == QEvent::Paint) ++count;
        return false;
    }
};

// Delivers the enter event straight to the widget, before returning and without moving the real
// pointer. It therefore works on hidden widgets too, and no leave event follows by itself.
void sendEnter(QWidget* w) {
    QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)));
    QApplication::sendEvent(w, &enter);
}

// Gives each of the three looks one flat colour and no bevel, so a single pixel away from the text
// tells which look was painted. The arguments follow the order normal, mouse over, pressed; p is a
// pointer to the button's own look, so the changes stay after the loop.
void plainLooks(KitButton& b, const QColor& leave, const QColor& enter, const QColor& press) {
    for (auto [p, c] : {std::pair{b.normalLook(), leave}, std::pair{b.mouseOverLook(), enter},
                        std::pair{b.pressedLook(), press}}) {
        // One colour means a plain fill with colour 1; the stops count from 1, not from 0.
        p->setColours(1);
        p->setColour(1, c);
        p->setBevelWidth(0);
    }
}

} // namespace

// Qt Test runs the private slots in the order of their declaration, and a slot with a twin ending
// in _data once per row of it. Each test builds its own widgets and nothing is kept between them,
// so a test can be run alone or moved. A new test has to be declared under private slots to be run
// at all.
class TestWidgets : public QObject {
    Q_OBJECT
private slots:
    void bgrConversion_data();
    void bgrConversion();
    void gradientPixels_data();
    void gradientPixels();
    void gradientOnPanel();
    void gradientNeedsTwoStops_data();
    void gradientNeedsTwoStops();
    void gradientStaysInsideRect();
    void plainFillOutOfRange_data();
    void plainFillOutOfRange();
    void runtimeRecolour();
    void defaults();
    void panelModeKeepsLook();
    void buttonShowsPressedLookThenClicks();
    void enterKeyClicksFocusedPanel_data();
    void enterKeyClicksFocusedPanel();
    void destroyedDuringPause();
    void disabledTextIsGrey();
    void paintBoxRoundedFrame();
    void panelCaptionRepaintsAtOnce();
    void panelElidesLongCaption_data();
    void panelElidesLongCaption();
    void progressClampsAndFills();
    void progressBarEnd_data();
    void progressBarEnd();
    void progressRepaintsOnlyOnChange();
    void kitButtonIsAccessibleButton_data();
    void kitButtonIsAccessibleButton();
    void accessiblePressClicks();
    void accessibleStateFollowsButton();
    void panelsAreAccessibleText();
    void accessibleProgressBar();
    void controlsNamedByRule_data();
    void controlsNamedByRule();
    void screenshot();
};

// The low byte is red and the third byte blue: 0xFBFAC6 splits into blue FB, green FA and red C6.
// The first two rows would change places if the bytes were read in the order of an ordinary RGB
// number.
void TestWidgets::bgrConversion_data() {
    QTest::addColumn<quint32>("bgr");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("red in low byte") << quint32(0x0000FF) << QColor(255, 0, 0);
    QTest::newRow("blue in third byte") << quint32(0xFF0000) << QColor(0, 0, 255);
    QTest::newRow("message kind 0") << quint32(0xFBFAC6) << QColor(0xC6, 0xFA, 0xFB);
    QTest::newRow("top byte ignored") << quint32(0x7F102030) << QColor(0x30, 0x20, 0x10);
}

void TestWidgets::bgrConversion() {
    QFETCH(quint32, bgr);
    QFETCH(QColor, colour);
    QCOMPARE(colourFromBgr(bgr), colour);
    // The way back yields three bytes only, so the top byte is masked off the expected value:
    // 0x7F102030 comes back as 0x102030.
    QCOMPARE(bgrFromColour(colour), bgr & 0xFFFFFF);
}

// With three stops the first segment is half the length, rounded, with halves going to the even
// number. The rows 105 and 5 tell this from rounding halves up, which would give 53 and 3; the row
// 7 tells it from cutting, which would give 3.
void TestWidgets::gradientPixels_data() {
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("horizontal");
    QTest::addColumn<int>("segment"); // length of the first segment, by hand
    QTest::newRow("104 left to right") << 104 << true << 52;
    QTest::newRow("105: 52.5 rounds to even 52") << 105 << true << 52;
    QTest::newRow("5: 2.5 rounds to even 2") << 5 << true << 2;
    QTest::newRow("7: 3.5 rounds to even 4") << 7 << true << 4;
    QTest::newRow("24 top to bottom") << 24 << false << 12;
}

void TestWidgets::gradientPixels() {
    QFETCH(int, length);
    QFETCH(bool, horizontal);
    QFETCH(int, segment);
    const QSize size = horizontal ? QSize(length, 6) : QSize(6, length);
    QImage img(size, QImage::Format_RGB32);
    // Magenta needs red and blue together, which no mix in this gradient has, so a pixel left
    // unpainted cannot pass for a painted one.
    img.fill(Qt::magenta);
    {
        // The inner block ends the painter before the image is read.
        QPainter p(&img);
        gradientFill(p, img.rect(), horizontal, {PureRed, PureGreen, PureBlue});
    }
    for (int i = 0; i < length; ++i) {
        const QColor expected = refThreeStop(length, segment, i);
        // All six pixels across the gradient are checked, so a fill that runs in the wrong
        // direction or leaves out an edge fails too. QFAIL is used so that the message names the
        // offset.
        for (int across = 0; across < 6; ++across) {
            const QPoint at = horizontal ? QPoint(i, across) : QPoint(across, i);
            if (img.pixelColor(at) != expected)
                QFAIL(qPrintable(QStringLiteral("offset %1: got %2, expected %3")
                                     .arg(i)
                                     .arg(img.pixelColor(at).name(), expected.name())));
        }
    }
    // The stops themselves: start, the shared line, end.
    const auto at = [&](int i) { return img.pixelColor(horizontal ? QPoint(i, 0) : QPoint(0, i)); };
    // These three compare with fixed colours and not with refThreeStop(), so a mistake in the
    // reference rule cannot hide one in the fill.
    QCOMPARE(at(0), PureRed);
    QCOMPARE(at(segment), PureGreen);
    QCOMPARE(at(length - 1), PureBlue);
}

void TestWidgets::gradientOnPanel() {
    // The 104-pixel example on a real control: first segment 0..52, second 52..103.
    GradientLabel panel;
    panel.resize(104, 24);
    // Without a pen there is no frame, which would otherwise cover the first and last columns,
    // where the exact stops are expected.
    panel.setPen(QPen(Qt::NoPen));
    // A space leaves no ink, so the sampled pixels show the fill alone.
    panel.setCaption(QStringLiteral(" "));
    panel.setHorizontalGradient(true);
    panel.setColours(3);
    panel.setColourGrad(1, PureRed);
    panel.setColourGrad(2, PureGreen);
    panel.setColourGrad(3, PureBlue);
    const QImage img = grabImage(panel);
    // Makes sure that one image pixel is one widget pixel before fixed columns are read.
    QCOMPARE(img.size(), QSize(104, 24));
    QCOMPARE(img.pixelColor(0, 12), PureRed);
    QCOMPARE(img.pixelColor(26, 12), QColor(127, 127, 0)); // 255 * (1 - 26/52), truncated
    // The last column of the first segment is close to green but not there yet: 51/52 of the way
    // gives red 4 and green 250.
    QCOMPARE(img.pixelColor(51, 12), refMix(PureRed, PureGreen, 51, 52));
    QCOMPARE(img.pixelColor(52, 12), PureGreen);
    // The second segment divides by 51, not 52: one step takes green from 255 to 250 and blue from
    // 0 to 5.
    QCOMPARE(img.pixelColor(53, 12), refMix(PureGreen, PureBlue, 1, 51));
    // 26 steps of 5 give green 125 and blue 130. The result is not the even mix found at column
    // 26, because the two segments have different divisors.
    QCOMPARE(img.pixelColor(78, 12), refMix(PureGreen, PureBlue, 26, 51));
    QCOMPARE(img.pixelColor(103, 12), PureBlue);
    QCOMPARE(img.pixelColor(78, 0), img.pixelColor(78, 23)); // one colour per column
}

void TestWidgets::gradientNeedsTwoStops_data() {
    QTest::addColumn<int>("stops");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
}

// Fewer than two stops leave nothing to mix, and the fill must say so with an exception instead of
// painting. Another exception type is not caught here and would not pass.
void TestWidgets::gradientNeedsTwoStops() {
    QFETCH(int, stops);
    QImage img(10, 10, QImage::Format_RGB32);
    QPainter p(&img);
    const std::vector<QColor> colours(size_t(stops), PureRed);
    try {
        gradientFill(p, img.rect(), true, colours);
        // Reached only when the call returned normally; QFAIL leaves the test at once.
        QFAIL("no error raised");
    } catch (const std::runtime_error& e) {
        // The whole text is compared, so rewording the message in the kit means changing it here
        // as well.
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("Ошибка смешения цветов."));
    }
}

void TestWidgets::gradientStaysInsideRect() {
    // 6 pixels over 4 stops: segments of round(1.5) = 2 run one line past the
    // end; nothing outside the rectangle may change.
    QImage img(12, 4, QImage::Format_RGB32);
    img.fill(Qt::magenta);
    {
        QPainter p(&img);
        // The rectangle covers columns 2 to 7. With stops two columns apart they fall on 2, 4, 6
        // and 8, so the fourth one, red, is already outside and must not be drawn.
        gradientFill(p, QRect(2, 0, 6, 4), true, {PureRed, PureGreen, PureBlue, PureRed});
    }
    // Columns 0 and 1 lie before the rectangle and 8 to 11 after it; 8 is the one that an
    // unclipped last segment would hit.
    for (int x : {0, 1, 8, 9, 10, 11})
        QCOMPARE(img.pixelColor(x, 1), QColor(Qt::magenta));
    QCOMPARE(img.pixelColor(2, 1), PureRed);
    QCOMPARE(img.pixelColor(4, 1), PureGreen);
    QCOMPARE(img.pixelColor(6, 1), PureBlue);
}

// Only 2 to 6 colours make a gradient. Any other count tested here, below or above, falls back to
// a plain fill with colour 1 and raises no error, unlike gradientFill() called directly with too
// few stops.
void TestWidgets::plainFillOutOfRange_data() {
    QTest::addColumn<int>("colours");
    QTest::addColumn<bool>("plain");
    QTest::newRow("0") << 0 << true;
    QTest::newRow("1") << 1 << true;
    QTest::newRow("2") << 2 << false;
    QTest::newRow("6") << 6 << false;
    QTest::newRow("7") << 7 << true;
}

void TestWidgets::plainFillOutOfRange() {
    QFETCH(int, colours);
    QFETCH(bool, plain);
    // Differs from the default stops, so as soon as a second stop takes part some pixels are no
    // longer this colour.
    const QColor c1(10, 120, 200);

    GradientLabel strip;
    strip.setPen(QPen(Qt::NoPen));
    strip.setCaption(QStringLiteral(" "));
    strip.setColours(colours);
    strip.setColourGrad(1, c1);

    GradientButton panel;
    panel.setText(QStringLiteral(" "));
    panel.normalLook()->setBevelWidth(0);
    panel.normalLook()->setColours(colours);
    panel.normalLook()->setColour(1, c1);

    GradientProgressBar bar;
    // 100 is the default maximum, so the bar is full and its whole inside can be checked.
    bar.setPosition(100);
    bar.gradient()->setColours(colours);
    bar.gradient()->setColour(1, c1);

    // The casts give the list one element type; the two pointers have different classes.
    for (QWidget* w : {static_cast<QWidget*>(&strip), static_cast<QWidget*>(&panel)}) {
        const QImage img = grabImage(*w);
        bool allC1 = true;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                allC1 = allC1 && img.pixelColor(x, y) == c1;
        // One deviating pixel is enough to count as a gradient, while a plain fill must hold in
        // every pixel of the image.
        QCOMPARE(allC1, plain);
    }
    const QImage img = grabImage(bar);
    bool barC1 = true;
    // The margin of 5 leaves x from 5 to 250 and y from 5 to 18 on a bar of 256 by 24; the margin
    // has its own background colour and is left out.
    for (int y = 5; y < 19; ++y)
        for (int x = 5; x < 251; ++x)
            barC1 = barC1 && img.pixelColor(x, y) == c1;
    QCOMPARE(barC1, plain);
}

void TestWidgets::runtimeRecolour() {
    GradientButton panel;
    panel.setPanelMode(PanelMode::Panel);
    plainLooks(panel, PureRed, PureGreen, PureBlue);
    QCOMPARE(grabImage(panel).pixelColor(50, 12), PureRed);
    // The look is changed through its own pointer, with no call on the button. The next grab must
    // show the new colour, so nothing painted earlier may be reused.
    panel.normalLook()->setColour(1, PureGreen);
    QCOMPARE(grabImage(panel).pixelColor(50, 12), PureGreen);
}

// Pins the values a control has before anyone sets it, so a window that sets only some properties
// keeps its appearance. Changing a default in the kit has to be matched here.
void TestWidgets::defaults() {
    GradientButton panel;
    QCOMPARE(panel.size(), QSize(104, 24));
    QCOMPARE(int(panel.delayPress()), 50);
    QCOMPARE(int(panel.radius()), 0);
    QCOMPARE(panel.panelMode(), PanelMode::Button);
    QCOMPARE(panel.focusPolicy(), Qt::StrongFocus);
    // These numbers have blue in the high byte: 0xFF0000 is blue, and 0x0000FF for the pressed
    // look below is red.
    QCOMPARE(bgrFromColour(panel.normalLook()->bevelColour()), 0xFF0000u);
    QCOMPARE(bgrFromColour(panel.normalLook()->colour(1)), 0x808080u);
    QCOMPARE(bgrFromColour(panel.normalLook()->colour(2)), 0xFFFFFFu);
    QCOMPARE(bgrFromColour(panel.normalLook()->colour(6)), 0x808080u);
    QCOMPARE(bgrFromColour(panel.mouseOverLook()->bevelColour()), 0xFF00FFu);
    QCOMPARE(bgrFromColour(panel.mouseOverLook()->colour(1)), 0xFFFFFFu);
    QCOMPARE(bgrFromColour(panel.pressedLook()->colour(1)), 0x0000FFu);
    QCOMPARE(bgrFromColour(panel.pressedLook()->colour(2)), 0x808080u);
    QCOMPARE(panel.normalLook()->colours(), 3);
    QCOMPARE(panel.normalLook()->horizontalGradient(), false);
    QCOMPARE(panel.normalLook()->font().pointSize(), 8);

    panel.setObjectName(QStringLiteral("saveButton"));
    // With no text set, the object name is what gets displayed; setting a text replaces it.
    QCOMPARE(panel.displayText(), QStringLiteral("saveButton"));
    panel.setText(QStringLiteral("Ok"));
    QCOMPARE(panel.displayText(), QStringLiteral("Ok"));

    GradientLabel strip;
    QCOMPARE(strip.size(), QSize(104, 24));
    QCOMPARE(strip.alignment(), PanelAlignment::Center);
    QCOMPARE(strip.colours(), 3);
    QCOMPARE(bgrFromColour(strip.pen().color()), 0xFF0000u);
    QCOMPARE(strip.pen().width(), 1);

    GradientProgressBar bar;
    QCOMPARE(bar.size(), QSize(256, 24));
    // QCOMPARE wants both sides of one type, hence the unsigned literals for the range of the bar
    // and plain ones for its margin.
    QCOMPARE(bar.maximum(), 100u);
    QCOMPARE(bar.minimum(), 0u);
    QCOMPARE(bar.margin(), 5);
    QCOMPARE(bgrFromColour(bar.brushBackground().color()), 0xC0C0C0u);
    QCOMPARE(bgrFromColour(bar.brushGradient().color()), 0xFFFFFFu);
}

void TestWidgets::panelModeKeepsLook() {
    // The same events on a static panel and on a button: only the button
    // changes its look and clicks.
    for (PanelMode mode : {PanelMode::Panel, PanelMode::Button}) {
        GradientButton panel;
        panel.setPanelMode(mode);
        panel.setDelayPress(1);
        panel.setText(QStringLiteral(" "));
        plainLooks(panel, PureRed, PureGreen, PureBlue);
        QSignalSpy clicks(&panel, &GradientButton::clicked);

        // Only the button reacts to the pointer by going green; the panel must stay red through
        // this and the press below.
        sendEnter(&panel);
        QCOMPARE(grabImage(panel).pixelColor(50, 12),
                 mode == PanelMode::Panel ? PureRed : PureGreen);
        QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 12));
        QCOMPARE(grabImage(panel).pixelColor(50, 12),
                 mode == PanelMode::Panel ? PureRed : PureBlue);
        QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(50, 12));
        if (mode == PanelMode::Button) {
            // wait() counts only a signal that arrives after it is called, which works because the
            // click is sent after the pause and not from within the press. The 5 seconds are an
            // upper limit; it returns at the first click.
            QVERIFY(clicks.wait(5000));
        } else {
            QTest::qWait(30); // well past the 1 ms pause: a click would have come
            QCOMPARE(clicks.count(), 0);
            QCOMPARE(panel.state(), KitButton::Normal);
            // Switching to panel mode also takes away the strong focus policy a new button has, so
            // Tab does not stop on static text.
            QCOMPARE(panel.focusPolicy(), Qt::NoFocus);
        }
    }
}

void TestWidgets::buttonShowsPressedLookThenClicks() {
    GradientButton panel;
    // Long enough for the checks between press and click, short enough to wait out.
    panel.setDelayPress(40);
    plainLooks(panel, PureRed, PureGreen, PureBlue);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy clicks(&panel, &GradientButton::clicked);

    QTest::mouseMove(&panel, QPoint(50, 12));
    // Retries while events are handled, since the move may reach the button only through the event
    // loop.
    QTRY_COMPARE(panel.state(), KitButton::MouseOver);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 12));
    // The pressed look is up and the click is still to come.
    QCOMPARE(panel.state(), KitButton::Pressed);
    // The picture is taken during the pause, which exists so that the pressed look can be seen
    // before the click acts.
    QCOMPARE(grabImage(panel).pixelColor(50, 12), PureBlue);
    QCOMPARE(clicks.count(), 0);
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(50, 12));
    // A second press during the pause is not a second click.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 12));
    QVERIFY(clicks.wait(5000));
    // The pointer has not left, so after the click the button returns to the mouse-over look and
    // not to the normal one.
    QCOMPARE(panel.state(), KitButton::MouseOver);
    // More than twice the pause of 40 ms: a second click started by the second press would have
    // come by now.
    QTest::qWait(100);
    QCOMPARE(clicks.count(), 1);
}

// The rows separate the keys that press from those that do not. Space, which presses an ordinary
// Qt button, must do nothing here.
void TestWidgets::enterKeyClicksFocusedPanel_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("button");
    QTest::addColumn<int>("expectedClicks");
    QTest::newRow("Return on a button") << int(Qt::Key_Return) << true << 1;
    QTest::newRow("keypad Enter on a button") << int(Qt::Key_Enter) << true << 1;
    QTest::newRow("Space does not press") << int(Qt::Key_Space) << true << 0;
    QTest::newRow("Return on a static panel") << int(Qt::Key_Return) << false << 0;
}

void TestWidgets::enterKeyClicksFocusedPanel() {
    QFETCH(int, key);
    QFETCH(bool, button);
    QFETCH(int, expectedClicks);
    QWidget owner;
    auto* panel = new GradientButton(&owner);
    panel->setDelayPress(1);
    panel->setPanelMode(button ? PanelMode::Button : PanelMode::Panel);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    panel->setFocus();
    QSignalSpy clicks(panel, &GradientButton::clicked);
    QSignalSpy keys(panel, &GradientButton::keyDown);
    QTest::keyClick(panel, Qt::Key(key));
    if (expectedClicks) {
        QVERIFY(clicks.wait(5000));
    } else {
        // With a pause of 1 ms, a wrong click would arrive well within 30 ms.
        QTest::qWait(30);
    }
    QCOMPARE(clicks.count(), expectedClicks);
    // The key is reported once in every row, including those without a click, so keyDown does not
    // depend on whether the key presses the button.
    QCOMPARE(keys.count(), 1);
    QCOMPARE(keys.at(0).at(0).toInt(), key);
}

// A button may be deleted while its click is still pending, for example when its window closes.
// The pending click must die with it.
void TestWidgets::destroyedDuringPause() {
    QPointer<GradientButton> panel = new GradientButton;
    panel->setDelayPress(20);
    int clicks = 0;
    QObject::connect(panel, &GradientButton::clicked, [&clicks] { ++clicks; });
    panel->press();
    // Proves that the pause is running; otherwise the delete below would test nothing.
    QVERIFY(panel->isPressing());
    delete panel.data();
    // Three times the pause, with events being handled, so anything left over from the press would
    // have its chance to fire.
    QTest::qWait(60);
    QCOMPARE(clicks, 0);
}

void TestWidgets::disabledTextIsGrey() {
    GradientButton panel;
    panel.resize(104, 40);
    // On a white ground the darkest pixel can come only from the text.
    plainLooks(panel, Qt::white, Qt::white, Qt::white);
    QFont f = panel.normalLook()->font();
    // Thin strokes are blended with the ground by antialiasing and may never reach the full text
    // colour. Large bold letters have stems wide enough to contain pure pixels.
    f.setPixelSize(30);
    f.setBold(true);
    panel.normalLook()->setFont(f);
    panel.setText(QStringLiteral("HH"));
    const auto darkest = [&panel] {
        const QImage img = grabImage(panel);
        // One more than the sum for white, 765, so even an all-white picture sets a colour and the
        // result is valid.
        int best = 255 * 3 + 1;
        QColor found;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                if (c.red() + c.green() + c.blue() < best) {
                    best = c.red() + c.green() + c.blue();
                    found = c;
                }
            }
        return found;
    };
    QCOMPARE(darkest(), QColor(Qt::black));
    panel.setEnabled(false);
    // Exact mid-grey: the text colour itself changes when the button is disabled, since the
    // darkest pixel is no longer black.
    QCOMPARE(darkest(), QColor(0x80, 0x80, 0x80));
}

void TestWidgets::paintBoxRoundedFrame() {
    PaintedButton box;
    box.setCaption(QStringLiteral(" "));
    plainLooks(box, PureRed, PureGreen, PureGreen);
    box.normalLook()->setBevelWidth(2);
    box.normalLook()->setBevelColour(PureBlue);
    // Unlike GradientButton, this kind does not take the focus.
    QCOMPARE(box.focusPolicy(), Qt::NoFocus);
    // With radius 0 the frame reaches into the corner. The same pixel is read again after
    // setRadius(8), where it must show the fill.
    QCOMPARE(grabImage(box).pixelColor(0, 0), PureBlue);
    // Row 1 is the inner line of the bevel of width 2, so this checks the width as well as the
    // colour.
    QCOMPARE(grabImage(box).pixelColor(50, 1), PureBlue);
    box.setRadius(8);
    const QImage img = grabImage(box);
    QCOMPARE(img.pixelColor(0, 0), PureRed); // the corner is cut off
    QCOMPARE(img.pixelColor(50, 1), PureBlue);
    QCOMPARE(img.pixelColor(50, 12), PureRed);

    QSignalSpy clicks(&box, &PaintedButton::clicked);
    box.setDelayPress(1);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(50, 12));
    QVERIFY(clicks.wait(5000));
}

void TestWidgets::panelCaptionRepaintsAtOnce() {
    GradientLabel strip;
    strip.resize(300, 24);
    strip.show();
    QVERIFY(QTest::qWaitForWindowExposed(&strip));
    // Handles the paints left from showing the strip, so that the counter starts from a quiet
    // widget.
    QCoreApplication::processEvents();
    PaintCounter paints(&strip);
    // No event processing between the call and the check: the paint must
    // have happened inside setCaption.
    strip.setCaption(QStringLiteral("Поиск анализатора..."));
    // Painting inside the call lets a caption appear during long work that does not return to the
    // event loop.
    QCOMPARE(paints.count, 1);
    strip.setCaption(QStringLiteral("Поиск анализатора..."));
    // The same caption again costs no paint, so callers may set it repeatedly.
    QCOMPARE(paints.count, 1);
    strip.setCaption(QString());
    // Clearing counts as a change; the old text must leave the screen at once too.
    QCOMPARE(paints.count, 2);
}

// The widths are picked against the captions: 400 holds the status text, 120 does not, and 6
// leaves no space for text at all. Mode ElideNone at 120 shows that a text too long is neither cut
// nor given a tooltip when eliding is off.
void TestWidgets::panelElidesLongCaption_data() {
    QTest::addColumn<int>("mode"); // Qt::TextElideMode
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("shortened");

    const QString path = QStringLiteral("/dev/pts/corrodat-simulator-0123456789/analyzer-port-7");
    const QString status = QStringLiteral("Расчет виртуальной скорости разрешен");
    QTest::newRow("fits: whole, no tooltip") << int(Qt::ElideRight) << 400 << status << false;
    QTest::newRow("too long: cut at the end") << int(Qt::ElideRight) << 120 << status << true;
    QTest::newRow("path: cut in the middle") << int(Qt::ElideMiddle) << 160 << path << true;
    QTest::newRow("no eliding: painted as it is") << int(Qt::ElideNone) << 120 << status << false;
    QTest::newRow("no room inside the frame") << int(Qt::ElideRight) << 6 << status << true;
}

void TestWidgets::panelElidesLongCaption() {
    QFETCH(int, mode);
    QFETCH(int, width);
    QFETCH(QString, caption);
    QFETCH(bool, shortened);
    const QChar ellipsis(0x2026);
    GradientLabel strip;
    strip.setElideMode(Qt::TextElideMode(mode));
    strip.resize(width, 24);
    strip.show(); // a hidden widget hears of its resizes only when shown
    strip.setCaption(caption);
    const QString shown = strip.shownText();
    QCOMPARE(shown != caption, shortened);
    // An untouched caption gets no tooltip, as it would only repeat what can be read.
    if (!shortened) {
        QCOMPARE(shown, caption);
        QVERIFY(strip.toolTip().isEmpty());
        return;
    }
    // The tooltip holds the full caption, so nothing is lost by cutting.
    QCOMPARE(strip.toolTip(), caption);
    // Where nothing at all is shown, the left side is 0, so this also requires that textWidth()
    // does not go below 0 on a very narrow strip.
    QVERIFY(strip.fontMetrics().horizontalAdvance(shown) <= strip.textWidth());
    // An empty result is allowed when not even the ellipsis fits, so its ending is checked only if
    // there is one.
    if (mode == Qt::ElideRight && !shown.isEmpty()) {
        QVERIFY(shown.endsWith(ellipsis));
        // chopped(1) removes the ellipsis; what is left must be an unchanged beginning of the
        // caption.
        QVERIFY(caption.startsWith(shown.chopped(1)));
    } else if (mode == Qt::ElideMiddle) {
        // The ellipsis splits the text in two: the part before it must begin the caption and the
        // part after it must end it. For a path this keeps both the root and the last name
        // readable.
        const qsizetype cut = shown.indexOf(ellipsis);
        QVERIFY(cut > 0);
        QVERIFY(caption.startsWith(shown.left(cut)));
        QVERIFY(caption.endsWith(shown.mid(cut + 1)));
        QVERIFY(cut + 1 < shown.size()); // both ends show
    }
    // Room enough again: the whole caption, and the tooltip goes.
    strip.resize(strip.fontMetrics().horizontalAdvance(caption) + 40, 24);
    // The cut is worked out again from the full caption on each resize, so widening brings back
    // the whole text. The 40 extra pixels leave room for the frame and spacing.
    QCOMPARE(strip.shownText(), caption);
    QVERIFY(strip.toolTip().isEmpty());
}

void TestWidgets::progressClampsAndFills() {
    GradientProgressBar bar;
    bar.gradient()->setColours(1);
    bar.gradient()->setColour(1, PureRed);
    bar.setMaximum(32767);
    bar.setPosition(40000);
    // A position above the maximum is lowered to it and not refused.
    QCOMPARE(bar.position(), 32767u);
    // The end is exclusive: 256 wide minus the margin of 5 gives 251, so column 250 is the last
    // one filled.
    QCOMPARE(bar.barEnd(), 251);
    const QImage img = grabImage(bar);
    for (int x = 5; x < 251; ++x)
        QCOMPARE(img.pixelColor(x, 12), PureRed);
    // Column 251 and row 4 are the first margin pixels to the right and above; even a full bar
    // must not cover them.
    QCOMPARE(img.pixelColor(251, 12), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(img.pixelColor(100, 4), QColor(0xC0, 0xC0, 0xC0));

    // Lowering Max pulls Position down with it.
    bar.setMaximum(1000);
    QCOMPARE(bar.position(), 1000u);
    bar.setMinimum(10);
    bar.setPosition(3);
    // The lower limit works the same way: 3 is raised to the minimum of 10.
    QCOMPARE(bar.position(), 10u);
}

// The inside is 256 - 2*5 = 246 wide and the end is 5 + trunc(246 * position / max). For 99 of 100
// that is 5 + trunc(243.54) = 248; for 16384 of 32767 it is 5 + trunc(123.004) = 128. A maximum of
// 0 must not lead to a division and leaves the end at the left margin, 5.
void TestWidgets::progressBarEnd_data() {
    QTest::addColumn<quint32>("max");
    QTest::addColumn<quint32>("position");
    QTest::addColumn<int>("end"); // exclusive right edge of the bar, on a 256-wide bar
    QTest::newRow("empty") << 100u << 0u << 5;
    QTest::newRow("1%: trunc(2.46)") << 100u << 1u << 7;
    QTest::newRow("half") << 100u << 50u << 128;
    QTest::newRow("99%: trunc(243.54)") << 100u << 99u << 248;
    QTest::newRow("16384 of 32767") << 32767u << 16384u << 128;
    QTest::newRow("full") << 100u << 100u << 251;
    QTest::newRow("Max 0 draws nothing") << 0u << 0u << 5;
}

void TestWidgets::progressBarEnd() {
    QFETCH(quint32, max);
    QFETCH(quint32, position);
    QFETCH(int, end);
    GradientProgressBar bar;
    bar.gradient()->setColours(1);
    bar.gradient()->setColour(1, PureRed);
    bar.setMaximum(max);
    bar.setPosition(position);
    QCOMPARE(bar.barEnd(), end);
    const QImage img = grabImage(bar);
    // The whole inside row is read: red up to the end, and from there on the white of the unfilled
    // part, so both a short and a long bar fail.
    for (int x = 5; x < 251; ++x)
        QCOMPARE(img.pixelColor(x, 12), x < end ? PureRed : QColor(Qt::white));
}

void TestWidgets::progressRepaintsOnlyOnChange() {
    GradientProgressBar bar;
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    QCoreApplication::processEvents();
    PaintCounter paints(&bar);
    bar.setPosition(30);
    // Checked with no event handling in between, so the bar is painted within setPosition() and
    // moves even while the program is busy.
    QCOMPARE(paints.count, 1);
    bar.setPosition(30);
    QCOMPARE(paints.count, 1);
    bar.setPosition(500); // clamped to 100
    // Going from 30 to the clamped 100 is a change and is painted once, not once for the request
    // and again for the clamping.
    QCOMPARE(paints.count, 2);
    QCOMPARE(bar.position(), 100u);
}

// The rows fix the order in which a name is chosen: a name given by the caller, then the text,
// then the tooltip. A text that is only a sign, such as +1, gives way to a tooltip if there is
// one. Markup in a tooltip and the mnemonic mark in a text are not part of the name.
void TestWidgets::kitButtonIsAccessibleButton_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    const int button = QAccessible::Button, text = QAccessible::StaticText;
    QTest::newRow("gradient button: its text") << "gradient"
                                               << "Выход"
                                               << "Закрыть программу"
                                               << "" << button << "Выход";
    QTest::newRow("gradient button, no text: its tooltip") << "gradient"
                                                           << ""
                                                           << "<b>Обновить</b> список"
                                                           << "" << button << "Обновить список";
    QTest::newRow("given name wins") << "gradient"
                                     << "+1"
                                     << ""
                                     << "Следующая страница" << button << "Следующая страница";
    QTest::newRow("sign: its tooltip") << "gradient"
                                       << "+1"
                                       << "Следующая запись"
                                       << "" << button << "Следующая запись";
    QTest::newRow("sign without tooltip: the sign") << "gradient"
                                                    << "+1"
                                                    << ""
                                                    << "" << button << "+1";
    QTest::newRow("mnemonic mark dropped") << "gradient"
                                           << "&Считать"
                                           << ""
                                           << "" << button << "Считать";
    QTest::newRow("static panel is text") << "panel"
                                          << "Номер прибора"
                                          << ""
                                          << "" << text << "Номер прибора";
    QTest::newRow("painted button: its caption") << "painted"
                                                 << "Круглая"
                                                 << ""
                                                 << "" << button << "Круглая";
    // objectName() is painted when there is no text, but it is a name for
    // the code, not for a person.
    QTest::newRow("no text, no tip: no name") << "gradient"
                                              << ""
                                              << ""
                                              << "" << button << "";
}

void TestWidgets::kitButtonIsAccessibleButton() {
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, tip);
    QFETCH(QString, given);
    QFETCH(int, role);
    QFETCH(QString, name);
    QWidget owner;
    KitButton* control = nullptr;
    if (kind == QLatin1String("painted")) {
        auto* p = new PaintedButton(&owner);
        p->setCaption(text);
        control = p;
    } else {
        auto* g = new GradientButton(&owner);
        g->setText(text);
        if (kind == QLatin1String("panel")) g->setPanelMode(PanelMode::Panel);
        control = g;
    }
    // Set for every row, so a name that fell back to the object name would show up, above all in
    // the last row, where the name must be empty.
    control->setObjectName(QStringLiteral("codeName"));
    control->setToolTip(tip);
    if (!given.isEmpty()) control->setAccessibleName(given);
    // Qt keeps the interface and deletes it with the widget; the tests must not delete it.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    QVERIFY(iface);
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QAccessibleActionInterface* actions = iface->actionInterface();
    QVERIFY(actions);
    // Holds in both directions: a button must offer the press, and a static panel must not,
    // although it too has an action interface.
    QCOMPARE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()),
             role == QAccessible::Button);
}

void TestWidgets::accessiblePressClicks() {
    // The press action does what a click does: the pressed look for the
    // pause, then one click.
    QWidget owner;
    auto* button = new GradientButton(&owner);
    button->setText(QStringLiteral("Считать"));
    button->setDelayPress(40);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QSignalSpy clicks(button, &GradientButton::clicked);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface && iface->actionInterface());
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // doAction() starts the press and returns; the button is in its pause now and the click is
    // still to come.
    QCOMPARE(button->state(), KitButton::Pressed);
    QVERIFY(iface->state().pressed);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(clicks.wait(5000));
    QVERIFY(!iface->state().pressed);
    // Longer than the pause of 40 ms, so a second click from the same action would be seen below.
    QTest::qWait(60);
    QCOMPARE(clicks.count(), 1);

    // A disabled button offers no press, and a press asked for anyway does
    // nothing; nor does one on a static panel.
    button->setEnabled(false);
    QVERIFY(!iface->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    // This press and the one below on the static panel must both be ignored. One wait at the end
    // covers the two, as a click from either would raise the count to 2.
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    button->setEnabled(true);
    button->setPanelMode(PanelMode::Panel);
    iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QTest::qWait(100);
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(button->state(), KitButton::Normal);
}

void TestWidgets::accessibleStateFollowsButton() {
    QWidget owner;
    auto* button = new GradientButton(&owner);
    button->setText(QStringLiteral("Записать"));
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    // The same interface is used to the end of the test. state() returns a copy, so it is asked
    // again after each change instead of being kept.
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(button);
    QVERIFY(iface);
    QVERIFY(iface->state().focusable);
    QVERIFY(!iface->state().disabled);
    button->setFocus();
    QVERIFY(iface->state().focused);
    button->setEnabled(false);
    QVERIFY(iface->state().disabled);
    button->setEnabled(true);
    QVERIFY(!iface->state().disabled);
    // A static panel takes no focus and is not pressed.
    button->setPanelMode(PanelMode::Panel);
    QVERIFY(!iface->state().focusable);
    // The role follows the mode on the existing interface; a screen reader need not fetch a new
    // one.
    QCOMPARE(iface->role(), QAccessible::StaticText);
    // The name follows the text.
    button->setText(QStringLiteral("Стереть"));
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Стереть"));
}

void TestWidgets::panelsAreAccessibleText() {
    GradientLabel strip;
    // Must not turn up as the name: only the caption is meant for people.
    strip.setObjectName(QStringLiteral("statusPanel"));
    strip.setCaption(QStringLiteral("COM3: анализатор найден"));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&strip);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::StaticText);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("COM3: анализатор найден"));
    strip.setCaption(QStringLiteral("Нет связи"));
    // The name is read from the caption at the time of asking, so a new status is found through
    // the old interface.
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Нет связи"));
}

void TestWidgets::accessibleProgressBar() {
    GradientProgressBar bar;
    bar.setAccessibleName(QStringLiteral("Ход операции"));
    // A maximum other than 100 keeps value and percentage apart: 50 of 200 is reported as the
    // value 50 and the text 25%.
    bar.setMaximum(200);
    bar.setPosition(50);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&bar);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Ход операции"));
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toUInt(), 50u);
    QCOMPARE(value->maximumValue().toUInt(), 200u);
    QCOMPARE(value->minimumValue().toUInt(), 0u);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("25%"));
    bar.setPosition(200);
    QCOMPARE(value->currentValue().toUInt(), 200u);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("100%"));
    // The user cannot move it.
    value->setCurrentValue(10);
    // The write through the accessibility interface is ignored and the position stays at 200.
    QCOMPARE(bar.position(), 200u);
}

// Here the names of ordinary Qt controls are tested, in a window that also holds a control of the
// kit. A field takes its caption label first and its hint last; a button takes its text, or its
// tooltip when it has no text or only a sign.
void TestWidgets::controlsNamedByRule_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("name");
    QTest::newRow("field: its caption label") << "buddy"
                                              << "Номер прибора";
    QTest::newRow("field: the label before it in its row") << "row"
                                                           << "Фильтр";
    QTest::newRow("field: caption in another box") << "far buddy"
                                                   << "Дата поверки";
    QTest::newRow("icon-only button: its tooltip") << "icon"
                                                   << "Обновить список портов";
    QTest::newRow("field without caption: its hint") << "placeholder"
                                                     << "Поиск записи";
    QTest::newRow("a given name stays") << "given"
                                        << "Фильтр записей";
    QTest::newRow("button text stays its name") << "text"
                                                << "Применить";
    QTest::newRow("sign on a button: its tooltip") << "sign"
                                                   << "Обновить список портов";
}

void TestWidgets::controlsNamedByRule() {
    QFETCH(QString, kind);
    QFETCH(QString, name);
    QWidget window;
    // Every window of the program has the kit's controls; they bring the
    // rule with them.
    new GradientButton(&window);
    // An inner box apart from the window lets the "far buddy" row put the label and its field
    // under different parents.
    auto* box = new QWidget(&window);
    QWidget* control = nullptr;
    if (kind == QLatin1String("icon") || kind == QLatin1String("text") ||
        kind == QLatin1String("sign")) {
        auto* b = new QToolButton(box);
        b->setFocusPolicy(Qt::StrongFocus);
        if (kind == QLatin1String("text")) {
            // A label before it in its row is no caption of a button that
            // has a text.
            b->setText(QStringLiteral("&Применить"));
            auto* row = new QHBoxLayout(box);
            row->addWidget(new QLabel(QStringLiteral("Порт:"), box));
            row->addWidget(b);
        }
        // Y+ is a sign and not a word, so the tooltip set below must win, while the word of the
        // "text" row must win over that same tooltip.
        if (kind == QLatin1String("sign")) b->setText(QStringLiteral("Y+"));
        b->setIcon(QApplication::style()->standardIcon(QStyle::SP_BrowserReload));
        b->setToolTip(QStringLiteral("Обновить список портов"));
        control = b;
    } else {
        auto* edit = new QLineEdit(box);
        // Every field gets the hint, so the rows with a label or a given name also prove that
        // these come before it. The "placeholder" row adds nothing more and is left with the hint
        // alone.
        edit->setPlaceholderText(QStringLiteral("Поиск записи"));
        control = edit;
        if (kind == QLatin1String("buddy")) {
            // The expected name has neither the mnemonic mark nor the closing colon, so both must
            // be removed.
            auto* label = new QLabel(QStringLiteral("&Номер прибора:"), box);
            label->setBuddy(edit);
        } else if (kind == QLatin1String("far buddy")) {
            auto* label = new QLabel(QStringLiteral("Дата поверки"), &window);
            label->setBuddy(edit);
        } else if (kind == QLatin1String("row")) {
            auto* row = new QHBoxLayout(box);
            // No buddy is set here: the label counts as the caption only because it stands just
            // before the field in the layout.
            row->addWidget(new QLabel(QStringLiteral("Фильтр:"), box));
            row->addWidget(edit);
        } else if (kind == QLatin1String("given")) {
            edit->setAccessibleName(QStringLiteral("Фильтр записей"));
        }
    }
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Name), name);
    if (kind == QLatin1String("icon") || kind == QLatin1String("sign")) {
        // A new tooltip is a new name.
        control->setToolTip(QStringLiteral("Искать анализатор"));
        // The name taken from a tooltip is not fixed at the first showing; it must follow later
        // changes.
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Искать анализатор"));
    }
}

void TestWidgets::screenshot() {
    // The kit with its default looks, for a person to look at.
    QWidget sheet;
    sheet.resize(400, 150);
    // These children live on the stack and are declared after the sheet, so they are destroyed
    // first and take themselves off it; the sheet never deletes them. Keep that order when adding
    // controls.
    GradientButton normal(&sheet), over(&sheet), pressed(&sheet);
    normal.setText(QStringLiteral("Обычная"));
    over.setText(QStringLiteral("Под мышью"));
    pressed.setText(QStringLiteral("Нажата"));
    normal.move(8, 8);
    over.move(120, 8);
    pressed.move(232, 8);
    sendEnter(&over);
    sendEnter(&pressed);
    // The pressed look lasts only for the pause, so a pause of 10 seconds holds it until the
    // picture is taken. The button is gone long before the click is due.
    pressed.setDelayPress(10000);
    pressed.press();
    PaintedButton rounded(&sheet);
    rounded.setRadius(8);
    rounded.setCaption(QStringLiteral("Круглая"));
    rounded.move(8, 40);
    GradientLabel strip(&sheet);
    strip.resize(300, 24);
    strip.move(8, 72);
    strip.setAlignment(PanelAlignment::Left);
    strip.setCaption(QStringLiteral("COM3: анализатор найден"));
    GradientProgressBar bar(&sheet);
    bar.move(8, 104);
    bar.gradient()->setColour(2, Qt::red);
    bar.setVisibleText(true);
    bar.setOutTextAsPosition(true);
    bar.setPosition(60);
    // Checked just before the grab, so the saved sheet really shows the pressed look.
    QCOMPARE(pressed.state(), KitButton::Pressed);
    const QImage img = grabImage(sheet);
    // The macro has to expand to a string literal, as QStringLiteral accepts nothing else; it
    // names the folder for the picture.
    const QString dir = QStringLiteral(CORRODAT_TEST_OUT);
    QVERIFY(QDir().mkpath(dir));
    // No pixel is compared: the test fails only if the folder or the picture cannot be written.
    // The file name is fixed, so each run replaces the last picture.
    QVERIFY(img.save(dir + QStringLiteral("/widgets_kit.png")));
}

// Makes the main function with an application object that widgets need. The test class is declared
// in a source file, so its moc output has to be included after it.
QTEST_MAIN(TestWidgets)
#include "tst_kit.moc"
