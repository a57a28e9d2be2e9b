/*
 * Builds a modal window around one text field and decides when it may close as accepted. The
 * constructor makes the field, _init_ui() places it between the description and the buttons, and
 * both the returnPressed signal and the Create Folder button lead to _on_accept(). That slot tests
 * the same trimmed text that get_name() hands to the caller, so the check and the result cannot
 * differ.
 */
#include "ui/dialogs/add/new_folder_dialog.h"

#include "ui/common.h"
#include "ui/icons/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

const char *const kNewFolderSheet =
    "QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; border-radius: 12px; }"
    "QLabel { color: #E2E8F0; font-size: 13px; }"
    "QLineEdit { background-color: #1A1C2A; color: #FFFFFF; border: 1px solid #374151; border-radius: 7px; "
    "padding: 4px 12px; font-size: 13px; }"
    "QLineEdit:focus { border: 2px solid #3B82F6; background-color: #222538; }"
    "QPushButton { background-color: #2D3748; color: #FFFFFF; border-radius: 7px; padding: 8px 16px; "
    "font-size: 13px; font-weight: 600; border: 1px solid rgba(255, 255, 255, 0.12); }"
    "QPushButton:hover { background-color: #374151; }";

// Set on the button itself, so it wins over the dialog's QPushButton rules where they conflict;
// what it leaves out, such as the 7px radius, still comes from the dialog's sheet. It needs its
// own hover rule because its plain background would otherwise override the dialog's hover colour.
const char *const kCreateFolderSheet =
    "QPushButton { background-color: #2563EB; color: #FFFFFF; font-weight: 700; border: 1px solid #60A5FA; "
    "padding: 8px 22px; }"
    "QPushButton:hover { background-color: #1D4ED8; }";

} // namespace

NewFolderDialog::NewFolderDialog(QWidget *parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("New Virtual Folder"));
    setFixedSize(440, 240);
    setModal(true);
    // Must exist before _init_ui() runs, which adds it to the layout and gives it the focus.
    m_name = new QLineEdit(this);
    m_name->setFixedHeight(34);
    m_name->setPlaceholderText(QStringLiteral("Folder Name (e.g. Invoices, Research, Code)"));
    connect(m_name, &QLineEdit::returnPressed, this, &NewFolderDialog::_on_accept);
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 140);
}

void NewFolderDialog::_init_ui()
{
    setStyleSheet(QString::fromLatin1(kNewFolderSheet));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(14);

    // Made without a parent: addLayout() below hands it to the outer layout, which then owns it.
    auto *header = new QHBoxLayout;
    auto *glyph = new QLabel(this);
    glyph->setPixmap(render_svg_pixmap(QStringLiteral("folder_new"), QStringLiteral("#FBBF24"), 22));
    auto *title = new QLabel(QStringLiteral("<b>Create Virtual Folder</b>"), this);
    title->setStyleSheet(QStringLiteral("font-size: 16px; color: #FFFFFF;"));
    header->addWidget(glyph);
    header->addWidget(title);
    header->addStretch();
    layout->addLayout(header);

    auto *description =
        new QLabel(QStringLiteral("Virtual folders group files from any physical location without moving them."), this);
    description->setStyleSheet(QStringLiteral("color: #94A3B8; font-size: 12px;"));
    // A wider font than the one it was laid out with takes a second line
    // rather than losing the sentence's end at the window's edge.
    description->setWordWrap(true);
    layout->addWidget(description);
    layout->addWidget(new QLabel(QStringLiteral("<b>Folder Name:</b>"), this));
    layout->addWidget(m_name);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *create = new QPushButton(QStringLiteral("Create Folder"), this);
    create->setIcon(render_svg_icon(QStringLiteral("add"), QStringLiteral("#FFFFFF"), 16));
    create->setIconSize(QSize(16, 16));
    create->setStyleSheet(QString::fromLatin1(kCreateFolderSheet));
    connect(create, &QPushButton::clicked, this, &NewFolderDialog::_on_accept);
    buttons->addWidget(cancel);
    buttons->addWidget(create);
    layout->addLayout(buttons);

    // The window is not shown yet; Qt remembers this choice and applies it once the window becomes
    // active.
    m_name->setFocus();
}

QString NewFolderDialog::get_name() const
{
    // Only the ends are trimmed: "  My  Files " gives "My  Files", inner blanks kept.
    return m_name->text().trimmed();
}

void NewFolderDialog::_on_accept()
{
    // The base class is named on purpose: accept() is overridden to call this slot, so an
    // unqualified call would recurse without end.
    if (!get_name().isEmpty())
        QDialog::accept();
}

} // namespace kestrune::ui::dialogs
