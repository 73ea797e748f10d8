// Covers the whole window when the running version is below the minimum the remote configuration
// allows: a dimmed backdrop and a card that says which version is needed, with a button that
// opens the update link in the browser. There is no way to dismiss it.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <optional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace forceupdate {

// What the overlay shows; `url` is set only for an http or https link (any other shows no
// button).
struct ForceUpdateViewModel {
    QString title;
    QString message;
    QString buttonTitle;
    std::optional<QUrl> url;

    static ForceUpdateViewModel make(const QString &minVersion,
                                     const std::optional<QUrl> &updateURL);
    bool operator==(const ForceUpdateViewModel &) const = default;
};

class ForceUpdateOverlay : public QWidget {
    Q_OBJECT
public:
    // Lays itself over `window` and follows its size.
    ForceUpdateOverlay(const QString &minVersion, const std::optional<QUrl> &updateURL,
                       QWidget *window);

    const ForceUpdateViewModel &model() const { return model_; }
    QAbstractButton *updateButton() const { return button_; }
    QLabel *icon() const { return icon_; }
    QWidget *card() const { return card_; }
    QLabel *title() const { return title_; }
    QLabel *message() const { return message_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    ForceUpdateViewModel model_;
    QWidget *card_ = nullptr;
    QVBoxLayout *column_ = nullptr;
    QLabel *icon_ = nullptr;
    QLabel *title_ = nullptr;
    QLabel *message_ = nullptr;
    QAbstractButton *button_ = nullptr;
    double k_ = 1;
};

} // namespace forceupdate
