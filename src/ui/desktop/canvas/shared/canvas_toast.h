#pragma once

// The notification card the canvas shows at its lower right: a painted
// translucent card with an accent bar for its severity, a bold title, a
// wrapped message, a close button in its header and up to three action
// buttons at its foot. It hides itself after a time-out or stays until the
// user closes it, and it may be bound to one file-change event so that the
// code that resolves the event elsewhere can take it down.

#include "ui/desktop/toast_options.h"

#include <QFrame>
#include <QList>
#include <QString>

class QColor;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QTimer;

namespace kestrune::ui::desktop {

// The path with separators collapsed and "." and ".." segments resolved as
// text, never touching a file system: exactly two leading separators stay
// two, ".." at the root is dropped and leading ".." of a relative path
// stay; letter case is kept. Empty stays empty.
QString normalize_event_path(const QString &path);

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

    // Replaces whatever is on show: texts, severity, buttons, binding, size
    // and place, and starts the time-out over (or stops it).
    void show_toast(const QString &title, const QString &message, const ShowToastOptions &options = {});

    // Places the toast 28 px from the right and above the bottom of the
    // parent's icon area, never nearer than 12 px to its left edge nor
    // above y = 60.
    void reposition();

    void _apply_severity_style(const QString &severity);
    // The accent of a severity; any unknown text gets the "info" one.
    static QColor _severity_colors(const QString &severity);
    // The one sheet of the toast; every colour in it keeps its value under
    // every theme.
    static QString style_sheet();

    QString severity() const { return m_severity; }
    qint64 current_event_id() const { return m_current_event_id; }
    QString current_event_path() const { return m_current_event_path; }
    QString title_text() const;
    QString message_text() const;
    QLabel *lbl_title() const { return m_lbl_title; }
    QLabel *lbl_message() const { return m_lbl_message; }
    QPushButton *btn_close() const { return m_btn_close; }
    QHBoxLayout *actions_layout() const { return m_actions_layout; }
    // The second row under the action row: it takes the trailing buttons
    // when the labels of the language on show are too wide for one row.
    QHBoxLayout *actions_overflow_layout() const { return m_overflow_layout; }
    QTimer *_hide_timer() const { return m_hide_timer; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void clear_action_row();
    // Moves the trailing buttons to the overflow row until every button of
    // the action row gets the width its label needs.
    void wrap_action_row();
    QPushButton *add_row_button(const QString &label, const QString &role);
    void run_action(const std::function<void()> &callback);

    QLabel *m_lbl_title = nullptr;
    QLabel *m_lbl_message = nullptr;
    QPushButton *m_btn_close = nullptr;
    QHBoxLayout *m_actions_layout = nullptr;
    QHBoxLayout *m_overflow_layout = nullptr;
    QTimer *m_hide_timer = nullptr;
    QString m_severity = QStringLiteral("info");
    qint64 m_current_event_id = 0;
    QString m_current_event_path;
};

} // namespace kestrune::ui::desktop
