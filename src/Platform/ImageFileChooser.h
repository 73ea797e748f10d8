#pragma once
// Stands in for the system's image-file importer: the learner picks one image file from an open
// panel limited to the formats this build can read. Screens hold the current chooser; tests put a
// FixedImageFileChooser in its place.

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace platform {

class ImageFileChooser {
public:
    using Done = std::function<void(std::optional<QString> path)>;

    virtual ~ImageFileChooser() = default;
    // Asks for one image file and calls `done` once with its path, or with none on cancel. The
    // panel is window-modal over `parent`; the caller guards what `done` touches.
    virtual void choose(QWidget *parent, const QString &title, Done done) = 0;

    // "Images (*.png *.jpg ...)" from the formats QImageReader reads.
    static QString nameFilter();
    // The chooser screens use: the file dialog unless one was set.
    static ImageFileChooser &current();
    // Not owned; nullptr brings back the file dialog.
    static void setCurrent(ImageFileChooser *chooser);
};

// Answers every request at once with the same path (or none).
class FixedImageFileChooser : public ImageFileChooser {
public:
    explicit FixedImageFileChooser(std::optional<QString> path) : path_(std::move(path)) {}
    void choose(QWidget *, const QString &, Done done) override { done(path_); }
    void setPath(std::optional<QString> path) { path_ = std::move(path); }

private:
    std::optional<QString> path_;
};

} // namespace platform
