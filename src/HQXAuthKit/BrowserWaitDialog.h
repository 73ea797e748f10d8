// The window-modal "finish signing in in your browser" dialog shown while a web sign-in waits for
// the browser's return. Its Cancel button (or Escape, or closing it) rejects it.
#pragma once

#include <QDialog>

class QPushButton;

namespace hqxauthkit {

class BrowserWaitDialog : public QDialog {
    Q_OBJECT
public:
    explicit BrowserWaitDialog(QWidget *parent = nullptr);

    QPushButton *cancelButton() const { return cancel_; }

private:
    QPushButton *cancel_ = nullptr;
};

} // namespace hqxauthkit
