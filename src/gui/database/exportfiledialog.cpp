// SPDX-License-Identifier: MIT
#include "database/exportfiledialog.h"

#include <QFileDialog>

namespace {

// One row ties a filter's full text to its format and to its extension without the dot, so a
// single lookup by text yields both.
struct FormatFilter {
    reports::ExportFormat format;
    const char* filter;
    const char* suffix;
};

// The first row doubles as the fallback of filterOf and as the filter selected at the start, so
// the order of the rows matters.
const FormatFilter FormatFilters[] = {
    {reports::ExportFormat::Xml, "Excel XML (*.xml)", "xml"},
    {reports::ExportFormat::Xlsx, "Книга Excel (*.xlsx)", "xlsx"},
    {reports::ExportFormat::Csv, "CSV, разделитель «;» (*.csv)", "csv"},
};

const FormatFilter& filterOf(const QString& filter) {
    for (const FormatFilter& f : FormatFilters)
        if (filter == QString::fromUtf8(f.filter)) return f;
    return FormatFilters[0];
}

// The dialog of chooseExcelFile: the chosen filter's extension is the
// default one when the name is taken, however the filter was chosen.
class ExportFileDialog : public QFileDialog {
public:
    using QFileDialog::QFileDialog;
    void accept() override {
        // The suffix must be set before the base accept, which takes the typed name: "report"
        // under the xlsx filter becomes "report.xlsx", while "report.csv" keeps its own extension.
        setDefaultSuffix(QString::fromLatin1(filterOf(selectedNameFilter()).suffix));
        QFileDialog::accept();
    }
};

} // namespace

reports::ExportFormat exportFormatOfFilter(const QString& filter) {
    return filterOf(filter).format;
}

void setupExcelFileDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Создать таблицу Excel"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    QStringList filters;
    for (const FormatFilter& f : FormatFilters)
        filters << QString::fromUtf8(f.filter);
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters.first());
    // Matches the first filter, selected above; the connection that keeps the suffix in step is
    // only made after this.
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    // A name typed without extension gets the chosen format's.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& f) {
        dialog.setDefaultSuffix(QString::fromLatin1(filterOf(f).suffix));
    });
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

ExportChoice chooseExcelFile(QWidget* parent) {
    ExportFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExcelFileDialog"));
    setupExcelFileDialog(dialog);
    // Cancelling gives the defaults of ExportChoice: an empty name and Xml.
    if (dialog.exec() != QDialog::Accepted) return {};
    // The format follows the filter, not the typed extension; value(0) gives an empty name if the
    // list is empty.
    return {dialog.selectedFiles().value(0), exportFormatOfFilter(dialog.selectedNameFilter())};
}
