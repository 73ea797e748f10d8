#include "Features/Settings/DataTab.h"

#include <QMessageBox>
#include <QPushButton>

#include "App/Coordinator/AppCoordinator.h"
#include "DesignSystem/ThemedText.h"
#include "Features/Settings/SettingsModels.h"
#include "HQXThemeKit/ThemeStyle.h"
#include "Localization/Localization.h"

namespace settings {

namespace {

bool askWipe(QWidget *parent) {
    QMessageBox box(QMessageBox::Warning, ltr("Xoá tiến độ trên máy này?"), QString(),
                    QMessageBox::NoButton, parent);
    box.setText(ltr("Xoá tiến độ trên máy này?"));
    QPushButton *wipe = box.addButton(ltr("Xoá"), QMessageBox::DestructiveRole);
    box.addButton(ltr("Huỷ"), QMessageBox::RejectRole);
    box.setWindowModality(Qt::WindowModal);
    box.exec();
    return box.clickedButton() == wipe;
}
} // namespace

DataTab::DataTab(const SettingsContext &context, QWidget *parent)
    : Form(parent), context_(context), confirm_(askWipe),
      wipe_(new QPushButton(ltr("Xoá tiến độ trên máy này…"))) {
    section();
    attempts_ = value(ltr("Lượt học đã lưu"), QString());
    memories_ = value(ltr("Từ và cụm có chỉ số nhớ"), QString());
    value(ltr("Dữ liệu trên máy"), QStringLiteral("~/.local/share/Quenwick/vocab.sqlite"));
    hqxthemekit::ThemeStyle::markDestructive(wipe_);
    buttons({wipe_});
    caption_ = caption(QString());
    connect(wipe_, &QPushButton::clicked, this, [this] {
        if (confirm_(this))
            context_.app->resetLocal();
    });
    connect(context_.app.get(), &app::AppCoordinator::saveChanged, this, &DataTab::refresh);
    connect(context_.app.get(), &app::AppCoordinator::accountChanged, this, &DataTab::refresh);
    refresh();
}

void DataTab::refresh() {
    const apptypes::Progress &p = context_.app->save().progress;
    attempts_->setText(QString::number(p.history.size()));
    memories_->setText(QString::number(p.memory.size()));
    caption_->setText(wipeCaption(context_.app->account().has_value()));
}

} // namespace settings
