// SPDX-License-Identifier: MIT
#include "app/aboutdialog.h"

#include "app/programicon.h"
#include "kit/gradientbutton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int PictureSize = 128;
// The fixed width makes the wrapped text's height definite, which the fixed-size window depends
// on.
constexpr int TextWidth = 360;

// The parent owns the label. Plain text keeps characters such as < from being read as markup, and
// the mouse can select the text for copying.
QLabel* textLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFixedWidth(TextWidth);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

QString AboutDialog::programName() {
    return QStringLiteral("Анализатор ДЗМ");
}

QString AboutDialog::versionText() {
    return QStringLiteral("Версия V 12.10.30");
}

// The same figures as in versionText, in reverse order with the full year. Neither text is derived
// from the other, so a new release changes both.
QString AboutDialog::releaseDateText() {
    return QStringLiteral("Дата выпуска 30.10.2012");
}

// The compiler joins the pieces with nothing between them, so each but the last ends with its own
// space.
QString AboutDialog::descriptionText() {
    return QStringLiteral(
        "Программа обслуживания анализатора коррозии и базы данных индикаторов "
        "коррозионных процессов ДЗМ: считывает из анализатора даты коррозионного "
        "разрушения элементов индикаторов, ведёт базу записей, рассчитывает глубину "
        "коррозии, относительный износ и скорость коррозии, строит графики, выгружает "
        "таблицу в Excel, программирует индикаторы и выполняет сервисные команды "
        "анализатора.");
}

QString AboutDialog::audienceText() {
    return QStringLiteral("Для инженеров-коррозионистов и специалистов сервисной службы.");
}

// qVersion() is asked at run time while QT_VERSION_STR is fixed at compile time, so the two differ
// when the program runs with another Qt library.
QString AboutDialog::qtText() {
    return QStringLiteral("Работает на Qt %1, собрана с Qt %2")
        .arg(QString::fromLatin1(qVersion()), QStringLiteral(QT_VERSION_STR));
}

// The labels, line and button get the dialog as parent and are deleted with it. The inner layouts
// are made without a parent and pass to the outer one through addLayout.
AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("О программе"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    picture_ = new QLabel(this);
    picture_->setObjectName(QStringLiteral("picture"));
    picture_->setPixmap(programicon::picture(PictureSize));
    picture_->setFixedSize(PictureSize, PictureSize);
    picture_->setAlignment(Qt::AlignCenter);

    auto* name = textLabel(programName(), QStringLiteral("name"), this);
    QFont nameFont = name->font();
    nameFont.setBold(true);
    // Scaled from the label's own font, so it follows the system setting: 10 points give 15 here
    // and 9 for the Qt note below.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    name->setFont(nameFont);
    auto* version = textLabel(versionText(), QStringLiteral("version"), this);
    QFont versionFont = version->font();
    versionFont.setBold(true);
    version->setFont(versionFont);
    auto* date = textLabel(releaseDateText(), QStringLiteral("releaseDate"), this);
    auto* description = textLabel(descriptionText(), QStringLiteral("description"), this);
    auto* audience = textLabel(audienceText(), QStringLiteral("audience"), this);
    auto* qt = textLabel(qtText(), QStringLiteral("qtVersion"), this);
    QFont noteFont = qt->font();
    noteFont.setPointSizeF(noteFont.pointSizeF() * 0.9);
    qt->setFont(noteFont);
    // shownText reads this list, so its order must match the order of the text column below.
    texts_ = {name, version, date, description, audience, qt};

    auto* textColumn = new QVBoxLayout;
    textColumn->setSpacing(4);
    textColumn->addWidget(name);
    textColumn->addWidget(version);
    textColumn->addWidget(date);
    textColumn->addSpacing(8);
    textColumn->addWidget(description);
    textColumn->addSpacing(4);
    textColumn->addWidget(audience);
    textColumn->addSpacing(8);
    textColumn->addWidget(qt);
    // Takes up spare height below the texts, keeping them at the top; the picture's column does
    // the same.
    textColumn->addStretch(1);

    auto* pictureColumn = new QVBoxLayout;
    pictureColumn->addWidget(picture_);
    pictureColumn->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(16);
    top->addLayout(pictureColumn);
    top->addLayout(textColumn);

    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    ok_ = new GradientButton(this);
    ok_->setObjectName(QStringLiteral("okButton"));
    ok_->setText(QStringLiteral("Ok"));
    ok_->setFixedSize(104, 24);
    connect(ok_, &GradientButton::clicked, this, &QDialog::accept);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(ok_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(10);
    layout->addLayout(top);
    layout->addWidget(line);
    layout->addLayout(bottom);
    // The window keeps to its layout's size hint and cannot be resized by the user. Its width
    // comes from margins, picture, gap and text: 16 + 128 + 16 + 360 + 16 = 536.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    ok_->setFocus();
}

// Reads the labels themselves, so it gives what the window holds. Word wrap adds no line breaks to
// a label's text: the long description stays one line, and the six texts make six lines with no
// break after the last.
QString AboutDialog::shownText() const {
    QStringList lines;
    for (const QLabel* label : texts_)
        lines << label->text();
    return lines.join(QLatin1Char('\n'));
}
