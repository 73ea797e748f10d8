// Walks a window's accessibility tree as a screen reader does and lists the interactive
// controls that it would read without a name.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QStringList>
#include <QWidget>

#include <set>

namespace testsupport {

inline bool isInteractiveRole(QAccessible::Role role) {
    static const std::set<QAccessible::Role> roles{
        QAccessible::Button,         QAccessible::CheckBox,     QAccessible::RadioButton,
        QAccessible::ComboBox,       QAccessible::SpinBox,      QAccessible::Slider,
        QAccessible::Dial,           QAccessible::EditableText, QAccessible::PageTab,
        QAccessible::Link,           QAccessible::ButtonMenu,   QAccessible::ButtonDropDown,
        QAccessible::ButtonDropGrid, QAccessible::HotkeyField,  QAccessible::ListItem,
    };
    return roles.count(role) > 0;
}

// A painted control that takes focus but reports no role of its own (a bare QWidget is a
// "client") is as unusable to a screen reader as an unnamed button.
inline bool isFocusableBareWidget(QAccessibleInterface *iface) {
    if (iface->role() != QAccessible::Client || !iface->state().focusable)
        return false;
    QObject *object = iface->object();
    if (!object || !object->isWidgetType())
        return false;
    auto *w = static_cast<QWidget *>(object);
    if (qobject_cast<QAbstractScrollArea *>(w))
        return false;
    if (auto *area = qobject_cast<QAbstractScrollArea *>(w->parentWidget()))
        if (area->viewport() == w)
            return false;
    return w->focusPolicy() != Qt::NoFocus;
}

inline QString describe(QAccessibleInterface *iface, const QString &path) {
    QString what = QStringLiteral("role %1").arg(int(iface->role()));
    if (QObject *o = iface->object()) {
        what += QStringLiteral(" ") + QString::fromLatin1(o->metaObject()->className());
        if (!o->objectName().isEmpty())
            what += QStringLiteral(" \"") + o->objectName() + QStringLiteral("\"");
    }
    return path + QStringLiteral(": ") + what;
}

inline void walkAccessible(QAccessibleInterface *iface, const QString &path, QStringList &unnamed,
                           int depth) {
    if (!iface || !iface->isValid() || depth > 64)
        return;
    if (iface->state().invisible || iface->state().offscreen)
        return;
    const bool interactive = isInteractiveRole(iface->role()) || isFocusableBareWidget(iface);
    if (interactive && iface->text(QAccessible::Name).trimmed().isEmpty())
        unnamed.append(describe(iface, path));
    // A button's text with a lone "&" ("Góp ý & Báo lỗi") loses it to the mnemonic rule when read.
    if (auto *button = qobject_cast<QAbstractButton *>(iface->object())) {
        const QString text = button->text();
        if (text.contains(QLatin1Char('&')) && !text.contains(QStringLiteral("&&")) &&
            button->accessibleName().isEmpty())
            unnamed.append(describe(iface, path) + QStringLiteral(" reads \"") + text +
                           QStringLiteral("\" with its \"&\" taken as a mnemonic"));
    }
    const int n = iface->childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface *child = iface->child(i);
        if (!child)
            continue;
        QString name = child->text(QAccessible::Name);
        if (name.size() > 24)
            name = name.left(24) + QStringLiteral("…");
        walkAccessible(child,
                       path + QStringLiteral("/") + QString::number(i) +
                           (name.isEmpty() ? QString() : QStringLiteral("(%1)").arg(name)),
                       unnamed, depth + 1);
    }
}

// The visible interactive controls under `root` (a shown widget) that have no accessible name,
// each with its path in the tree. Empty when every one is named.
inline QStringList unnamedControls(QWidget *root) {
    QStringList unnamed;
    walkAccessible(QAccessible::queryAccessibleInterface(root),
                   QString::fromLatin1(root->metaObject()->className()), unnamed, 0);
    return unnamed;
}

} // namespace testsupport
