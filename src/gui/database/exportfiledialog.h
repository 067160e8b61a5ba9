// SPDX-License-Identifier: MIT
#pragma once
// The save dialog of "Создать таблицу Excel": the Excel 2003 XML workbook
// first, as the command has always written it, then the .xlsx workbook and
// CSV (reports/tableexport.h).

#include "reports/tableexport.h"

#include <QString>

class QFileDialog;
class QWidget;

// Sets up a dialog to choose the workbook's file: the filters
// "Excel XML (*.xml)" (chosen), "Книга Excel (*.xlsx)" and
// "CSV, разделитель «;» (*.csv)", the chosen filter's
// extension added to a name typed without one, and a question before an
// existing file is replaced.
void setupExcelFileDialog(QFileDialog& dialog);

// The format of a filter of that dialog (the XML workbook for any other text).
reports::ExportFormat exportFormatOfFilter(const QString& filter);

struct ExportChoice {
    QString fileName;                                          // empty: the user cancelled
    reports::ExportFormat format = reports::ExportFormat::Xml; // the chosen filter's
};

// Shows that dialog modally.
ExportChoice chooseExcelFile(QWidget* parent);
