// SPDX-License-Identifier: MIT
#include "help/helpwindow.h"

#include "kit/colorref.h"
#include "kit/gradientbutton.h"
#include "kit/keptplace.h"
#include "kit/screenfit.h"
#include "operator.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr quint32 WindowColour = 0xF4D0D1; // 0x00BBGGRR
constexpr quint32 StripColour = 0x35FFFF;
constexpr quint32 DefaultPageColour = 0x008000; // green
constexpr int ContentsWidth = 220;
constexpr int ContentsMargin = 18;  // frame height less list height, at least
constexpr int StripBelowEntry = 30; // the strip's top below the entry's top
constexpr int StripPadding = 15;    // added to the strip text's width
// A window put partly off the screen by the user reopens there while this
// much of its title bar is still on a screen.
constexpr int MinimumShownWidth = 120;
// A window manager may shift a window it is given by its frame; a move
// further than this is the user's.
constexpr int MovedByUser = 40;

void fillBackground(QWidget* w, const QColor& colour) {
    QPalette p = w->palette();
    p.setColor(QPalette::Window, colour);
    w->setPalette(p);
    w->setAutoFillBackground(true);
}

} // namespace

// ---- the strip ---------------------------------------------------------------

HelpTitleStrip::HelpTitleStrip(QWidget* parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("HelpTitleStrip"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    fillBackground(this, colourFromBgr(StripColour));
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("stripLabel"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(11);
    label_->setFont(f);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 1, 0, 1);
    layout->addWidget(label_);
}

QString HelpTitleStrip::text() const {
    return label_->text();
}

void HelpTitleStrip::showText(const QString& text, const QPoint& globalTopLeft) {
    label_->setText(text);
    const QFontMetrics fm(label_->font());
    setGeometry(globalTopLeft.x(), globalTopLeft.y(), fm.horizontalAdvance(text) + StripPadding,
                fm.height() + 2);
    if (!isVisible()) show(); // always on top: no raise needed
}

void HelpTitleStrip::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    emit pressed();
}

// ---- the window ----------------------------------------------------------------

