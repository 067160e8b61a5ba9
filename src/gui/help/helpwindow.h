// SPDX-License-Identifier: MIT
#pragma once
// HelpWindow: the help viewer. The contents list on the left, the page of
// one topic on the right, five status panels and "Закрыть" below. Made once
// and kept hidden; showTopic() opens it at a topic number. Reading the index,
// finding the pages and refusing page names that lead out of the help folder
// is the core's (help::HelpBook); this window shows what it gives.

#include "help/helpbook.h"
#include "help/helppageview.h"

#include <QFont>
#include <QRect>
#include <QWidget>

#include <array>

class GradientButton;
class Operator;
class QFrame;
class QLabel;
class KeptPlace;
class QListWidget;
class QStatusBar;
class QUrl;

// The borderless strip beside the contents list that shows a title too long
// for the list. A click on it opens the entry under it.
class HelpTitleStrip : public QWidget {
    Q_OBJECT
public:
    explicit HelpTitleStrip(QWidget* parent = nullptr);
    QString text() const;
    void showText(const QString& text, const QPoint& globalTopLeft);

signals:
    void pressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QLabel* label_ = nullptr;
};

class HelpWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;

    // `baseName` is the help's name ("Corrodat"): the caption and the index
    // file's name. Messages and status texts go to `op`.
    HelpWindow(const QString& baseName, Operator& op, QWidget* parent = nullptr);
    ~HelpWindow() override;

    // Reads the index from `location`. A missing index is the warning of
    // the message dialog; the contents stay empty and no topic opens.
    bool loadHelp(const help::HelpLocation& location);

    // Opens the window at `topic`: the page is loaded and the window shown
    // (not modal). A page that is missing or refused leaves the window as it
    // was; the reason goes to the status line and to the last status panel.
    bool showTopic(int topic);

    const help::HelpBook& book() const { return book_; }
    int currentTopic() const { return currentTopic_; }
    // The page as shown, in plain text: a Markdown page without its marks.
    QString pageText() const;
    QString panelText(int panel) const;

    QListWidget* contentsList() const { return contents_; }
    HelpPageView* pageView() const { return page_; }
    HelpTitleStrip* titleStrip() const { return strip_; }
    GradientButton* closeButton() const { return closeButton_; }

    // The place the viewer was last closed at (see KeptPlace), for the
    // next run.
    QRect keptPlace() const;
    // The place of the last run: the viewer opens there, with that size,
    // as where the user put it (unless it is off every screen now).
    void setKeptPlace(const QRect& place);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // The look and the page of a topic (no change of visibility).
    bool openTopic(int topic);
    void applyLook(const help::HelpTopic& topic);
    void hoverContents(const QPoint& viewportPos);
    void openSelectedEntry();
    // Opens the topic of a contents line unless it is the one shown.
    void openLine(int line);
    // The contents list's selection on the topic shown (none when it is
    // not listed).
    void selectShownTopic();
    // Before it shows: where the user last put it, or over the window that
    // asked for it.
    void placeForOpening();
    void placeAt(const QPoint& at);
    // The list's own handling of `event`, then this window's.
    void forwardToContents(QEvent* event);
    void followLink(const QUrl& link);
    void fitContentsHeight();
    void updatePanels();
    void setPageColour(const QColor& colour);

    Operator& op_;
    QString baseName_;
    help::HelpBook book_;
    int currentTopic_ = -1;
    int hoverLine_ = -1;
    QPoint placedAt_; // where this window last put itself
    bool placedByUser_ = false;
    bool forwarding_ = false; // an event of the list on its way to the list
    QRect userPlace_;         // the frame as the user left it
    KeptPlace* keptPlace_ = nullptr;
    QFont defaultFont_;
    QColor defaultColour_;
    QColor pageColour_;

    QFrame* contentsFrame_ = nullptr;
    QListWidget* contents_ = nullptr;
    HelpPageView* page_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, PanelCount> panels_{};
    GradientButton* closeButton_ = nullptr;
    HelpTitleStrip* strip_ = nullptr;
};
