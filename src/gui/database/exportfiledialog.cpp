#include "database/exportfiledialog.h"

#include <QFileDialog>

void setupExcelFileDialog(QFileDialog& dialog) {
    dialog.setWindowTitle(QStringLiteral("Создать таблицу Excel"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("Excel XML (*.xml)"));
    dialog.setDefaultSuffix(QStringLiteral("xml"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

QString chooseExcelFile(QWidget* parent) {
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("ExcelFileDialog"));
    setupExcelFileDialog(dialog);
    if (dialog.exec() != QDialog::Accepted) return QString();
    return dialog.selectedFiles().value(0);
}
