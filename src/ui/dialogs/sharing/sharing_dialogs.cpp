#include "ui/dialogs/sharing/sharing_dialogs.h"

#include "ui/common.h"
#include "ui/dialogs/sharing/import_review_delegate.h"
#include "ui/dialogs/sharing/import_review_model.h"
#include "ui/dialogs/sharing/import_review_rows.h"
#include "ui/dialogs/sharing/import_review_view.h"
#include "ui/dialogs/sharing/kept_colours.h"
#include "ui/icons/icons.h"
#include "ui/styles/palette.h"

#include <QLabel>
#include <QHBoxLayout>
#include <QListView>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

constexpr auto kImportStyle =
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }"
    " QLabel { color: #E2E8F0; font-size: 12px; }"
    " QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 7px 16px;"
    " font-size: 12px; font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12); }"
    " QPushButton:hover { background-color: #374151; }"
    // The focused button's frame: a sheet's border hides the style's own
    // focus rectangle. One pixel wider, one pixel less padding, so the
    // button keeps its size.
    " QPushButton:focus { border: 2px solid #F8FAFC; padding: 6px 15px; }";
constexpr auto kApplyStyle = "QPushButton { background-color: #2563EB; color: #FFFFFF; font-weight: 700;"
                             " border: 1px solid #60A5FA; padding: 8px 22px; }"
                             " QPushButton:hover { background-color: #1D4ED8; }"
                             " QPushButton:focus { border: 2px solid #FFFFFF; padding: 7px 21px; }";
// The list stands where the window's scroll area of cards would; the
// cards, their margins and their check boxes (with the indicator rules a
// check-box sheet would carry) are painted by its delegate.
constexpr auto kReviewListStyle = "QListView { background-color: #161926; border: 1px solid #2D3748;"
                                  " border-radius: 8px; }";

} // namespace

ImportWorkspaceDialog::ImportWorkspaceDialog(const QList<core::WorkspaceDiff> &diffs, const QString &source_filename,
                                             QWidget *parent)
    : ImportWorkspaceDialog(ImportReview::lay_out(diffs), source_filename, parent)
{
}

ImportWorkspaceDialog::ImportWorkspaceDialog(std::shared_ptr<ImportReview> review, const QString &source_filename,
                                             QWidget *parent)
    : QDialog(parent)
    , m_review(std::move(review))
    , m_source_filename(source_filename)
{
    setWindowTitle(QStringLiteral("Import Workspaces (.kestrune)"));
    setFixedSize(580, 520);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 100);
}

ImportWorkspaceDialog::~ImportWorkspaceDialog() = default;

void ImportWorkspaceDialog::_init_ui()
{
    setStyleSheet(kept_colours(kImportStyle));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 18, 22, 18);
    layout->setSpacing(10);

    auto *title_row = new QHBoxLayout();
    auto *glyph = new QLabel(this);
    glyph->setPixmap(render_svg_pixmap(QStringLiteral("folder"), QStringLiteral("#60A5FA"), 22));
    title_row->addWidget(glyph);
    // The file's name is someone else's text: escaped into the markup.
    QString title = QStringLiteral("<b>Import Workspaces</b>");
    if (!m_source_filename.isEmpty())
        title += QStringLiteral(" <span style='color:#94A3B8; font-size:12px;'>(") + m_source_filename.toHtmlEscaped()
                 + QStringLiteral(")</span>");
    auto *title_label = new QLabel(title, this);
    title_label->setTextFormat(Qt::RichText);
    title_label->setObjectName(QStringLiteral("importTitle"));
    title_label->setStyleSheet(kept_colours("font-size: 15px; color: #FFFFFF;"));
    // A long file name goes on to a second line: the window keeps its
    // size, and the name is not pushed out of it.
    title_label->setWordWrap(true);
    title_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Beside the glyph, on whichever side the window reads from.
    title_label->setAlignment(QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft) | Qt::AlignAbsolute
                              | Qt::AlignVCenter);
    title_row->addWidget(title_label, 1);
    layout->addLayout(title_row);

    auto *description = new QLabel(
        QStringLiteral("Review what will be added, updated, or removed. Items missing from the file start "
                       "<b>unticked</b> so your personal items are kept unless you choose to remove them."),
        this);
    description->setWordWrap(true);
    description->setStyleSheet(kept_colours("color: #94A3B8; font-size: 12px;"));
    layout->addWidget(description);

    m_model = new ImportReviewModel(m_review, this);
    m_view = new ImportReviewView(this);
    m_view->setObjectName(QStringLiteral("importReview"));
    m_view->setItemDelegate(new ImportReviewDelegate(m_model, m_view));
    m_view->setModel(m_model);
    m_view->setStyleSheet(kept_colours(kReviewListStyle) + FLUENT_SCROLLBAR_STYLESHEET);
    layout->addWidget(m_view, 1);

    auto *buttons = new QHBoxLayout();
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_btn_cancel = cancel;
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(cancel);
    m_btn_apply = new QPushButton(QStringLiteral("Apply Import"), this);
    m_btn_apply->setStyleSheet(kept_colours(kApplyStyle));
    // Return applies from the list too; the first button would be the
    // window's default otherwise.
    m_btn_apply->setDefault(true);
    connect(m_btn_apply, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(m_btn_apply);
    layout->addLayout(buttons);
}

core::ImportSelections ImportWorkspaceDialog::get_selections() const
{
    return m_model->selections();
}

} // namespace kestrune::ui::dialogs
