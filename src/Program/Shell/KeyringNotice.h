#pragma once
// The notice above the main window's pages while the desktop's keyring keeps the program waiting
// (most likely on its own password dialog): what the program asked it for, and that the learner
// goes on meanwhile. It leaves as soon as the keyring answers, or when the learner closes it.

#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QToolButton;

namespace hqxthemekit {
class ThemeContext;
}
namespace platform {
class SecretServiceWaits;
}

namespace shell {

// The notice's text for the secret-store services being waited on; empty for none.
QString keyringNoticeText(const QStringList &services);

class KeyringNotice : public QWidget {
    Q_OBJECT

public:
    explicit KeyringNotice(platform::SecretServiceWaits &waits, QWidget *parent = nullptr);

    QLabel *label() const { return label_; }
    QToolButton *dismissButton() const { return dismiss_; }

private:
    void follow();
    void restyle(const hqxthemekit::ThemeContext *context);

    platform::SecretServiceWaits &waits_;
    QLabel *label_;
    QToolButton *dismiss_;
    QStringList dismissed_; // closed by the learner while these were waited on
};

} // namespace shell
