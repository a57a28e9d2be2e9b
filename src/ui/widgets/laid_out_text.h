#pragma once

// One text drawn the way QPainter::drawText(rect, flags, text) draws it, but
// shaped once: Qt shapes the text anew on every such call, and with FreeType
// every shaping loads each glyph again to learn its advance. A widget that
// paints the same caption over and over keeps one of these and draws through
// it. Layouts are shared by text, font, size of the rectangle and flags, so a
// window opened again finds its captions laid out by the last one.

#include <QFont>
#include <QSize>
#include <QString>

#include <memory>

class QPainter;
class QRect;

namespace kestrune::ui {

class LaidOutText
{
public:
    LaidOutText();
    ~LaidOutText();
    LaidOutText(const LaidOutText &) = delete;
    LaidOutText &operator=(const LaidOutText &) = delete;

    // Draws `text` in `rect` with the painter's font and pen, as
    // QPainter::drawText(rect, flags, text) would. Texts and flags whose
    // handling it does not repeat exactly (mnemonics, tabs, line breaks,
    // right or justified alignment, right-to-left text, trailing spaces,
    // decorated fonts) go to QPainter::drawText itself.
    void draw(QPainter &painter, const QRect &rect, int flags, const QString &text);

    // Lays `text` out ahead of draw(), for a painter on a device of `dpi`
    // with `font`, in a rectangle of `size`; only for a text and flags that
    // lays_out() accepts.
    void prepare(const QFont &font, int dpi, const QSize &size, int flags, const QString &text);

    // Whether draw() would lay `text` out itself, in `font` and `direction`,
    // rather than hand it on.
    static bool lays_out(const QFont &font, Qt::LayoutDirection direction, int flags, const QString &text);

    struct Layout;

private:
    QString m_text;
    QFont m_font;
    QSize m_size;
    int m_flags = 0;
    int m_dpi = 0;
    std::shared_ptr<const Layout> m_layout;
};

} // namespace kestrune::ui
