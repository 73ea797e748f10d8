/*
 * Lets the user pick one image through a non-blocking file dialog, or through a replacement
 * chooser when one is set. The dialog's answer arrives later through the callback, and the dialog
 * deletes itself on closing.
 */
#include "Platform/ImageFileChooser.h"

#include <QFileDialog>
#include <QImageReader>
#include <QStringList>

namespace platform {

namespace {

class DialogImageFileChooser : public ImageFileChooser {
public:
    void choose(QWidget *parent, const QString &title, Done done) override {
        auto *dialog = new QFileDialog(parent, title);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setFileMode(QFileDialog::ExistingFile);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setNameFilter(nameFilter());
        dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        // finished comes after fileSelected; `done` is called exactly once.
        auto chosen = std::make_shared<std::optional<QString>>();
        // Both handlers share this holder, which outlives choose(). Cancelling never fills it, so
        // the callback then receives no path.
        QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                         [chosen](const QString &path) { *chosen = path; });
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [chosen, done = std::move(done)](int) { done(*chosen); });
        dialog->open();
    }
};

// Returns a reference to the one stored pointer, so setCurrent can assign through it. A chooser
// set there must outlive its use, since only the pointer is kept.
ImageFileChooser *& override() {
    static ImageFileChooser *chooser = nullptr;
    return chooser;
}

} // namespace

QString ImageFileChooser::nameFilter() {
    QStringList patterns;
    for (const QByteArray &format : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(format);
    return QStringLiteral("Images (%1)").arg(patterns.join(u' '));
}

ImageFileChooser &ImageFileChooser::current() {
    static DialogImageFileChooser dialog;
    return override() ? *override() : dialog;
}

void ImageFileChooser::setCurrent(ImageFileChooser *chooser) {
    override() = chooser;
}

} // namespace platform
