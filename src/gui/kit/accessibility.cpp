// SPDX-License-Identifier: MIT
#include "kit/accessibility.h"

#include "kit/gradientbutton.h"
#include "kit/gradientlabel.h"
#include "kit/gradientprogressbar.h"
#include "kit/kitbutton.h"
#include "kit/paintedbutton.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTextDocument>

namespace kitaccessibility {
namespace {

// Where the rule left a name of its own: the rule may replace it when the
// label or the tooltip changes; a name set by the program it never touches.
constexpr char DerivedName[] = "corrodatDerivedAccessibleName";

// A text that is a sign rather than words ("✕", "Y+", "1:1", "+1"): read out
// as it stands it says little, and the tooltip, where there is one, says
// what the control does.
bool isSign(const QString& text) {
    int letters = 0;
    for (const QChar c : text) {
        letters = c.isLetter() ? letters + 1 : 0;
        if (letters == 2) return false;
    }
    return true;
}

// A kit control's own name: the one the program gave it, else its text
// (unless it is a sign and there is a tooltip), else its tooltip.
QString kitName(const QWidget* w, const QString& text) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    const QString shown = plainName(text);
    const QString tip = plainName(w->toolTip());
    if (!shown.isEmpty() && (tip.isEmpty() || !isSign(shown))) return shown;
    return tip;
}

class KitButtonAccessible : public QAccessibleWidget {
public:
    explicit KitButtonAccessible(KitButton* button) : QAccessibleWidget(button) {}

    KitButton* button() const { return static_cast<KitButton*>(object()); }

    QAccessible::Role role() const override {
        return button()->isButton() ? QAccessible::Button : QAccessible::StaticText;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return kitName(button(), button()->label());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        if (button()->isButton()) {
            s.pressed = button()->state() == KitButton::Pressed;
        } else {
            s.focusable = false;
            s.readOnly = true;
        }
        return s;
    }

    QStringList actionNames() const override {
        QStringList names;
        if (button()->isButton() && button()->isEnabled()) names << pressAction();
        return names + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            // As a click does: nothing on a disabled control or a panel.
            if (button()->isEnabled()) button()->press();
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == pressAction() && button()->focusPolicy() != Qt::NoFocus)
            return {QStringLiteral("Return")};
        return QAccessibleWidget::keyBindingsForAction(action);
    }
};

class GradientLabelAccessible : public QAccessibleWidget {
public:
    explicit GradientLabelAccessible(GradientLabel* label)
        : QAccessibleWidget(label, QAccessible::StaticText) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            return kitName(widget(), static_cast<GradientLabel*>(widget())->caption());
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }
};

class ProgressBarAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressBarAccessible(GradientProgressBar* bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar) {}

    GradientProgressBar* bar() const { return static_cast<GradientProgressBar*>(object()); }

    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) {
            // Every bar of the program shows how far the running operation
            // has got; a window may name its own otherwise.
            const QString name = kitName(bar(), QString());
            return name.isEmpty() ? QStringLiteral("Ход выполнения") : name;
        }
        if (t == QAccessible::Value) {
            if (bar()->maximum() <= bar()->minimum()) return QString();
            const quint64 done = bar()->position() - bar()->minimum();
            const quint64 all = bar()->maximum() - bar()->minimum();
            return QStringLiteral("%1%").arg(done * 100 / all);
        }
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        return s;
    }

    QVariant currentValue() const override { return bar()->position(); }
    void setCurrentValue(const QVariant&) override {} // the program moves it, not the user
    QVariant maximumValue() const override { return bar()->maximum(); }
    QVariant minimumValue() const override { return bar()->minimum(); }
    QVariant minimumStepSize() const override { return 0; }
};

QAccessibleInterface* kitFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("KitButton"))
        return new KitButtonAccessible(static_cast<KitButton*>(object));
    if (className == QLatin1String("GradientLabel"))
        return new GradientLabelAccessible(static_cast<GradientLabel*>(object));
    if (className == QLatin1String("GradientProgressBar"))
        return new ProgressBarAccessible(static_cast<GradientProgressBar*>(object));
    return nullptr;
}

// The layout of `parent` that holds `w`, at any depth.
QLayout* layoutHolding(QLayout* layout, const QWidget* w, int* index) {
    if (!layout) return nullptr;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w) {
            *index = i;
            return layout;
        }
        if (QLayout* inner = layoutHolding(item->layout(), w, index)) return inner;
    }
    return nullptr;
}

