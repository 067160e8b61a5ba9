// SPDX-License-Identifier: MIT
#include "programming/indicatorpagewindow.h"

#include "help/helplink.h"
#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/restingcontrols.h"
#include "protocol/exchange.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace {
// Shows one indicator record of the analyzer and lets the operator read, step through, search for
// and delete records. A button's slot calls withField(), which runs a pageview function on a copy
// of the page field, writes the text back and calls showView() to bring view_ to the panels. The
// exchange's busy state rests the controls meanwhile, and reject() then cancels the operation
// instead of closing the window.
constexpr int ClientWidth = 612;
constexpr int ClientHeight = 436;
constexpr int PanelHeight = 24;

// Element panel looks (0x00BBGGRR): a three-stop gradient, colour, white,
// colour; the kit's own grey one until the element has been read.
constexpr quint32 CorrodedColour = 0x0000FF;  // red
constexpr quint32 IntactColour = 0x008000;    // green
constexpr quint32 UnsetColour = 0x808080;     // grey
constexpr quint32 PageFieldColour = 0x00FFFF; // yellow

// Makes a gradient button that serves as a display panel, placed in its parent's coordinates. Its
// blank text stands until showView() sets the real one.
GradientButton* makePanel(QWidget* parent, const char* name, const QRect& geometry) {
    auto* panel = new GradientButton(parent);
    panel->setObjectName(QLatin1String(name));
    panel->setPanelMode(PanelMode::Panel);
    panel->setText(QStringLiteral(" "));
    panel->setGeometry(geometry);
    return panel;
}

// Colours other than Red and Green give the grey edge. Only the normal look is changed. showView()
// calls this at each refresh, but setColour() ignores an equal colour, so an unchanged panel is
// not repainted from here.
void setPanelColour(GradientButton* panel, pageview::ElementColour colour) {
    quint32 edge = UnsetColour;
    if (colour == pageview::ElementColour::Red) edge = CorrodedColour;
    if (colour == pageview::ElementColour::Green) edge = IntactColour;
    KitParameters* look = panel->normalLook();
    look->setColour(1, colourFromBgr(edge));
    look->setColour(2, colourFromBgr(bgr::White));
    look->setColour(3, colourFromBgr(edge));
}
} // namespace

