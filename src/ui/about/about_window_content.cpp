/*
 * Builds the dialog's widgets from top to bottom, with text and width helpers that decide their
 * shape. _init_ui applies the dialog's sheet, then runs the build steps in on-screen order, since
 * each appends to the same vertical root layout. Links from the card and from the legal rows pass
 * through one button factory to one handler. Colours come either from the dialog's sheet, by
 * object name, or from a widget's own sheet. The building needs to run once per dialog:
 * link_buttons, legal_buttons and legal_rows are appended to and not emptied.
 */
#include "ui/about/about_dialog.h"

#include "base/entry_guard.h"
#include "ui/about/about_emblem.h"
#include "ui/icons/icons.h"
#include "ui/about/legal_texts.h"
#include "ui/styles/palette.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcAboutContent, "kestrune.ui.about")

using styles::KEEP_COLOR;

// Paired by position with m_texts.features, so reordering one without the other puts the wrong
// icon over a caption.
constexpr std::array<QLatin1StringView, 4> kFeatureIcons{
    QLatin1StringView("grid_apps"), QLatin1StringView("zap"), QLatin1StringView("refresh_cw"),
    QLatin1StringView("shield_check")};
// In the same order as m_texts.legal_links: build_legal_rows joins caption and address by index,
// and the address is what the click handler receives.
constexpr std::array<QLatin1StringView, 4> kLegalHrefs{
    QLatin1StringView("kestrune://eula"), QLatin1StringView("kestrune://terms"),
    QLatin1StringView("kestrune://privacy"), QLatin1StringView("kestrune://licenses")};

// Per-button padding of a legal button, the three 1 px separators with
// their six 4 px gaps, and the row's two 20 px side margins.
constexpr int kLegalButtonPadding = 22;
constexpr int kLegalSeparatorsAndGaps = 27;
// Matches the left and right margins of 20 that build_legal_rows gives its rows; change both
// together, or the choice between one and two rows goes wrong.
constexpr int kLegalRowMargins = 40;

// Every colour but the dialog's own two stays as written under every theme.
QString about_stylesheet()
{
    // The one arg call fills every %1 with the marker, which directly follows the value it belongs
    // to. A literal percent sign followed by a digit would be taken for a place marker too. The
    // names after # must match the setObjectName calls below, or the widget silently loses its
    // look.
    return QStringLiteral(
               "QDialog { background-color: #060D26; color: #F8FAFC; "
               "font-family: 'Segoe UI', system-ui, -apple-system, sans-serif; }\n"
               "QLabel { background: transparent; border: none; }\n"
               "QFrame#AboutFeaturesCard { background-color: rgba(15, 31, 68, 0.54)%1; "
               "border: 1px solid rgba(96, 165, 250, 0.28)%1; border-radius: 14px; }\n"
               "QFrame#AboutLinksCard { background-color: rgba(12, 25, 56, 0.58)%1; "
               "border: 1px solid rgba(96, 165, 250, 0.24)%1; border-radius: 14px; }\n"
               "QFrame#AboutFooterBar { background-color: rgba(4, 10, 28, 0.88)%1; "
               "border-top: 1px solid rgba(96, 165, 250, 0.18)%1; }\n"
               "QPushButton#AboutLinkBtn { background: transparent; color: #E2E8F0%1; border: none; "
               "border-radius: 6px; padding: 4px 6px; font-size: 12.5px; font-weight: 500; text-align: left; "
               "outline: none; }\n"
               "QPushButton#AboutLinkBtn:hover { background-color: rgba(56, 189, 248, 0.16)%1; color: #FFFFFF%1; }\n"
               "QPushButton#AboutLinkBtn:pressed { background-color: rgba(56, 189, 248, 0.26)%1; "
               "color: #FFFFFF%1; }\n"
               "QPushButton#AboutLegalBtn { background: transparent; color: #E2E8F0%1; border: none; "
               "border-radius: 6px; padding: 4px 8px; font-size: 12px; font-weight: 500; outline: none; }\n"
               "QPushButton#AboutLegalBtn:hover { background-color: rgba(255, 255, 255, 0.12)%1; "
               "color: #FFFFFF%1; }\n"
               "QPushButton#AboutLegalBtn:pressed { background-color: rgba(255, 255, 255, 0.20)%1; "
               "color: #FFFFFF%1; }\n"
               "QPushButton#AboutCopyBtn { background-color: rgba(22, 37, 74, 0.85)%1; color: #F8FAFC%1; "
               "border: 1px solid rgba(148, 163, 184, 0.34)%1; border-radius: 9px; padding: 0px 14px; "
               "font-size: 12.5px; font-weight: 600; outline: none; }\n"
               "QPushButton#AboutCopyBtn:hover { background-color: rgba(34, 54, 102, 0.95)%1; "
               "border-color: rgba(186, 230, 253, 0.50)%1; color: #FFFFFF%1; }\n"
               "QPushButton#AboutCopyBtn:pressed { background-color: rgba(30, 48, 92, 0.95)%1; }\n"
               "QPushButton#AboutCloseBtn { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
               "stop:0 #38BDF8, stop:1 #2563EB)%1; color: #FFFFFF%1; border: 1px solid rgba(125, 211, 252, 0.55)%1; "
               "border-radius: 9px; padding: 0px 20px; font-size: 12.5px; font-weight: 600; outline: none; }\n"
               "QPushButton#AboutCloseBtn:hover { background: qlineargradient(x1:0, y1:0, x2:1, y2:1, "
               "stop:0 #60A5FA, stop:1 #3B82F6)%1; }\n"
               "QPushButton#AboutCloseBtn:pressed { background-color: #1D4ED8%1; }\n")
        .arg(QString(KEEP_COLOR));
}

