#pragma once

#include <QObject>

#include <optional>

class QDBusVariant;

namespace hqxthemekit {

// The desktop's reduce-motion setting: on when the desktop turns its animations off
// (org.gnome.desktop.interface / enable-animations, read through the XDG desktop portal over the
// session bus); off when nothing says. Follows changes. The portal is asked without waiting for
// it: its answer, when it comes, is a change like any other. Main thread only.
class SystemReduceMotion : public QObject {
    Q_OBJECT

public:
    explicit SystemReduceMotion(QObject *parent = nullptr);
    // Asks the portal and follows its changes (once; later calls do nothing). Off until then.
    void follow();
    bool isOn() const { return m_on; }

signals:
    void changed();

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void update(std::optional<bool> animationsEnabled);

    bool m_on = false;
    bool m_following = false;
};

// Reduce motion for the desktop's "enable-animations" value: on exactly when it is false.
bool reduceMotionFromAnimations(std::optional<bool> animationsEnabled);

} // namespace hqxthemekit