// The order matters: the panels and labels must exist before the page field's textChanged is
// connected and before showView() runs, because showView() writes to all of them.
IndicatorPageWindow::IndicatorPageWindow(Exchange& ex, Operator& op, QWidget* parent)
    : QDialog(parent), ex_(ex), op_(op) {
    setObjectName(QStringLiteral("IndicatorPageWindow"));
    setWindowTitle(QStringLiteral("Чтение/удаление данных индикатора"));
    // CustomizeWindowHint switches off the default title bar set, so that only the title and the
    // close button are asked for.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(ClientWidth, ClientHeight);
    setModal(true);

    heading = new QLabel(
        QStringLiteral("Чтение/удаление индивидуальной записи об индикаторе в анализаторе"), this);
    heading->setObjectName(QStringLiteral("heading"));
    QFont headingFont = heading->font();
    headingFont.setBold(true);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    heading->setGeometry(8, 8, ClientWidth - 16, 24);

    // Left: the analyzer, the installation data, the page number.
    constexpr int LeftX = 8;
    constexpr int LeftWidth = 300;
    constexpr int InnerWidth = LeftWidth - 16;
    analyzerBox = new QGroupBox(QStringLiteral("Анализатор"), this);
    analyzerBox->setObjectName(QStringLiteral("analyzerBox"));
    analyzerBox->setGeometry(LeftX, 40, LeftWidth, 56);
    analyzerPanel = makePanel(analyzerBox, "analyzerPanel", QRect(8, 22, InnerWidth, PanelHeight));

    installationBox = new QGroupBox(QStringLiteral("Индикатор. Установочные данные"), this);
    installationBox->setObjectName(QStringLiteral("installationBox"));
    installationBox->setGeometry(LeftX, 104, LeftWidth, 198);
    // Each entry pairs the address of a member pointer with an object name, so one loop can create
    // the panels and fill in the members.
    const std::pair<GradientButton**, const char*> installation[] = {
        {&numberPanel, "numberPanel"},
        {&releaseDatePanel, "releaseDatePanel"},
        {&elementCountPanel, "elementCountPanel"},
        {&elementThicknessPanel, "elementThicknessPanel"},
        {&designPanel, "designPanel"},
        {&firstThicknessPanel, "firstThicknessPanel"},
    };
    // The bound must match the table above. The tops run 22, 50, 78 and so on to 162, so the last
    // panel ends at 186 in a box 198 high.
    for (int i = 0; i < 6; ++i)
        *installation[i].first = makePanel(installationBox, installation[i].second,
                                           QRect(8, 22 + 28 * i, InnerWidth, PanelHeight));

    pageBox = new QGroupBox(QStringLiteral("Номер записи"), this);
    pageBox->setObjectName(QStringLiteral("pageBox"));
    pageBox->setGeometry(LeftX, 310, LeftWidth, 88);
    // The text is set before textChanged is connected, so it does not call showView() while panels
    // are still missing.
    pageEdit = new QLineEdit(QStringLiteral("0"), pageBox);
    pageEdit->setObjectName(QStringLiteral("pageEdit"));
    pageEdit->setGeometry(8, 22, 100, PanelHeight);
    QPalette fieldPalette = pageEdit->palette();
    fieldPalette.setColor(QPalette::Base, colourFromBgr(PageFieldColour));
    fieldPalette.setColor(QPalette::Text, colourFromBgr(bgr::Black));
    pageEdit->setPalette(fieldPalette);
    nextButton =
        makeGradientButton(pageBox, "nextButton", QStringLiteral("+1"), QRect(116, 22, 80, 24));
    previousButton =
        makeGradientButton(pageBox, "previousButton", QStringLiteral("-1"), QRect(204, 22, 88, 24));
    // The captions "+1" and "-1" say little when read aloud, so assistive tools get words.
    nextButton->setAccessibleName(QStringLiteral("Следующая запись"));
    previousButton->setAccessibleName(QStringLiteral("Предыдущая запись"));
    readButton =
        makeGradientButton(pageBox, "readButton", QStringLiteral("Считать"), QRect(8, 54, 80, 24));
    searchButton = makeGradientButton(pageBox, "searchButton", QStringLiteral("По идент. номеру"),
                                      QRect(94, 54, 116, 24));
    deleteButton = makeGradientButton(pageBox, "deleteButton", QStringLiteral("Удалить"),
                                      QRect(216, 54, 76, 24));

    // Right: the operating data.
    constexpr int RightX = 316;
    constexpr int RightWidth = ClientWidth - RightX - 8;
    operationBox = new QGroupBox(QStringLiteral("Индикатор. Эксплуатационные данные"), this);
    operationBox->setObjectName(QStringLiteral("operationBox"));
    operationBox->setGeometry(RightX, 40, RightWidth, 316);
    initDatePanel =
        makePanel(operationBox, "initDatePanel", QRect(8, 22, RightWidth - 16, PanelHeight));
    for (int k = 0; k < pageview::ElementPanelCount; ++k) {
        // Names count from 1 and the array from 0: k = 0 is elementPanel1 at y = 54, k = 1 is
        // elementPanel2 at y = 82. The byte array must live until makePanel() returns, as only its
        // pointer is passed.
        const QByteArray name = "elementPanel" + QByteArray::number(k + 1);
        elementPanels[size_t(k)] = makePanel(operationBox, name.constData(),
                                             QRect(8, 54 + 28 * k, RightWidth - 16, PanelHeight));
    }

    helpButton = makeGradientButton(this, "helpButton", QStringLiteral("Справка"),
                                    QRect(RightX, 374, 104, 24));
    closeButton = makeGradientButton(this, "closeButton", QStringLiteral("Закрыть"),
                                     QRect(ClientWidth - 8 - 104, 374, 104, 24));
    helpLink = new HelpLink(this, helpButton, HelpTopic);
    shownPageLabel = new QLabel(this);
    shownPageLabel->setObjectName(QStringLiteral("shownPageLabel"));
    shownPageLabel->setGeometry(LeftX, 406, ClientWidth - 16, 22);

    connect(nextButton, &GradientButton::clicked, this, &IndicatorPageWindow::nextPage);
    connect(previousButton, &GradientButton::clicked, this, &IndicatorPageWindow::previousPage);
    connect(readButton, &GradientButton::clicked, this, &IndicatorPageWindow::readPage);
    connect(searchButton, &GradientButton::clicked, this, &IndicatorPageWindow::searchById);
    connect(deleteButton, &GradientButton::clicked, this, &IndicatorPageWindow::deletePage);
    // Goes through reject() like Escape, so the button meets the same busy check.
    connect(closeButton, &GradientButton::clicked, this, &IndicatorPageWindow::reject);
    // Typed, stepped or reset after an error: panels of another page go.
    connect(pageEdit, &QLineEdit::textChanged, this, &IndicatorPageWindow::showView);

    // The field and its buttons rest while the analyzer works: an operation
    // under way writes its page number back into the field when it ends.
    resting_ = new RestingControls(
        this, {pageEdit, nextButton, previousButton, readButton, searchButton, deleteButton});
    connect(&ex_, &Exchange::busyChanged, resting_, &RestingControls::setResting);
    // busyChanged reports later changes only; a window opened while the exchange is already busy
    // needs its controls rested here.
    resting_->setResting(ex_.busy());
    // Fills the panels once from the initial view_, as no signal has done so yet.
    showView();
}

