#include "ui/widgets/laid_out_label.h"

#include "ui/widgets/laid_out_text.h"

#include <QAbstractTextDocumentLayout>
#include <QCache>
#include <QCoreApplication>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace kestrune::ui {

namespace {

// A few windows' worth of rich labels.
constexpr int kSharedDocuments = 64;

// Made as QLabel makes its own, so it lays the text out the same way; the
// blocks keep their shaped glyphs for the paints to come.
std::shared_ptr<const QTextDocument> laid_out_document(const QString &html, const QFont &font, int alignment,
                                                       bool wrap, int width)
{
    auto document = std::make_shared<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setHtml(html);
    document->setUndoRedoEnabled(false);
    QTextOption option = document->defaultTextOption();
    option.setAlignment(QFlag(alignment));
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::ManualWrap);
    document->setDefaultTextOption(option);
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setMargin(0);
    document->rootFrame()->setFrameFormat(frame);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        block.layout()->setCacheEnabled(true);
    document->setTextWidth(width);
    // Laid out now, not on the first paint that shares it.
    document->documentLayout()->documentSize();
    return document;
}

void drop_shared_documents();

// GUI thread only, as painting is. Emptied while the application still
// exists: the documents hold font engines, which must not outlive the fonts.
QCache<QString, std::shared_ptr<const QTextDocument>> &shared_documents()
{
    static QCache<QString, std::shared_ptr<const QTextDocument>> cache(kSharedDocuments);
    static const bool dropped_at_exit = [] {
        qAddPostRoutine(drop_shared_documents);
        return true;
    }();
    Q_UNUSED(dropped_at_exit);
    return cache;
}

void drop_shared_documents()
{
    shared_documents().clear();
}

} // namespace

LaidOutLabel::LaidOutLabel(QWidget *parent)
    : QLabel(parent)
{
}

LaidOutLabel::LaidOutLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

LaidOutLabel::~LaidOutLabel() = default;

bool LaidOutLabel::paints_itself() const
{
    const Qt::TextFormat format = textFormat();
    if (format != Qt::PlainText && format != Qt::RichText)
        return false;
    if (text().isEmpty() || !isEnabled() || buddy() || layoutDirection() != Qt::LeftToRight)
        return false;
    // An indent, or the half-x indent QLabel gives a framed label, moves the
    // text; a selectable text has a cursor and a selection to show.
    if (indent() > 0 || (indent() < 0 && frameWidth() != 0))
        return false;
    const Qt::TextInteractionFlags flags = textInteractionFlags();
    if (flags != Qt::NoTextInteraction && flags != Qt::LinksAccessibleByMouse)
        return false;
    // A plain text with mnemonics, tabs or line breaks is QLabel's to format.
    return format == Qt::RichText || LaidOutText::lays_out(font(), layoutDirection(), plain_flags(), text());
}

int LaidOutLabel::plain_flags() const
{
    return label_alignment() | Qt::TextHideMnemonic;
}

int LaidOutLabel::label_alignment() const
{
    return int(alignment()) | Qt::TextExpandTabs | (wordWrap() ? int(Qt::TextWordWrap) : 0);
}

void LaidOutLabel::paintEvent(QPaintEvent *event)
{
    if (!paints_itself()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    drawFrame(&painter);
    const QRect contents = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    if (textFormat() == Qt::RichText)
        paint_rich(painter, contents);
    else
        paint_plain(painter, contents);
}

void LaidOutLabel::paint_plain(QPainter &painter, const QRect &contents)
{
    if (!m_plain)
        m_plain = std::make_unique<LaidOutText>();
    // As QStyle::drawItemText sets it.
    painter.setPen(QPen(palette().brush(foregroundRole()), painter.pen().widthF()));
    m_plain->draw(painter, contents, plain_flags(), text());
}

const QTextDocument &LaidOutLabel::document_for(int width)
{
    const int alignment = label_alignment();
    const QFont shown = font();
    if (m_document && m_document_text == text() && m_document_font == shown
        && m_document_font.resolveMask() == shown.resolveMask() && m_document_alignment == alignment
        && m_document_width == width)
        return *m_document;
    const QString key = QStringLiteral("%1|%2|%3|").arg(shown.key()).arg(alignment).arg(width) + text();
    auto &cache = shared_documents();
    if (const auto *found = cache.object(key)) {
        m_document = *found;
    } else {
        m_document = laid_out_document(text(), shown, alignment, wordWrap(), width);
        cache.insert(key, new std::shared_ptr<const QTextDocument>(m_document));
    }
    m_document_text = text();
    m_document_font = shown;
    m_document_alignment = alignment;
    m_document_width = width;
    return *m_document;
}

void LaidOutLabel::paint_rich(QPainter &painter, const QRect &contents)
{
    const QTextDocument &document = document_for(contents.width());
    // Placed as QLabel places its document: centred or at the bottom of the
    // contents when it is shorter, never above them.
    const double height = document.documentLayout()->documentSize().height();
    double top = 0;
    if (alignment() & Qt::AlignVCenter)
        top = std::max((contents.height() - height) / 2, 0.0);
    else if (alignment() & Qt::AlignBottom)
        top = std::max(contents.height() - height, 0.0);
    const QRect placed =
        QRectF(contents.x(), top + contents.y(), contents.width(), contents.height()).toAlignedRect();

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.palette.setColor(QPalette::Text, context.palette.color(foregroundRole()));
    painter.save();
    painter.translate(placed.topLeft());
    painter.setClipRect(placed.translated(-placed.x(), -placed.y()));
    document.documentLayout()->draw(&painter, context);
    painter.restore();
}

} // namespace kestrune::ui
