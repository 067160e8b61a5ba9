// SPDX-License-Identifier: MIT
#pragma once
// The pages of a PDF file as written: its page objects, not the page tree.

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

inline int pdfPageCount(const QByteArray& pdf) {
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    int count = 0;
    auto it = page.globalMatch(QString::fromLatin1(pdf));
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}
