/*
 * Builds the waiting dialog entirely in its constructor, as a wrapped text above a button box. The
 * texts are looked up once, so a later language change does not reach a dialog that already
 * exists.
 */
#include "HQXAuthKit/BrowserWaitDialog.h"

#include "HQXAuthKit/AuthLocalization.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace hqxauthkit {

BrowserWaitDialog::BrowserWaitDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("browserWaitDialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(AuthLocalization::text("Đăng nhập bằng Google"));

    auto *label = new QLabel(AuthLocalization::text(
        "Hãy hoàn tất đăng nhập trong trình duyệt vừa mở. Cửa sổ này tự đóng khi xong."));
    label->setObjectName(QStringLiteral("browserWaitText"));
    label->setWordWrap(true);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Cancel);
    // The box owns this button; cancel_ is a borrowed pointer that must not be deleted.
    cancel_ = buttons->button(QDialogButtonBox::Cancel);
    cancel_->setText(AuthLocalization::text("Huỷ"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Passing the dialog installs the layout on it, and addWidget then makes the label and the box
    // its children, which it deletes with itself.
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(label);
    layout->addWidget(buttons);
}

} // namespace hqxauthkit
