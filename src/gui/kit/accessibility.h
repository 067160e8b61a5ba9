// SPDX-License-Identifier: MIT
#pragma once
// What screen readers and desktop automation see of the program's controls.
// The kit's painted controls are plain widgets to Qt, so they get interfaces
// of their own: a gradient button is a push button (named by its text, with
// the press action and its pressed and disabled states), a static panel or a
// caption strip is static text, the gradient progress bar a progress bar
// with its value (named "Ход выполнения" unless its window names it). And every control that has no
// name of its own (an input field, an icon-only button) is named by the rule of nameFor(): its
// caption label, else its tooltip, else the hint shown in it while it is empty.

#include <QString>

class QWidget;

namespace kitaccessibility {

// Installs the kit's interfaces and the naming rule for the running
// application; again, it does nothing. Every kit control calls it as it is
// made, and so does the program's entry, before any window.
void install();

// The name the rule gives `control`: the text of its caption label (the
// label whose buddy it is, or the label just before it in a row or column of
// a box layout; without its "&" and a closing ":"), else its tooltip as plain text,
// else a line edit's placeholder text; empty when it has none of them. A
// button is named by its text, unless that is a sign ("✕", "Y+") and it has
// a tooltip; so is a kit button.
QString nameFor(const QWidget* control);

// A tooltip or label text as a screen reader says it: no markup, no "&"
// mnemonic marks, one line, without a closing ":".
QString plainName(const QString& text);

} // namespace kitaccessibility
