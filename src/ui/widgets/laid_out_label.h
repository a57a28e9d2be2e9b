#pragma once

// A QLabel for texts that stay put: it paints its text from a layout kept
// from the last paint. QLabel lays a rich text out again, and shapes a plain
// one again, on every paint (and a rich one twice, since its document drops
// the shaped glyphs); the first paint of a window full of labels spends most
// of its time there. Laid-out texts are shared by text, font, alignment and
// width, so a window opened again paints the layouts of the last one. The
// label looks and measures as a QLabel does: sizes
// still come from QLabel, and whatever this class does not paint exactly as
// QLabel would (pictures, selectable or linked text, frames with indents,
// disabled or right-to-left text) QLabel paints.
//
// No Q_OBJECT on purpose: the label keeps QLabel's meta-object, so style
// sheets, tests and accessibility see the QLabel it stands for.

#include <QLabel>

#include <memory>

class QPainter;
class QTextDocument;

namespace kestrune::ui {

class LaidOutText;

class LaidOutLabel : public QLabel
{
public:
    explicit LaidOutLabel(QWidget *parent = nullptr);
    LaidOutLabel(const QString &text, QWidget *parent = nullptr);
    ~LaidOutLabel() override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool paints_itself() const;
    // QLabel's own alignment word: the alignment with the tab and wrap bits.
    int label_alignment() const;
    // The flags QLabel draws a plain text with.
    int plain_flags() const;
    void paint_rich(QPainter &painter, const QRect &contents);
    void paint_plain(QPainter &painter, const QRect &contents);
    const QTextDocument &document_for(int width);

    std::unique_ptr<LaidOutText> m_plain;
    std::shared_ptr<const QTextDocument> m_document;
    QString m_document_text;
    QFont m_document_font;
    int m_document_width = -1;
    int m_document_alignment = 0;
};

} // namespace kestrune::ui
