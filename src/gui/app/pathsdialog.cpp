// SPDX-License-Identifier: MIT
#include "app/pathsdialog.h"

#include "help/helpbook.h"
#include "state/paths.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFormLayout>
#include <QLineEdit>

// Shows caption and path pairs as a form of read-only fields with an Ok button. rowsFor() builds
// the pairs from the program's paths and the constructor lays out whatever pairs it is given, in
// their order.
PathsDialog::PathsDialog(const Rows& rows, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("PathsDialog"));
    setWindowTitle(QStringLiteral("Переменные окружения"));
    auto* form = new QFormLayout(this);
    for (const auto& [label, path] : rows) {
        // Created without a parent; adding it to the form, which is the dialog's layout, makes the
        // dialog its owner.
        auto* e = new QLineEdit(path);
        e->setObjectName(label); // found by its caption
        e->setReadOnly(true);
        e->setMinimumWidth(420);
        form->addRow(label, e);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    form->addRow(buttons);
}

PathsDialog::Rows PathsDialog::rowsFor(const Paths& p, const help::HelpLocation& help) {
    // Paths use "/" inside Qt; on Windows this shows them with backslashes, elsewhere they stay
    // unchanged. An empty path gives an empty field.
    auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    return {
        {QStringLiteral("Программа"), native(QCoreApplication::applicationFilePath())},
        {QStringLiteral("Справка"), native(help.indexFile)},
        {QStringLiteral("Файл настроек"), native(p.settingsFileName)},
        {QStringLiteral("База данных"), native(p.dbFileName)},
        {QStringLiteral("Архив"), native(p.archiveFileName)},
    };
}