// A widget's own sheet whose first declaration is its colour.
QString own_sheet(const char *colour_declaration, const char *rest)
{
    // The marker goes right behind the colour, so the first part is passed without a semicolon:
    // "color: #FFFFFF" and "font-size: 15px;" give the colour, the marker, "; " and then the size.
    return QString::fromLatin1(colour_declaration) + QString(KEEP_COLOR) + QStringLiteral("; ") +
           QString::fromLatin1(rest);
}

QLabel *plain_label(const QString &text, QWidget *parent, const QString &sheet)
{
    auto *label = new QLabel(parent);
    // A label guesses its text format by default, so a caption that looks like markup would be
    // rendered as such; plain text shows it literally.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(sheet);
    return label;
}

QFrame *separator(QWidget *parent, QSize size, const char *colour)
{
    auto *line = new QFrame(parent);
    line->setFixedSize(size);
    line->setStyleSheet(own_sheet(colour, "border: none;"));
    return line;
}

QLabel *icon_label(QWidget *parent, const QString &key, const QString &colour, int size, int box)
{
    auto *label = new QLabel(parent);
    label->setPixmap(render_svg_pixmap(key, colour, size));
    label->setFixedSize(box, box);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// A rounded card across the window, 24 px in from both sides with 10 px
// below it, and the row its entries go into.
struct CardRow
{
    QFrame *card;
    QHBoxLayout *row;
};

// Adds the card to the root right away, so cards appear in call order. Qt's parents own the
// result: the card belongs to the dialog, its row to the card, and the margin box to the root
// layout. The returned pointers serve to fill the row and to parent its entries.
CardRow add_card(QVBoxLayout *root, QWidget *dialog, const QString &object_name, const QMargins &inner)
{
    auto *box = new QVBoxLayout();
    box->setContentsMargins(24, 0, 24, 10);
    auto *card = new QFrame(dialog);
    card->setObjectName(object_name);
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(inner);
    row->setSpacing(0);
    box->addWidget(card);
    root->addLayout(box);
    return {card, row};
}

// The product name with its last letter in the accent colour.
QString brand_title_markup()
{
    const QString name = QStringLiteral("Kestrune");
    return QStringLiteral("<span style=\"color:#FFFFFF;\">%1</span><span style=\"color:#38BDF8;\">%2</span>")
        .arg(name.chopped(1), name.right(1));
}

} // namespace