QString IndicatorPageWindow::pageField() const {
    return pageEdit->text();
}

// A text that differs from the present one emits textChanged, so the panels are refreshed through
// showView().
void IndicatorPageWindow::setPageField(const QString& text) {
    pageEdit->setText(text);
}

// Runs an operation that may change the page number. It works on a copy of the field's text, so
// the edit box changes once, after the operation has returned, and not at each step inside it.
void IndicatorPageWindow::withField(const std::function<void(QString& field)>& operation) {
    QString field = pageEdit->text();
    operation(field);
    pageEdit->setText(field);
    // Needed although setText() can trigger showView() too: reading page 5 leaves "5" in the
    // field, so no textChanged comes, yet view_ may hold new data.
    showView();
}

void IndicatorPageWindow::readPage() {
    withField([this](QString& field) { pageview::display(ex_, op_, field, view_); });
}

void IndicatorPageWindow::nextPage() {
    // view_ is not passed: stepping gives only a new page number, and showView() then brings the
    // panels in line with it.
    withField([this](QString& field) { pageview::nextPage(ex_, op_, field); });
}

void IndicatorPageWindow::previousPage() {
    withField([this](QString& field) { pageview::previousPage(ex_, op_, field); });
}

void IndicatorPageWindow::searchById() {
    // Gets both the field and view_, so a search can change the page number and the data shown in
    // one go.
    withField([this](QString& field) { pageview::searchById(ex_, op_, field, view_); });
}

void IndicatorPageWindow::deletePage() {
    withField([this](QString& field) {
        pageview::deletePage(ex_, op_, field, view_, pageview::NameIndicator::ReadFirst);
    });
}

// Brings the panels in line with view_ and the page field. It hands neither the exchange nor the
// operator to anything, so it can run at each keystroke in the field.
void IndicatorPageWindow::showView() {
    // Must come first: it fits view_ to the page now in the field, and everything below reads
    // view_.
    pageview::followField(view_, pageEdit->text());
    shownPageLabel->setText(pageview::shownPageText(view_, pageEdit->text()));
    analyzerPanel->setText(view_.analyzer);
    numberPanel->setText(view_.number);
    releaseDatePanel->setText(view_.releaseDate);
    elementCountPanel->setText(view_.elementCount);
    elementThicknessPanel->setText(view_.elementThickness);
    designPanel->setText(view_.design);
    firstThicknessPanel->setText(view_.firstThickness);
    firstThicknessPanel->setVisible(view_.firstThicknessVisible);
    initDatePanel->setText(view_.initDate);
    for (int k = 0; k < pageview::ElementPanelCount; ++k) {
        const pageview::ElementPanel& shown = view_.elements[size_t(k)];
        GradientButton* panel = elementPanels[size_t(k)];
        // Text and colour are set for hidden panels too, so a panel that is shown again is up to
        // date.
        panel->setText(shown.text);
        panel->setVisible(shown.visible);
        setPanelColour(panel, shown.colour);
    }
}

void IndicatorPageWindow::reject() {
    // Closing while an operation runs stops the operation; the window stays.
    if (ex_.busy()) {
        // Only a visible window cancels; a hidden one leaves the exchange running.
        if (isVisible()) ex_.cancel();
        // Returning without the base call keeps the dialog open. The request is not remembered, so
        // closing takes another try once busy() is false.
        return;
    }
    QDialog::reject();
}
