// Walks a window's accessibility tree as a screen reader does and lists what it would read
// wrongly: interactive controls without a name, controls named by their value (a combo box by its
// current choice, a tab list by its current tab), and shown texts (headings) it would not hear.
#pragma once

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QMetaProperty>
#include <QStringList>
#include <QWidget>

#include <set>

namespace testsupport {

// A tab list (a segmented picker too) is one of them: a screen reader reads its own name before
// its tabs, so an unnamed one is heard as a bare list of choices.
inline bool isInteractiveRole(QAccessible::Role role) {
    static const std::set<QAccessible::Role> roles{
        QAccessible::Button,         QAccessible::CheckBox,     QAccessible::RadioButton,
        QAccessible::ComboBox,       QAccessible::SpinBox,      QAccessible::Slider,
        QAccessible::Dial,           QAccessible::EditableText, QAccessible::PageTab,
        QAccessible::Link,           QAccessible::ButtonMenu,   QAccessible::ButtonDropDown,
        QAccessible::ButtonDropGrid, QAccessible::HotkeyField,  QAccessible::ListItem,
        QAccessible::PageTabList,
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

// A widget as a failure message names it: its class, object name and accessible name.
inline QString describe(QWidget *w) {
    if (!w)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QStringLiteral(" \"") + w->objectName() + QStringLiteral("\"");
    if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w)) {
        const QString name = iface->text(QAccessible::Name).trimmed();
        if (!name.isEmpty())
            text += QStringLiteral(" (") + name.left(40) + QStringLiteral(")");
    }
    return text;
}

// The text a widget shows through its `text` property (a label, a painted heading), if any.
inline QString shownText(QObject *object) {
    if (!object || !object->isWidgetType())
        return {};
    const QMetaObject *meta = object->metaObject();
    const int at = meta->indexOfProperty("text");
    if (at < 0 || meta->property(at).metaType() != QMetaType::fromType<QString>())
        return {};
    return meta->property(at).read(object).toString().trimmed();
}

inline void walkAccessible(QAccessibleInterface *iface, const QString &path, QStringList &unnamed,
                           int depth) {
    if (!iface || !iface->isValid() || depth > 64)
        return;
    if (iface->state().invisible || iface->state().offscreen)
        return;
    const bool interactive = isInteractiveRole(iface->role()) || isFocusableBareWidget(iface);
    const QString name = iface->text(QAccessible::Name).trimmed();
    const QString value = iface->text(QAccessible::Value).trimmed();
    if (interactive && name.isEmpty())
        unnamed.append(describe(iface, path));
    // Named by what it holds, not by what it is for ("Tiếng Việt" for the language choice).
    if (interactive && !name.isEmpty() && name == value)
        unnamed.append(describe(iface, path) + QStringLiteral(" is named by its value \"") + value +
                       QStringLiteral("\""));
    if (iface->role() == QAccessible::PageTabList) {
        for (int i = 0; i < iface->childCount(); ++i)
            if (QAccessibleInterface *tab = iface->child(i);
                tab && tab->role() == QAccessible::PageTab && !name.isEmpty() &&
                tab->text(QAccessible::Name).trimmed() == name)
                unnamed.append(describe(iface, path) +
                               QStringLiteral(" (a tab list) is named after its tab \"") + name +
                               QStringLiteral("\""));
    }
    // A text on the screen (a group's heading) that the tree does not carry.
    if (const QString shown = shownText(iface->object());
        !shown.isEmpty() && name.isEmpty() && value.isEmpty() &&
        iface->text(QAccessible::Description).trimmed().isEmpty())
        unnamed.append(describe(iface, path) + QStringLiteral(" shows \"") + shown +
                       QStringLiteral("\" but a screen reader hears nothing of it"));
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

// What a screen reader would read wrongly under `root` (a shown widget), each with its path in the
// tree: interactive controls without a name or named by their value, and shown texts it would
// not hear. Empty when every control is named by its purpose and every text is heard.
inline QStringList unnamedControls(QWidget *root) {
    QStringList unnamed;
    walkAccessible(QAccessible::queryAccessibleInterface(root),
                   QString::fromLatin1(root->metaObject()->className()), unnamed, 0);
    return unnamed;
}

// The texts (static texts and headings) a screen reader finds under `root`.
inline QStringList textsInTree(QAccessibleInterface *iface, int depth = 0) {
    QStringList texts;
    if (!iface || !iface->isValid() || depth > 64 || iface->state().invisible)
        return texts;
    const auto role = iface->role();
    if (role == QAccessible::StaticText || role == QAccessible::Heading)
        texts.append(iface->text(QAccessible::Name));
    for (int i = 0; i < iface->childCount(); ++i)
        texts += textsInTree(iface->child(i), depth + 1);
    return texts;
}

inline QStringList textsInTree(QWidget *root) {
    return textsInTree(QAccessible::queryAccessibleInterface(root));
}

} // namespace testsupport
