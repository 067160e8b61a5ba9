// SPDX-License-Identifier: MIT
#include "app/inputbox.h"

#include "kit/screenfit.h"

#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>

#include <memory>

namespace inputbox {

QInputDialog* make(QWidget* parent, const QString& caption, const QString& prompt,
                   const QString& preset, bool masked) {
    auto* box = new QInputDialog(parent);
    box->setObjectName(QStringLiteral("InputBox"));
    box->setWindowTitle(caption);
    box->setLabelText(prompt);
    box->setInputMode(QInputDialog::TextInput);
    box->setTextEchoMode(masked ? QLineEdit::Password : QLineEdit::Normal);
    box->setTextValue(preset);
    // Wide enough for the caption, but never wider than the screen.
    const QRect area = screenfit::areaAt(parent ? parent->window()->frameGeometry().center()
                                                : box->frameGeometry().center());
    int wanted = screenfit::titleRoom(caption);
    if (!area.isEmpty()) wanted = qMin(wanted, area.width() - 16);
    // The dialog's layout sets its minimum size from its contents: the field
    // carries the width.
    if (auto* field = box->findChild<QLineEdit*>()) {
        const QMargins m = box->layout() ? box->layout()->contentsMargins() : QMargins();
        field->setMinimumWidth(wanted - m.left() - m.right());
    }
    return box;
}

std::optional<QString> ask(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& preset, bool masked) {
    std::unique_ptr<QInputDialog> box(make(parent, caption, prompt, preset, masked));
    if (box->exec() != QDialog::Accepted) return std::nullopt;
    return box->textValue();
}

} // namespace inputbox