HelpWindow::HelpWindow(const QString& baseName, Operator& op, QWidget* parent)
    : QWidget(parent, Qt::Window), op_(op), baseName_(baseName) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Справка ") + baseName);
    fillBackground(this, colourFromBgr(WindowColour));
    setMouseTracking(true);
    resize(760, 540);
    keptPlace_ = new KeptPlace(this);

    contentsFrame_ = new QFrame(this);
    contentsFrame_->setObjectName(QStringLiteral("contentsFrame"));
    contentsFrame_->setFrameShape(QFrame::Panel);
    contentsFrame_->setFrameShadow(QFrame::Sunken);
    contentsFrame_->setFixedWidth(ContentsWidth);
    contentsFrame_->setMouseTracking(true);

    contents_ = new QListWidget(contentsFrame_);
    contents_->setObjectName(QStringLiteral("contentsList"));
    contents_->setAccessibleName(QStringLiteral("Содержание"));
    QFont listFont(QStringLiteral("Arial"));
    listFont.setPixelSize(11);
    contents_->setFont(listFont);
    QPalette lp = contents_->palette();
    lp.setColor(QPalette::Text, Qt::black);
    contents_->setPalette(lp);
    contents_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contents_->setTextElideMode(Qt::ElideNone);
    contents_->setMouseTracking(true);
    contents_->viewport()->installEventFilter(this);
    contents_->installEventFilter(this);
    auto* frameLayout = new QVBoxLayout(contentsFrame_);
    frameLayout->setContentsMargins(4, 4, 4, 4);
    frameLayout->addWidget(contents_);
    frameLayout->addStretch(1);

    page_ = new HelpPageView([this] { return book_.folder(); }, this);
    page_->setObjectName(QStringLiteral("pageView"));
    page_->setAccessibleName(QStringLiteral("Текст справки"));
    page_->setReadOnly(true);
    page_->setOpenLinks(false);
    page_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    page_->setLineWrapMode(QTextEdit::WidgetWidth);
    page_->viewport()->setMouseTracking(true);
    page_->viewport()->installEventFilter(this);
    QFont pageFont(QStringLiteral("Arial"));
    pageFont.setPixelSize(16);
    pageFont.setBold(true); // bold from the start
    page_->setFont(pageFont);
    setPageColour(colourFromBgr(DefaultPageColour));

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("statusBar"));
    statusBar_->setSizeGripEnabled(false);
    for (int i = 0; i < PanelCount; ++i) {
        auto* panel = new QLabel(statusBar_);
        panel->setObjectName(QStringLiteral("panel%1").arg(i));
        panel->setFrameShape(QFrame::Panel);
        panel->setFrameShadow(QFrame::Sunken);
        panel->setMinimumWidth(i == PanelCount - 1 ? 120 : 70);
        statusBar_->addWidget(panel, i == PanelCount - 1 ? 1 : 0);
        panels_[size_t(i)] = panel;
    }

    closeButton_ = new GradientButton(this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setText(QStringLiteral("Закрыть"));
    closeButton_->setFixedSize(104, 24);
    connect(closeButton_, &GradientButton::clicked, this, &QWidget::hide);
    // Escape closes the viewer as "Закрыть" does, wherever the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::WindowShortcut);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);

    auto* top = new QHBoxLayout;
    top->setSpacing(6);
    top->addWidget(contentsFrame_);
    top->addWidget(page_, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(statusBar_, 1);
    bottom->addWidget(closeButton_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(top, 1);
    layout->addLayout(bottom);

    strip_ = new HelpTitleStrip(this);
    strip_->hide();
    // The strip shows the entry under the mouse: a click on it opens that one.
    connect(strip_, &HelpTitleStrip::pressed, this, [this] {
        const int line = hoverLine_;
        strip_->hide();
        if (line >= 0) {
            openLine(line);
            selectShownTopic();
        }
    });
    connect(contents_, &QListWidget::itemClicked, this, [this] { openSelectedEntry(); });

    connect(page_, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    // Watched only once every child is there: the filter looks at them all.
    contentsFrame_->installEventFilter(this);

    defaultFont_ = page_->font();
    defaultColour_ = pageColour_;
    updatePanels();
}

HelpWindow::~HelpWindow() = default;

bool HelpWindow::loadHelp(const help::HelpLocation& location) {
    contents_->clear();
    currentTopic_ = -1;
    QString warning;
    const bool ok = book_.load(location, &warning);
    if (!ok) {
        op_.message(QString(), warning, msg::Warning, msg::Ok);
    } else {
        contents_->addItems(book_.index().listTitles());
    }
    fitContentsHeight();
    defaultFont_ = page_->font();
    defaultColour_ = pageColour_;
    return ok;
}

bool HelpWindow::showTopic(int topic) {
    const bool opened = openTopic(topic);
    selectShownTopic();
    if (!opened) return false;
    const bool opening = !isVisible();
    if (opening) placeForOpening();
    show();
    // Placed again with the frame the window has now that it shows.
    if (opening) placeForOpening();
    raise();
    activateWindow();
    return true;
}

bool HelpWindow::openTopic(int topic) {
    const help::TopicPage page = book_.open(topic);
    if (!page.opened) {
        panels_[PanelCount - 1]->setText(page.status);
        op_.status(page.status);
        return false;
    }
    // Pages written for this program are Markdown; an older help folder
    // holds plain text pages, shown as they are. A Markdown page is read
    // into a document of its own first: one too large to lay out quickly
    // is refused and the page shown stays.
    if (page.markdown) {
        QTextDocument rendered;
        HelpPageView::importMarkdown(&rendered, page.text);
        const QString why = HelpPageView::markdownDocumentProblem(rendered);
        if (!why.isEmpty()) {
            const QString status = help::pageRefusal(topic, page.topicFields.page, why);
            panels_[PanelCount - 1]->setText(status);
            op_.status(status);
            return false;
        }
        applyLook(page.topicFields);
        page_->showMarkdown(page.text);
    } else {
        applyLook(page.topicFields);
        page_->setPlainText(page.text);
    }
    currentTopic_ = topic;
    panels_[PanelCount - 1]->setText(page.topicFields.ownLook ? QStringLiteral("TRUE")
                                                              : QStringLiteral("FALSE"));
    updatePanels();
    return true;
}

void HelpWindow::applyLook(const help::HelpTopic& topic) {
    if (!topic.ownLook) {
        page_->setFont(defaultFont_);
        setPageColour(defaultColour_);
        return;
    }
    if (!isMaximized()) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
        const int w = help::fittedWindowWidth(width(), topic.width, area.width());
        if (w != width()) resize(w, height());
        placeAt(QPoint(area.x() + (area.width() - frameGeometry().width()) / 2, y()));
    }
    QFont f = defaultFont_;
    if (!topic.fontName.isEmpty()) f.setFamily(topic.fontName);
    // A negative size is a height in pixels, as the old index files wrote it.
    if (topic.fontSize > 0)
        f.setPointSize(topic.fontSize);
    else if (topic.fontSize < 0)
        f.setPixelSize(-topic.fontSize);
    f.setBold(topic.bold != 0);
    page_->setFont(f);
    setPageColour(colourFromBgr(quint32(topic.fontColour)));
}

void HelpWindow::setPageColour(const QColor& colour) {
    pageColour_ = colour;
    QPalette p = page_->palette();
    p.setColor(QPalette::Text, colour);
    page_->setPalette(p);
}

QString HelpWindow::pageText() const {
    return page_->toPlainText();
}

QString HelpWindow::panelText(int panel) const {
    if (panel < 0 || panel >= PanelCount) return QString();
    return panels_[size_t(panel)]->text();
}

void HelpWindow::openSelectedEntry() {
    openLine(contents_->currentRow());
}

void HelpWindow::openLine(int line) {
    const int topic = book_.index().topicOfLine(line);
    if (topic < 0) return;
    strip_->hide();
    if (topic != currentTopic_) openTopic(topic);
}

void HelpWindow::selectShownTopic() {
    const help::HelpIndex& index = book_.index();
    int line = -1;
    for (int l = 0; l < contents_->count(); ++l)
        if (index.topicOfLine(l) == currentTopic_) {
            line = l;
            break;
        }
    const QSignalBlocker quiet(contents_);
    if (line < 0) {
        contents_->setCurrentRow(-1);
        contents_->clearSelection();
        return;
    }
    contents_->setCurrentRow(line);
    contents_->scrollToItem(contents_->item(line));
}

void HelpWindow::placeForOpening() {
    // Where the user last put it, while its title bar is still on a screen.
    if (placedByUser_) {
        const QRect area =
            screenfit::areaAt(userPlace_.topLeft() + QPoint(userPlace_.width() / 2, 1));
        const QRect onScreen = area.intersected(userPlace_);
        if (area.contains(QPoint(onScreen.center().x(), userPlace_.top())) &&
            onScreen.width() >= qMin(userPlace_.width(), MinimumShownWidth)) {
            // Nudged wholly onto that screen, its buttons within reach.
            placeAt(screenfit::keptWithin(userPlace_, area));
            return;
        }
        placedByUser_ = false;
    }
    // Otherwise centred over the window that asked (the active one), or
    // over the owner, and wholly on that window's screen.
    const QWidget* asking = QApplication::activeWindow();
    if (!asking || asking == this || asking == strip_)
        asking = parentWidget() ? parentWidget()->window() : nullptr;
    QRect frame(pos(), frameGeometry().size());
    const QPoint centre = asking ? asking->frameGeometry().center() : frame.center();
    frame.moveCenter(centre);
    placeAt(screenfit::keptWithin(frame, screenfit::areaAt(centre)));
}

QRect HelpWindow::keptPlace() const {
    return keptPlace_->place();
}

void HelpWindow::setKeptPlace(const QRect& place) {
    keptPlace_->setPlace(place);
    if (place.isEmpty()) return;
    // Taken as the user's place: placeForOpening() brings it back, or
    // centres the viewer when it is off every screen now.
    const QRect fitted = KeptPlace::onScreen(this, place);
    resize(fitted.size());
    userPlace_ = QRect(place.topLeft(), fitted.size().grownBy(screenfit::frameOf(this)));
    placedByUser_ = true;
}

void HelpWindow::placeAt(const QPoint& at) {
    move(at);
    placedAt_ = at;
}

// A link on a page names another page of the folder ("connect.md"); it
// opens the topic that shows that page. Anything else is left alone.
void HelpWindow::followLink(const QUrl& link) {
    if (!link.isRelative() || link.hasQuery()) return;
    const QString name = link.path();
    if (name.isEmpty()) return;
    const help::HelpIndex& index = book_.index();
    for (int topic = 0; topic < help::TopicCount; ++topic) {
        if (index.topics[size_t(topic)].page == name) {
            openTopic(topic);
            selectShownTopic();
            return;
        }
    }
}

void HelpWindow::hoverContents(const QPoint& viewportPos) {
    QListWidgetItem* item = contents_->itemAt(viewportPos);
    if (!item) {
        hoverLine_ = -1;
        strip_->hide();
        return;
    }
    // Only the strip follows the mouse; the selection stays on the topic
    // shown.
    hoverLine_ = contents_->row(item);
    const QString title = item->text();
    if (contents_->fontMetrics().horizontalAdvance(title) <= contents_->viewport()->width()) {
        strip_->hide();
        return;
    }
    const QRect entry = contents_->visualItemRect(item);
    const QPoint at = contents_->mapToGlobal(QPoint(0, 0));
    const QPoint entryTop = contents_->viewport()->mapToGlobal(entry.topLeft());
    strip_->showText(QStringLiteral("  ") + title + QStringLiteral("  "),
                     QPoint(at.x(), entryTop.y() + StripBelowEntry));
}

bool HelpWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == contents_->viewport()) {
        if (event->type() == QEvent::MouseMove)
            hoverContents(static_cast<QMouseEvent*>(event)->position().toPoint());
    } else if (watched == contents_) {
        if (event->type() == QEvent::FocusOut) strip_->hide();
        if (!forwarding_ && event->type() == QEvent::FocusIn) {
            // Given the focus without a current entry, the list would select
            // its first one: the selection stays on the topic shown.
            forwardToContents(event);
            selectShownTopic();
            return true;
        }
        if (!forwarding_ && event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                openSelectedEntry();
                return true;
            }
            // The arrows and paging keys move through the contents and open
            // each topic they reach.
            if (key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_PageUp ||
                key == Qt::Key_PageDown || key == Qt::Key_Home || key == Qt::Key_End) {
                forwardToContents(event);
                openSelectedEntry();
                return true;
            }
        }
    } else if (watched == page_->viewport() || watched == contentsFrame_) {
        if (event->type() == QEvent::MouseMove) strip_->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void HelpWindow::forwardToContents(QEvent* event) {
    forwarding_ = true;
    QCoreApplication::sendEvent(contents_, event);
    forwarding_ = false;
}

void HelpWindow::mouseMoveEvent(QMouseEvent* event) {
    strip_->hide();
    QWidget::mouseMoveEvent(event);
}

void HelpWindow::hideEvent(QHideEvent* event) {
    // Moved since this window last placed it: the user put it there, and it
    // opens there next time.
    if (!event->spontaneous() && (pos() - placedAt_).manhattanLength() > MovedByUser) {
        placedByUser_ = true;
        userPlace_ = QRect(pos(), frameGeometry().size());
    }
    strip_->hide();
    QWidget::hideEvent(event);
}

void HelpWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    fitContentsHeight();
    updatePanels();
}

void HelpWindow::fitContentsHeight() {
    const int itemHeight =
        contents_->count() > 0 ? contents_->sizeHintForRow(0) : contents_->fontMetrics().height();
    const int wanted = itemHeight * (contents_->count() + 1) + 2 * contents_->frameWidth();
    const int most = contentsFrame_->height() - ContentsMargin;
    contents_->setFixedHeight(qMax(0, qMin(wanted, most)));
}

void HelpWindow::updatePanels() {
    const QFont f = page_->font();
    panels_[0]->setText(QString::number(width()) + QLatin1Char(':') + QString::number(height()));
    panels_[1]->setText(QString::number(bgrFromColour(pageColour_)));
    panels_[2]->setText(f.family());
    panels_[3]->setText(QString::number(f.pointSize() > 0 ? f.pointSize() : f.pixelSize()));
}
