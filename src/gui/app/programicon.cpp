// SPDX-License-Identifier: MIT
#include "app/programicon.h"

namespace programicon {

// Builds one icon from PNG resources of several sizes; icon() and picture() both rely on this
// list, so each size in it needs a matching resource.
QList<int> renderedSizes() {
    return {16, 24, 32, 48, 64, 128, 256};
}

QString resourcePath(int size) {
    return QStringLiteral(":/icons/corrodat-%1.png").arg(size);
}

QIcon icon() {
    QIcon result;
    for (int size : renderedSizes())
        result.addFile(resourcePath(size), QSize(size, size));
    return result;
}

QPixmap picture(int size) {
    return icon().pixmap(QSize(size, size));
}

} // namespace programicon
