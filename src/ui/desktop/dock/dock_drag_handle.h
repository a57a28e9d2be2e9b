#pragma once

// The grip at the left end of the dock's bar: six dots and the monogram.
// A left press and move drags the whole dock unless it is locked in the
// centre; a context request opens the dock's menu. The handle keeps no
// state: it finds its dock by walking up its parents at every event.

#include <QWidget>

class QLabel;

namespace kestrune::ui {

class KestruneDock;

class DockDragHandle : public QWidget
{
    Q_OBJECT

public:
    static constexpr int HEIGHT = 32;

    explicit DockDragHandle(QWidget *parent = nullptr);

    // The arrow cursor when locked, else the size-all cursor, on the handle
    // and both labels.
    void set_locked(bool locked);
    // The first KestruneDock among the parents, or null.
    KestruneDock *_find_top_dock() const;
    QLabel *grip_lbl() const { return m_grip_lbl; }
    QLabel *logo_lbl() const { return m_logo_lbl; }

    void _show_context_menu(const QPoint &pos);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QLabel *m_grip_lbl = nullptr;
    QLabel *m_logo_lbl = nullptr;
};

} // namespace kestrune::ui
