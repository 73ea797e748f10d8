#include "DesignSystem/AccessibleRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace designsystem {

namespace {

constexpr const char *kRole = "qwAccessibleRole";

QAccessibleInterface *roleAccessible(const QString &, QObject *object) {
    if (!object || !object->isWidgetType())
        return nullptr;
    const QVariant role = object->property(kRole);
    if (!role.isValid())
        return nullptr;
    return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Role(role.toInt()));
}

} // namespace

void setAccessibleRole(QWidget *widget, QAccessible::Role role) {
    static const bool installed = (QAccessible::installFactory(&roleAccessible), true);
    Q_UNUSED(installed);
    widget->setProperty(kRole, int(role));
}

} // namespace designsystem