// Turns any number of lines into at most two. Lines are trimmed and blank ones dropped; the first
// one left becomes the headline and the rest are joined by spaces: "A", an empty line, " B " and
// "C" give "A" and "B C".
TaglineLines _split_tagline(const QString &text, const QString &fallback)
{
    QString unified = text;
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines;
    for (const QString &line : unified.split(QLatin1Char('\n'))) {
        const QString stripped = line.trimmed();
        if (!stripped.isEmpty())
            lines << stripped;
    }
    // Empty or all-blank text ends here; without this exit takeFirst would run on an empty list.
    if (lines.isEmpty())
        return {fallback, QString()};
    const QString headline = lines.takeFirst();
    return {headline, lines.join(QLatin1Char(' '))};
}

// Four captions of 90, 100, 110 and 100 px give 400 + 4 x 22 + 27 + 40 = 555. The 27 holds for
// four captions in one row, and the metrics must be those of the buttons' font.
int _legal_row_width(const QFontMetrics &fm, const QStringList &captions)
{
    int width = 0;
    for (const QString &caption : captions)
        width += fm.horizontalAdvance(caption) + kLegalButtonPadding;
    return width + kLegalSeparatorsAndGaps + kLegalRowMargins;
}

// An exact fit stays on one row: 555 needed in a 555 px dialog gives false, 556 gives true.
bool _legal_links_take_two_rows(int needed_width, int dialog_width)
{
    return needed_width > dialog_width;
}

// The texts, the channel label and the dialog's width must be in place before this runs, because
// the steps read them while building.
void AboutKestruneDialog::_init_ui()
{
    setStyleSheet(about_stylesheet());
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    build_hero(root);
    build_features_card(root);
    build_links_card(root);
    build_legal_rows(root);

    auto *divider_box = new QVBoxLayout();
    divider_box->setContentsMargins(28, 0, 28, 8);
    divider_box->addWidget(new HairlineDivider(this));
    root->addLayout(divider_box);

    legal_notice_lbl = plain_label(m_texts.legal_notice, this,
                                   own_sheet("color: #94A3B8", "font-size: 11px; line-height: 1.4; "
                                                               "padding: 0px 26px 8px 26px;"));
    // Wrapping lets the notice follow the dialog's width; unwrapped, its full line length would
    // count towards the dialog's minimum width.
    legal_notice_lbl->setWordWrap(true);
    root->addWidget(legal_notice_lbl);
    // Takes up spare height, which keeps the footer against the bottom edge.
    root->addStretch(1);
    build_footer(root);
}

void AboutKestruneDialog::build_hero(QVBoxLayout *root)
{
    auto *hero = new QVBoxLayout();
    hero->setContentsMargins(24, 12, 24, 0);
    hero->setSpacing(0);

    logo_lbl = new QLabel(this);
    logo_lbl->setPixmap(_render_hero_brand_emblem());
    logo_lbl->setAlignment(Qt::AlignCenter);
    hero->addWidget(logo_lbl, 0, Qt::AlignHCenter);

    brand_title_lbl = new QLabel(this);
    brand_title_lbl->setTextFormat(Qt::RichText);
    brand_title_lbl->setText(brand_title_markup());
    brand_title_lbl->setAlignment(Qt::AlignCenter);
    brand_title_lbl->setStyleSheet(
        own_sheet("color: #FFFFFF", "font-size: 30px; font-weight: 700; letter-spacing: -0.6px;"));
    hero->addWidget(brand_title_lbl, 0, Qt::AlignHCenter);
    hero->addSpacing(3);

    _version_str = QStringLiteral(KESTRUNE_VERSION);
    ver_lbl = plain_label(m_texts.version_word + QLatin1Char(' ') + _version_str + QStringLiteral("  \u2022  ") +
                              _channel_label,
                          this, own_sheet("color: #E2E8F0", "font-size: 13px; font-weight: 600;"));
    hero->addWidget(ver_lbl, 0, Qt::AlignHCenter);
    hero->addSpacing(24);
    hero->addWidget(new HairlineDivider(this));
    hero->addSpacing(12);

    const TaglineLines tagline = _split_tagline(m_texts.tagline, _default_tagline());
    tagline_headline_lbl =
        plain_label(tagline.headline, this, own_sheet("color: #FFFFFF", "font-size: 15px; font-weight: 700;"));
    hero->addWidget(tagline_headline_lbl);
    // A one-line tagline gets no second label and no 3 px gap; tagline_second_lbl is then not
    // assigned here, so code using it has to allow for that.
    if (!tagline.second.isEmpty()) {
        hero->addSpacing(3);
        tagline_second_lbl =
            plain_label(tagline.second, this, own_sheet("color: #CBD5E1", "font-size: 12.5px; font-weight: 500;"));
        hero->addWidget(tagline_second_lbl);
    }
    hero->addSpacing(14);
    root->addLayout(hero);
}

