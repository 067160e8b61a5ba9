// SPDX-License-Identifier: MIT
#pragma once
// AboutDialog: "О программе". The program's picture, name, version and
// release date, what the program does and for whom, the Qt library it runs
// on and the one it was built with, and "Ok". Escape closes it too. Its
// size is fixed by its contents.

#include <QDialog>

class GradientButton;
class QLabel;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    // The texts shown, for the window and for whoever needs to quote them.
    static QString programName();
    static QString versionText();
    static QString releaseDateText();
    static QString descriptionText();
    static QString audienceText();
    // The Qt versions: the library in use (qVersion()) and the one built with.
    static QString qtText();

    explicit AboutDialog(QWidget* parent = nullptr);

    QLabel* pictureLabel() const { return picture_; }
    GradientButton* okButton() const { return ok_; }
    // Every text of the window, top to bottom, one per line.
    QString shownText() const;

private:
    QLabel* picture_ = nullptr;
    QList<QLabel*> texts_;
    GradientButton* ok_ = nullptr;
};
