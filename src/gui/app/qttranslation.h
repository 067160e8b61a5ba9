// SPDX-License-Identifier: MIT
#pragma once
// Qt's own dialogs (file, colour, input boxes) speak the program's language.

class QCoreApplication;

// Loads Qt's Russian texts (qtbase_ru) and installs them on the application:
// first from a "translations" folder beside the program (a self-contained
// install), then from Qt's own translations folder. Returns false when
// neither has them; Qt's dialogs then stay in English.
bool installQtTranslation(QCoreApplication& app);