void AboutKestruneDialog::build_features_card(QVBoxLayout *root)
{
    const auto [card, row] = add_card(root, this, QStringLiteral("AboutFeaturesCard"), QMargins(8, 13, 8, 13));
    for (std::size_t i = 0; i < kFeatureIcons.size(); ++i) {
        // Separators go between tiles, not at the ends: four tiles get three.
        if (i > 0)
            row->addWidget(separator(card, QSize(1, 44), "background-color: rgba(148, 163, 184, 0.24)"), 0,
                           Qt::AlignVCenter);
        auto *tile = new QVBoxLayout();
        tile->setContentsMargins(4, 0, 4, 0);
        tile->setSpacing(6);
        tile->setAlignment(Qt::AlignCenter);
        tile->addWidget(icon_label(card, QString(kFeatureIcons[i]), QStringLiteral("#38BDF8"), 21, 22), 0,
                        Qt::AlignHCenter);
        tile->addWidget(plain_label(m_texts.features[i], card,
                                    own_sheet("color: #E2E8F0", "font-size: 11px; font-weight: 500; "
                                                                "line-height: 1.25;")),
                        0, Qt::AlignHCenter);
        row->addLayout(tile, 1);
    }
}

// The object name picks the style rule, and NoFocus keeps the button out of the Tab order. The
// click lambda copies href, since the caller's string may be gone by the time it runs. With the
// dialog as context, the connection ends when the dialog is destroyed.
QPushButton *AboutKestruneDialog::add_link_button(QWidget *owner, const QString &caption, const QString &href,
                                                  const QString &object_name)
{
    auto *button = new QPushButton(caption, owner);
    button->setObjectName(object_name);
    button->setFlat(true);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this,
            core::guard_entry(lcAboutContent(), "about link", [this, href] { _handle_link_activated(href); }));
    return button;
}

void AboutKestruneDialog::build_links_card(QVBoxLayout *root)
{
    struct LinkEntry
    {
        QLatin1StringView icon;
        QString href;
        QString caption;
    };
    // Caption and target differ: the site entry shows its host but passes on kKestruneSiteUrl, and
    // the mail entry puts the mailto: scheme before the address it shows.
    const std::array<LinkEntry, 2> entries{{
        {QLatin1StringView("globe"), QString(kKestruneSiteUrl), QString(kKestruneSiteHost)},
        {QLatin1StringView("mail"), QStringLiteral("mailto:") + kKestruneSupportEmail, QString(kKestruneSupportEmail)},
    }};
    const auto [card, row] = add_card(root, this, QStringLiteral("AboutLinksCard"), QMargins(14, 7, 14, 7));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            row->addWidget(separator(card, QSize(1, 18), "background-color: rgba(148, 163, 184, 0.28)"), 0,
                           Qt::AlignVCenter);
        auto *cell = new QHBoxLayout();
        cell->setContentsMargins(6, 0, 6, 0);
        cell->setSpacing(7);
        cell->addStretch();
        cell->addWidget(icon_label(card, QString(entries[i].icon), QStringLiteral("#60A5FA"), 15, 16));
        QPushButton *button =
            add_link_button(card, entries[i].caption, entries[i].href, QStringLiteral("AboutLinkBtn"));
        link_buttons.push_back(button);
        cell->addWidget(button);
        cell->addStretch();
        row->addLayout(cell, 1);
    }
}

