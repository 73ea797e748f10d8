#pragma once
// The compete pane: join a room by its six-digit code (and password), create a room from a unit
// with a free account, and the weekly board. Holds only its own view state.

#include "KQCompete/Board.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QHBoxLayout;
class QLineEdit;
class QMenu;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace app {
class AppCoordinator;
}
namespace designsystem {
class BigButton;
}

namespace features::compete {

class ThemedLabel;

// The six boxes of the room code: one focusable widget that takes the keys and paints them.
class RoomCodeField : public QWidget {
    Q_OBJECT
public:
    explicit RoomCodeField(QWidget *parent = nullptr);
    const QString &code() const { return code_; }
    void setCode(const QString &typed); // normalised: numbers only, six at most
    QSize sizeHint() const override;

signals:
    void codeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QString code_;
};

class CompeteHub : public QWidget {
    Q_OBJECT
public:
    // `draw` gives a whole number in [low, high] (the proposed password); none: the system's.
    CompeteHub(std::shared_ptr<app::AppCoordinator> app,
               std::function<int(int low, int high)> draw = {}, QWidget *parent = nullptr);

    RoomCodeField *codeField() const { return code_; }
    QLineEdit *passwordField() const { return password_; }
    QLineEdit *titleField() const { return title_; }
    QLineEdit *newPasswordField() const { return newPassword_; }
    designsystem::BigButton *joinButton() const { return join_; }
    designsystem::BigButton *createButton() const { return create_; }
    QToolButton *unitMenu() const { return unitButton_; }
    const QString &unit() const { return unit_; }
    void setUnit(const QString &unit);
    const std::optional<QString> &error() const { return error_; }
    const std::optional<kqcompete::Board> &board() const { return board_; }
    bool boardError() const { return boardError_; }
    // Fetches the weekly board ("Tải lại").
    void load();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void refreshBoard();
    // The join and create cards side by side where both fit whole, else one above the other.
    void placeCards();
    // Sets the page's lengths at the interface size `k`.
    void restyle(double k);
    // No room service is set: the built-in address stands.
    bool noService() const;
    void pickDefaultUnit();
    void enter();
    void create();

    std::shared_ptr<app::AppCoordinator> app_;
    QString unit_;
    bool busy_ = false;
    std::optional<QString> error_;
    std::optional<kqcompete::Board> board_;
    bool boardError_ = false;

    RoomCodeField *code_;
    QLineEdit *password_;
    ThemedLabel *nameNote_;
    designsystem::BigButton *join_;
    QWidget *guest_;
    QWidget *host_;
    QToolButton *unitButton_;
    QMenu *unitMenu_;
    QLineEdit *title_;
    QLineEdit *newPassword_;
    ThemedLabel *errorLabel_;
    designsystem::BigButton *create_;
    QVBoxLayout *boardRows_;
    QWidget *page_;
    QVBoxLayout *column_;
    QHBoxLayout *cards_;
    QWidget *joinCard_ = nullptr;
    QWidget *createCard_ = nullptr;
    QVBoxLayout *hostColumn_;
    // Each card's column and its spacing in points; each field's row and its caption.
    std::vector<std::pair<QVBoxLayout *, double>> cardColumns_;
    std::vector<std::pair<QHBoxLayout *, QWidget *>> fieldRows_;
    bool shown_ = false;
};

} // namespace features::compete
