// SPDX-License-Identifier: MIT
#pragma once
// The program's input box: a caption (the window's title), a prompt and a
// field with a preset text. The box is as wide as its caption needs to be
// read whole in the title bar (within the screen), since the caption says
// what is being set ("Установка значения опорного напряжения").

#include <QString>

#include <optional>

class QInputDialog;
class QWidget;

namespace inputbox {

// The box, ready to show; the caller owns it.
QInputDialog* make(QWidget* parent, const QString& caption, const QString& prompt,
                   const QString& preset, bool masked);

// Shows the box modally: the text typed, nullopt when cancelled.
std::optional<QString> ask(QWidget* parent, const QString& caption, const QString& prompt,
                           const QString& preset, bool masked);

} // namespace inputbox
