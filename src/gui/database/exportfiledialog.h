#pragma once
// The save dialog of "Создать таблицу Excel".

#include <QString>

class QFileDialog;
class QWidget;

// Sets up a dialog to choose the workbook's file: the filter
// "Excel XML (*.xml)", the extension xml added to a name typed without one,
// and a question before an existing file is replaced.
void setupExcelFileDialog(QFileDialog& dialog);

// Shows that dialog modally; the chosen file name, or an empty text when the
// user cancelled.
QString chooseExcelFile(QWidget* parent);
