/*
 * Turns the desktop's animation setting into a reduce-motion flag. The first reply and later
 * change signals both pass through asBool() into update(), which stores the flag and emits only
 * when it flips.
 */
#include "HQXThemeKit/SystemReduceMotion.h"

#include "HQXThemeKit/DesktopPortalSettings.h"

#include <QDBusVariant>

namespace hqxthemekit {
namespace {

const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");

std::optional<bool> asBool(const QVariant &v) {
    // Checked strictly because toBool() would also convert numbers and strings: an integer 0 gives
    // no value here, not false.
    if (v.metaType() != QMetaType::fromType<bool>())
        return std::nullopt;
    return v.toBool();
}

} // namespace

bool reduceMotionFromAnimations(std::optional<bool> animationsEnabled) {
    // No value means off, so motion is reduced only on an explicit false.
    return animationsEnabled.has_value() && !*animationsEnabled;
}

SystemReduceMotion::SystemReduceMotion(QObject *parent) : QObject(parent) {}

void SystemReduceMotion::follow() {
    if (m_following)
        return;
    m_following = true;
    portal::readAndWatch(interfaceGroup, animationsKey, this,
                         SLOT(onSettingChanged(QString, QString, QDBusVariant)),
                         [this](const std::optional<QVariant> &value) {
                             update(value ? asBool(*value) : std::nullopt);
                         });
}

void SystemReduceMotion::onSettingChanged(const QString &group, const QString &key,
                                          const QDBusVariant &value) {
    if (group != interfaceGroup || key != animationsKey)
        return;
    update(asBool(portal::unwrap(value.variant())));
}

void SystemReduceMotion::update(std::optional<bool> animationsEnabled) {
    // Going from true to no value leaves the flag off, so no signal is sent.
    const bool on = reduceMotionFromAnimations(animationsEnabled);
    if (on == m_on)
        return;
    m_on = on;
    emit changed();
}

} // namespace hqxthemekit