// The label whose buddy `control` is, anywhere in its window.
const QLabel* buddyLabel(const QWidget* control) {
    if (control->isWindow()) return nullptr;
    for (const QLabel* label : control->window()->findChildren<QLabel*>())
        if (label->buddy() == control && !label->text().trimmed().isEmpty()) return label;
    return nullptr;
}

// The caption of `control`: the label whose buddy it is; else, in a row or
// column of a box layout, the label just before it that is no other
// control's caption.
const QLabel* captionLabel(const QWidget* control) {
    if (const QLabel* buddy = buddyLabel(control)) return buddy;
    if (control->isWindow() || !control->parentWidget()) return nullptr;
    int index = -1;
    auto* row = qobject_cast<QBoxLayout*>(
        layoutHolding(control->parentWidget()->layout(), control, &index));
    if (!row || index < 1) return nullptr;
    if (row->direction() != QBoxLayout::LeftToRight && row->direction() != QBoxLayout::TopToBottom)
        return nullptr;
    auto* label = qobject_cast<const QLabel*>(row->itemAt(index - 1)->widget());
    if (!label || label->buddy() || label->text().trimmed().isEmpty()) return nullptr;
    return label;
}

bool isKitControl(const QWidget* w) {
    return qobject_cast<const KitButton*>(w) || qobject_cast<const GradientLabel*>(w) ||
           qobject_cast<const GradientProgressBar*>(w);
}

// Gives a control without a name the rule's name as it is polished, shown
// or given a new tooltip.
class NamingRule : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::Show:
        case QEvent::ToolTipChange:
            if (watched->isWidgetType()) name(static_cast<QWidget*>(watched));
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void name(QWidget* w) {
        // Windows are named by their titles, the kit's controls by their
        // interfaces; a part that passes its focus on is its owner's.
        if (w->isWindow() || w->focusPolicy() == Qt::NoFocus || w->focusProxy() || isKitControl(w))
            return;
        const QVariant derived = w->property(DerivedName);
        const bool ours = derived.isValid() && derived.toString() == w->accessibleName();
        if (!w->accessibleName().isEmpty() && !ours) return;
        QString name;
        if (const QLabel* label = buddyLabel(w)) {
            name = plainName(label->text());
        } else {
            // Whatever Qt names it by (a button's or a label's text, a
            // sibling caption, a list's current item) stays; but a sign on
            // a button gives way to its tooltip.
            if (ours) w->setAccessibleName(QString());
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
            const QString own = iface ? plainName(iface->text(QAccessible::Name)) : QString();
            auto* b = qobject_cast<QAbstractButton*>(w);
            if (!own.isEmpty() && !(b && isSign(own)))
                name.clear();
            else if (!own.isEmpty())
                name = plainName(b->toolTip());
            else
                name = nameFor(w);
            if (ours) w->setAccessibleName(derived.toString());
        }
        if (name == w->accessibleName()) return;
        w->setProperty(DerivedName, name);
        w->setAccessibleName(name);
    }
};

} // namespace

QString plainName(const QString& text) {
    QString plain = Qt::mightBeRichText(text) ? [&] {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }()
                                              : text;
    // "&&" is a shown "&"; a single "&" marks the mnemonic.
    plain.replace(QLatin1String("&&"), QChar(0x1));
    plain.remove(QLatin1Char('&'));
    plain.replace(QChar(0x1), QLatin1Char('&'));
    plain = plain.simplified();
    while (plain.endsWith(QLatin1Char(':')))
        plain.chop(1);
    return plain.trimmed();
}

QString nameFor(const QWidget* control) {
    if (const QLabel* label = captionLabel(control)) return plainName(label->text());
    const QString tip = plainName(control->toolTip());
    if (!tip.isEmpty()) return tip;
    if (auto* edit = qobject_cast<const QLineEdit*>(control))
        return plainName(edit->placeholderText());
    return QString();
}

void install() {
    static QPointer<QCoreApplication> installedFor;
    QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<QApplication*>(app) || installedFor == app) return;
    installedFor = app;
    QAccessible::installFactory(kitFactory);
    app->installEventFilter(new NamingRule(app));
}

} // namespace kitaccessibility
