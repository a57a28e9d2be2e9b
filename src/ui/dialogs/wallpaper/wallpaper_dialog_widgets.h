#pragma once

// The small widgets of the background picker: its table of preset colours,
// the square colour swatch and the painted monitor that shows the choice.

#include "ui/thumbs/wallpaper_thumb_queue.h"

#include <QFrame>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <array>
#include <memory>
#include <utility>

class QImage;

namespace kestrune::ui {
class LaidOutText;
}

namespace kestrune::ui::dialogs {

// A picture card of the grid: what the selection reads of it.
class WallpaperCardView
{
public:
    virtual ~WallpaperCardView();
    virtual QString file_path() const = 0;
    virtual void set_active(bool active) = 0;
};

} // namespace kestrune::ui::dialogs

namespace kestrune::ui::dialogs::wallpaper_dlg {

struct PresetColor
{
    const char *color;
    const char *name;
};

// The preset backgrounds in the order the swatches show them; the first is
// the default background.
inline constexpr std::array<PresetColor, 16> PRESET_COLORS{{
    {"#0D0F18", "Obsidian"},      {"#1F1F1F", "Windows Dark"},   {"#0F172A", "Deep Slate"},
    {"#18181B", "Pure Zinc"},     {"#0A192F", "Navy Night"},     {"#1E1B4B", "Midnight Indigo"},
    {"#1E3A8A", "Royal Blue"},    {"#31103F", "Deep Velvet"},    {"#581C87", "Purple Dusk"},
    {"#064E3B", "Emerald Forest"}, {"#065F46", "Pine Green"},    {"#134E4A", "Dark Teal"},
    {"#7F1D1D", "Crimson Night"}, {"#78350F", "Amber Glow"},     {"#701A75", "Berry Plum"},
    {"#3F3F46", "Neutral Carbon"},
}};

inline constexpr char DEFAULT_BACKGROUND[] = "#0D0F18";

// The square swatch of one background colour. Not checkable: the chosen
// swatch shows a check mark and a light-blue border.
class ColorSwatchButton : public QPushButton
{
    Q_OBJECT

public:
    explicit ColorSwatchButton(const QString &color_hex, const QString &name = QString(), bool is_active = false,
                               QWidget *parent = nullptr);

    const QString color_hex;
    const QString color_name;
    bool is_active() const { return m_active; }

    void set_active(bool active);
    void update_style();

    // The check mark's colour on a swatch of `color`: black on light ones.
    static QString check_mark_color(const QString &color_hex);

private:
    bool m_active = false;
};

// The painted desktop monitor of the picker. A picture the thumbnail
// cache holds is shown at once; any other is read and cut to the mock
// screen by the thumbnail queue, ahead of the grid's cards, while the
// screen keeps the picture shown before (or the default background when
// there was none, or none can be made).
class DesktopMonitorPreview : public QWidget
{
    Q_OBJECT

public:
    explicit DesktopMonitorPreview(QWidget *parent = nullptr);
    ~DesktopMonitorPreview() override;

    void set_wallpaper(const QString &wtype, const QString &wval);

    const QString &wallpaper_type() const { return m_wallpaper_type; }
    const QString &wallpaper_value() const { return m_wallpaper_value; }
    // The current choice's picture; null while it is being read.
    const QPixmap &cached_pixmap() const { return m_cached_pixmap; }
    // What the screen shows: the current picture, or while it is being
    // read the one shown before. Null for the default background.
    const QPixmap &shown_pixmap() const;
    // Whether a picture is still being prepared.
    bool is_loading() const;

Q_SIGNALS:
    // A picture asked for arrived (null when none could be made).
    void picture_ready();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // The local file an IMAGE value shows; empty for a colour, a network
    // path and a value with no file.
    static QString picture_file(const QString &wtype, const QString &wval);
    void take_picture(const QString &file, const QImage &image, double ratio);

    QString m_wallpaper_type = QStringLiteral("COLOR");
    QString m_wallpaper_value = QString::fromLatin1(DEFAULT_BACKGROUND);
    QPixmap m_cached_pixmap;
    QPixmap m_interim_pixmap;
    WallpaperThumbTicket m_ticket{this, WallpaperThumbTicket::Lane::Chosen};
};

// One picture of the grid: a rounded preview over a one-line caption, in a
// normal, hovered or active look. A preview the thumbnail cache holds is
// there as the card shows its picture; any other comes from the thumbnail
// queue, and until it arrives the picture area shows the missing-picture
// fill. The grid hands a card whose row left the view to a row coming into
// it, so a grid of thousands of pictures keeps a few dozen cards.
class WallpaperThumbnailCard : public QFrame, public WallpaperCardView
{
    Q_OBJECT

public:
    WallpaperThumbnailCard(const QString &label, const QString &file_path, bool is_active = false,
                           QWidget *parent = nullptr);
    ~WallpaperThumbnailCard() override;

    const QString &label_text() const { return m_label_text; }
    QString file_path() const override { return m_file_path; }
    void set_active(bool active) override;
    bool is_active() const { return m_active; }
    bool is_hovered() const { return m_hovered; }
    const QPixmap &pixmap() const { return m_pixmap; }
    // The caption elided in the regular weight.
    const QString &elided_text() const { return m_elided_text; }
    // The caption as the present look draws it, in the font it draws it in,
    // and the box it is drawn in.
    const QString &shown_caption() const;
    QFont shown_caption_font() const;
    static QRect caption_rect();
    bool is_loading() const { return m_ticket.waiting(); }

    // Shows another picture, its preview asked at `rank` among the grid's
    // (lower first) when memory does not hold it.
    void show_picture(const QString &label, const QString &file_path, bool is_active, int rank = 0);
    // Orders the preview still to come among the grid's.
    void set_rank(int rank) { m_ticket.set_rank(rank); }
    // Lets the picture go and withdraws the request for it: the card of a
    // row that left the view. It shows nothing until given a picture again.
    void release();

Q_SIGNALS:
    void clicked(const QString &file_path);
    void picture_ready();

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void load_picture(int rank);
    void fit_caption(const QString &label);

    QString m_label_text;
    QString m_file_path;
    bool m_active = false;
    bool m_hovered = false;
    QPixmap m_pixmap;
    QString m_elided_text;
    QString m_active_caption;
    bool m_active_in_regular = false;
    // The caption is shaped once per picture, not on every paint.
    std::unique_ptr<LaidOutText> m_caption;
    WallpaperThumbTicket m_ticket{this, WallpaperThumbTicket::Lane::Cards};
};

} // namespace kestrune::ui::dialogs::wallpaper_dlg
