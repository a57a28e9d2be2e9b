#pragma once

// The tile of one virtual-folder entry in the folder window's icon view:
// its icon (dimmed with a badge when the target is missing), a two-line
// caption, a rest, hover and selected look, and its context menu. The card
// changes no stored data; what the user asks of it leaves as signals.
//
// The icon and caption are painted by the card itself, not by child labels:
// a view shows dozens of cards, and each label is a widget the grid's sheet
// would polish and lay out. The caption is laid out once per entry shown
// (the card's width never changes).
//
// The class stays outside the program's namespaces: the window's style
// sheet selects it by its meta-object name, which a namespace would change.

#include <QFrame>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <utility>

class QMouseEvent;
class QPainter;
class QRect;

namespace kestrune::platform {
class WindowsIntegration;
} // namespace kestrune::platform

class VirtualFolderItemCard : public QFrame
{
    Q_OBJECT
    // The grid's sheet paints the card in every state, the selected one
    // included, which the window's rounded-corner pass cannot read: left to
    // it, a card there at the first show would lose its selected border and
    // look unlike the cards made after it.
    Q_CLASSINFO("kestrunePaintsItself", "true")

public:
    static constexpr int CARD_WIDTH = 108;
    static constexpr int CARD_HEIGHT = 114;
    static constexpr int ICON_SIZE = 44;

    // `win` is the window's platform object, shared by every card. Whether
    // the target is missing is the window's to say (its checks run on a
    // worker): a card shows it as it is told.
    VirtualFolderItemCard(const QString &target_path, const QString &name, qint64 file_id,
                          kestrune::platform::WindowsIntegration *win, QWidget *parent = nullptr,
                          bool missing = false);
    ~VirtualFolderItemCard() override;

    const QString &target_path() const { return m_target_path; }
    const QString &name() const { return m_name; }
    qint64 file_id() const { return m_file_id; }
    bool is_web() const { return m_is_web; }
    bool is_missing() const { return m_is_missing; }
    bool is_selected() const { return m_is_selected; }
    // The icon as painted, and the caption as shown: at most two lines,
    // elided to the caption's width, never read as markup.
    const QPixmap &icon() const { return m_icon; }
    const QString &caption() const { return m_caption; }

    // The look of every card, for the widget that holds them.
    static const QString &grid_style_sheet();

    // Shows another entry: all the card took from its entry is taken anew,
    // so a card whose row left the view can serve one that comes into it.
    // Its selection is the caller's to set.
    void show_entry(const QString &target_path, const QString &name, qint64 file_id, bool missing = false);
    // The missing look (dimmed icon, badge, tooltip) on or off; a web entry
    // is never missing.
    void set_missing(bool missing);
    // Whether the card's own context menu is open.
    bool in_menu() const { return m_in_menu; }

    // Reloads the icon: the favicon of a web entry once it is cached.
    void refresh_icon();
    void set_selected(bool selected);
    void update_style();

Q_SIGNALS:
    // Left press; the event is valid only during delivery.
    void clicked(VirtualFolderItemCard *card, QMouseEvent *event);
    void double_clicked(const QString &target_path);
    void remove_requested(const QString &target_path);
    void rename_requested(qint64 file_id, const QString &name);
    void relink_requested(const QString &target_path);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    // Where the icon and the caption go in the card.
    std::pair<QRect, QRect> content_boxes() const;
    void paint_badge(QPainter &painter) const;
    void paint_icon(QPainter &painter, const QRect &box) const;
    void paint_caption(QPainter &painter, const QRect &box) const;
    void show_context_menu(const QPoint &pos);
    void show_tooltip();
    void copy_path() const;

    QString m_target_path;
    QString m_name;
    qint64 m_file_id = 0;
    kestrune::platform::WindowsIntegration *m_win = nullptr;
    bool m_is_web = false;
    bool m_is_missing = false;
    bool m_is_selected = false;
    bool m_in_menu = false;
    QPixmap m_icon;
    QString m_caption;
    // The caption's own size, as a label holding it would ask for.
    QSize m_caption_size;
};
