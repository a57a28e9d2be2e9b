#pragma once

// The notification card the canvas shows at its bottom centre: a title, a
// message and up to three action buttons, accented by its severity, hidden
// again after a time-out or when an action runs.

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class QColor;
class QLabel;
class QTimer;

namespace kestrune::ui {
class SmoothButton;
}

namespace kestrune::ui::desktop {

struct ToastAction
{
    QString label;
    std::function<void()> callback;
};

class KestruneToast : public QFrame
{
    Q_OBJECT

public:
    // The band around the card that holds its shadow.
    static constexpr int _SHADOW_MARGIN = 6;
    static constexpr int WIDTH = 456;
    static constexpr int MIN_HEIGHT = 112;
    // Actions past this many are not offered.
    static constexpr int MAX_ACTIONS = 3;

    explicit KestruneToast(QWidget *parent);
    ~KestruneToast() override;

    // Shows the card with the title, the message and up to three action
    // buttons, for timeout_ms (0 or less = stays until an action or hide()).
    // A card on show is replaced. A severity other than "info", "success",
    // "warning" or "error" counts as "info".
    void show_message(const QString &title, const QString &message, const QList<ToastAction> &actions,
                      int timeout_ms, const QString &severity = QStringLiteral("info"));
    QString severity() const;
    QString title_text() const;
    QString message_text() const;

    // Places the card at the lower right of its canvas, above the bottom of
    // the canvas's icon area (the canvas's height for any other parent).
    void reposition();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void run_action(int index);
    QColor accent() const;

    QLabel *m_title = nullptr;
    QLabel *m_message = nullptr;
    QList<SmoothButton *> m_buttons;
    QTimer *m_hide_timer = nullptr;
    QList<ToastAction> m_actions;
    QString m_severity = QStringLiteral("info");
    // Counts the cards shown, so an action that shows a new card does not
    // hide it.
    quint64 m_shown = 0;
};

} // namespace kestrune::ui::desktop
