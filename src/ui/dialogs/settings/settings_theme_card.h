#pragma once

// The settings window's theme tiles: a 36 px rounded tile per dock theme
// holding a painted miniature of that theme's capsule, the theme's short
// name and, on the chosen tile, a check mark.
//
// A tile never selects itself: a left press only reports its key, and the
// window marks the chosen tile (set_is_selected, then update_style) on
// every tile, the pressed one included.
//
// `ThemeCard` sits outside the program's namespaces on purpose: its sheets
// select it by its meta-object class name, "ThemeCard", which a namespaced
// class would not have.

#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QPaintEvent;

namespace kestrune::ui::styles {
struct DockThemeEntry;
}

namespace kestrune::ui::dialogs {

// The 26 x 18 miniature: a blue-to-teal backdrop with the theme's capsule
// and a dot at its left end, painted afresh at every paint event. It lets
// every press through to the tile under it.
class ThemeSwatch : public QWidget
{
    Q_OBJECT

public:
    static constexpr int WIDTH = 26;
    static constexpr int HEIGHT = 18;

    explicit ThemeSwatch(const QString &theme_key, QWidget *parent = nullptr);

    const QString &theme_key() const { return m_theme_key; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void paint();

    QString m_theme_key;
};

} // namespace kestrune::ui::dialogs

class ThemeCard : public QFrame
{
    Q_OBJECT

public:
    static constexpr int HEIGHT = 36;
    // The chosen tile's mark, "✓".
    static QString check_mark();

    // `info` is `key`'s entry of the theme table; only its texts are read.
    ThemeCard(const QString &key, const kestrune::ui::styles::DockThemeEntry &info, bool is_selected = false,
              QWidget *parent = nullptr);

    const QString &key() const { return m_key; }
    bool is_selected() const { return m_is_selected; }
    // Takes effect on screen at the next update_style().
    void set_is_selected(bool selected) { m_is_selected = selected; }
    // The selected or the plain look, after is_selected().
    void update_style();

    kestrune::ui::dialogs::ThemeSwatch *preview_pill() const { return m_preview_pill; }
    QLabel *name_lbl() const { return m_name_lbl; }
    QLabel *check_lbl() const { return m_check_lbl; }

    // The tile sheets of both looks.
    static QString selected_qss();
    static QString unselected_qss();

Q_SIGNALS:
    // A left press anywhere on the tile, also on the chosen one.
    void clicked(const QString &key);

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString m_key;
    bool m_is_selected = false;
    kestrune::ui::dialogs::ThemeSwatch *m_preview_pill = nullptr;
    QLabel *m_name_lbl = nullptr;
    QLabel *m_check_lbl = nullptr;
};