void AboutKestruneDialog::build_legal_rows(QVBoxLayout *root)
{
    auto *first = new QHBoxLayout();
    first->setContentsMargins(20, 2, 20, 6);
    first->setSpacing(4);
    first->addStretch();
    legal_rows.push_back(first);

    // The buttons do not exist yet, so their font is rebuilt by hand: 12 px and Medium (500)
    // repeat the AboutLegalBtn rule of the dialog's sheet. If only one of the two changes, the row
    // is measured wrongly.
    QFont measured = font();
    measured.setPixelSize(12);
    measured.setWeight(QFont::Medium);
    const QStringList captions(m_texts.legal_links.begin(), m_texts.legal_links.end());
    const bool two_rows = _legal_links_take_two_rows(_legal_row_width(QFontMetrics(measured), captions), width());
    if (two_rows) {
        auto *second = new QHBoxLayout();
        second->setContentsMargins(20, 0, 20, 6);
        second->setSpacing(4);
        second->addStretch();
        legal_rows.push_back(second);
    }
    for (std::size_t i = 0; i < kLegalHrefs.size(); ++i) {
        // When split, entries 0 and 1 stay in the first row and 2 and 3 go to the second. The
        // indexes rely on legal_rows having been empty on entry.
        QHBoxLayout *row = two_rows && i >= 2 ? legal_rows[1] : legal_rows[0];
        const bool opens_row = two_rows && i == 2;
        // An entry that begins a row has no separator before it: one row gets them before 1, 2 and
        // 3, two rows before 1 and 3.
        if (i > 0 && !opens_row)
            row->addWidget(separator(this, QSize(1, 12), "background-color: rgba(148, 163, 184, 0.30)"), 0,
                           Qt::AlignVCenter);
        QPushButton *button =
            add_link_button(this, m_texts.legal_links[i], QString(kLegalHrefs[i]), QStringLiteral("AboutLegalBtn"));
        legal_buttons.push_back(button);
        row->addWidget(button);
    }
    // The closing stretch balances the opening one and so centres the buttons. Adding the rows to
    // the root gives the layouts an owner and puts the second below the first.
    for (QHBoxLayout *row : legal_rows) {
        row->addStretch();
        root->addLayout(row);
    }
}

void AboutKestruneDialog::build_footer(QVBoxLayout *root)
{
    auto *footer = new QFrame(this);
    footer->setObjectName(QStringLiteral("AboutFooterBar"));
    auto *row = new QHBoxLayout(footer);
    row->setContentsMargins(22, 12, 22, 14);
    row->setSpacing(10);
    // Pushes both buttons to the right end of the bar.
    row->addStretch(1);

    _copy_default_label = m_texts.copy_info;
    btn_copy_info = new QPushButton(_copy_default_label, footer);
    btn_copy_info->setIcon(QIcon(render_svg_pixmap(QStringLiteral("copy_clipboard"), QStringLiteral("#E2E8F0"), 14)));
    btn_copy_info->setIconSize(QSize(14, 14));
    btn_copy_info->setObjectName(QStringLiteral("AboutCopyBtn"));
    btn_copy_info->setFixedHeight(35);
    btn_copy_info->setFocusPolicy(Qt::NoFocus);
    btn_copy_info->setCursor(Qt::PointingHandCursor);
    connect(btn_copy_info, &QPushButton::clicked, this,
            core::guard_entry(lcAboutContent(), "about copy", [this] { _copy_diagnostics(); }));
    row->addWidget(btn_copy_info);

    btn_close = new QPushButton(m_texts.close, footer);
    btn_close->setObjectName(QStringLiteral("AboutCloseBtn"));
    btn_close->setFixedHeight(35);
    btn_close->setFocusPolicy(Qt::NoFocus);
    btn_close->setCursor(Qt::PointingHandCursor);
    // Connected straight to accept, without a guard_entry wrapper: it hides the dialog and sets
    // its result to Accepted.
    connect(btn_close, &QPushButton::clicked, this, &QDialog::accept);
    row->addWidget(btn_close);
    root->addWidget(footer);
}

} // namespace kestrune::ui
