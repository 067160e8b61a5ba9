// SPDX-License-Identifier: MIT
#pragma once
// ElidedLabel: a one-line label for a place narrower than some of its texts
// (a status panel). A text too wide is shortened with "…" at the end; the
// whole text is always its tooltip, so it can be read whatever the width.

#include <QLabel>

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The whole text (QLabel::text() is the text as shown).
    QString fullText() const { return full_; }
    void setFullText(const QString& text);
    // Whether the text is shown shortened.
    bool elided() const { return text() != full_; }

    // The width it asks for when its text is shorter (0: the text's own).
    int preferredWidth() const { return preferred_; }
    void setPreferredWidth(int width);

    // As wide as the whole text (or the preferred width); any width down to
    // nothing will do.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fit();
    int indentation() const;

    QString full_;
    int preferred_ = 0;
};
