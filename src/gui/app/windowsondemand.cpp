// SPDX-License-Identifier: MIT
#include "app/windowsondemand.h"

#include "analysis/graphwindow.h"
#include "analyzer/memorymapwindow.h"
#include "app/mainwindow.h"
#include "help/helplink.h"
#include "help/helpwindow.h"
#include "kit/keptplace.h"
#include "programming/indicatorpagewindow.h"
#include "programming/programmingdialog.h"
#include "programming/reinitwizard.h"
#include "programming/servicingdevicedialog.h"

#include <QApplication>

namespace {
// Every window's "Справка" opens its topic in the one help viewer.
std::function<void(int)> helpOf(MainWindow* w) {
    return [w](int topic) { w->showHelpTopic(topic); };
}
} // namespace

IndicatorPageWindow* MainWindow::indicatorPageWindow() {
    return madeOnDemand(
        indicatorPageWindow_, [this] { return new IndicatorPageWindow(exchange(), *this, this); },
        helpOf(this));
}

ServicingDeviceDialog* MainWindow::servicingDeviceDialog() {
    return madeOnDemand(
        servicingDeviceDialog_,
        [this] { return new ServicingDeviceDialog(exchange(), *this, this); }, helpOf(this));
}

ProgrammingDialog* MainWindow::programmingDialog() {
    return madeOnDemand(
        programmingDialog_, [this] { return new ProgrammingDialog(exchange(), *this, this); },
        helpOf(this));
}

MemoryMapWindow* MainWindow::memoryMapWindow() {
    // The map opens a page in the read/delete window.
    return madeOnDemand(
        memoryMapWindow_,
        [this] { return new MemoryMapWindow(exchange(), *this, indicatorPageWindow(), this); },
        helpOf(this));
}

ReinitWizard* MainWindow::reinitWizard() {
    return madeOnDemand(
        reinitWizard_, [this] { return new ReinitWizard(exchange(), *this, this); }, helpOf(this));
}

GraphWindow* MainWindow::graphWindow() {
    return madeOnDemand(
        graphWindow_,
        [this] {
            auto* graph = new GraphWindow(state_, *this, this);
            graph->keptPlace->setPlace(state_.settings.graphPlace);
            return graph;
        },
        helpOf(this));
}

HelpWindow* MainWindow::helpWindow() {
    return madeOnDemand(helpWindow_, [this] {
        auto* help = new HelpWindow(state_.paths.helpBaseName, *this, this);
        help->loadHelp(helpLocation_);
        help->setKeptPlace(state_.settings.helpPlace);
        return help;
    });
}

void MainWindow::showHelpTopic(int topic) {
    HelpWindow* help = helpWindow();
    // Asked for from a modal window, the viewer is modal over it, or it
    // could not be scrolled or closed until that window closes; asked for
    // from this window, it stays beside the others.
    QWidget* modal = QApplication::activeModalWidget();
    const Qt::WindowModality wanted = modal && modal != help ? Qt::ApplicationModal : Qt::NonModal;
    if (help->windowModality() != wanted) {
        help->hide();
        help->setWindowModality(wanted);
    }
    help->showTopic(topic);
}
