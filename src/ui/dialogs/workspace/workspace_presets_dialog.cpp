// The chooser of predefined workspaces: cards, ticks, badges and applying.

#include "ui/dialogs/workspace/workspace_presets_dialog.h"

#include "base/entry_guard.h"
#include "base/textnum.h"
#include "core/wallpaper/assets.h"
#include "core/storage/database.h"
#include "core/engine/engine.h"
#include "core/text/i18n.h"
#include "core/storage/owned_worker.h"
#include "core/workspace/workspace_presets.h"
#include "ui/common.h"
#include "ui/icons/icons.h"
#include "ui/prompts.h"
#include "ui/widgets/smooth_corners.h"
#include "ui/widgets/wrapped_text_label.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLayoutItem>
#include <QLoggingCategory>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOption>
#include <QStyleOptionButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrune::ui::dialogs {

namespace {

Q_LOGGING_CATEGORY(lcPresetsUi, "kestrune.ui.dialogs.presets")

QString presets_dialog_sheet()
{
    return QStringLiteral("QDialog { background-color: #12141F; color: #FFFFFF; border: 1px solid #2D3748; "
                          "border-radius: 12px; }"
                          "QLabel { color: #E2E8F0; }"
                          "QCheckBox { color: #F8FAFC; font-size: 13px; font-weight: 600; spacing: 8px; }"
                          "QCheckBox::indicator { width: 18px; height: 18px; border-radius: 5px; "
                          "border: 1px solid #4B5563; background-color: #1A1C2A; }"
                          "QCheckBox::indicator:checked { background-color: #2563EB; border-color: #60A5FA; }"
                          "QPushButton { background-color: #1E293B; color: #F8FAFC; border: 1px solid #334155; "
                          "border-radius: 7px; padding: 7px 14px; font-size: 12px; font-weight: 600; }"
                          "QPushButton:hover { background-color: #334155; }");
}

// Every card's look, held once by the cards' parent: twelve cards and
// their labels each with a sheet of their own cost a polish apiece.
const char *const kCardsSheet =
    "* { background: transparent; }"
    "QFrame#presetCard { background-color: #1A1C2A; border: 1px solid #2D3748; border-radius: 9px; "
    "font-size: 11px; color: #94A3B8; }"
    "QFrame#presetCard QLabel { background: transparent; border: none; }"
    "QLabel#presetBadge[content=\"true\"] { font-size: 10.5px; font-weight: 700; color: #FBBF24; "
    "background: rgba(251, 191, 36, 0.14); border: 1px solid rgba(251, 191, 36, 0.35); border-radius: 4px; "
    "padding: 1px 6px; }"
    "QLabel#presetBadge[content=\"false\"] { font-size: 10.5px; font-weight: 600; color: #34D399; "
    "background: rgba(16, 185, 129, 0.14); border: 1px solid rgba(16, 185, 129, 0.35); border-radius: 4px; "
    "padding: 1px 6px; }";

const char *const kApplySheet = "QPushButton { background-color: #2563EB; color: #FFFFFF; border: 1px solid #60A5FA; "
                                "border-radius: 7px; padding: 8px 20px; font-size: 13px; font-weight: 700; }"
                                "QPushButton:hover { background-color: #1D4ED8; }";

// The preset card's check box. Qt draws the box from the window's sheet;
// the tick of a ticked box is painted here, from one icon the window
// shares, where the sheet would put an image: as an image in the sheet the
// tick was read from its file and parsed again for every box as it was
// first measured. No Q_OBJECT: the box keeps QCheckBox's meta-object, by
// which the sheet and the window's callers know it.
class PresetCheckBox : public QCheckBox
{
public:
    PresetCheckBox(const QString &text, const QIcon &tick, QWidget *parent)
        : QCheckBox(text, parent)
        , m_tick(tick)
    {
    }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QCheckBox::paintEvent(event);
        if (!isChecked())
            return;
        QStyleOptionButton option;
        initStyleOption(&option);
        // Centred inside the indicator's 1 px border, as the sheet placed
        // its image.
        const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
        QPainter painter(this);
        m_tick.paint(&painter, indicator.adjusted(1, 1, -1, -1), Qt::AlignCenter);
    }

private:
    QIcon m_tick;
};

// A card's description, which the card paints: a layout item sized as a
// word-wrapped label of the card's font would be, so the card keeps a
// label's place and shape without a widget to polish and paint.
class PresetDescription : public QLayoutItem
{
public:
    PresetDescription(const QWidget *card, const QString &text)
        : m_card(card)
    {
        m_inputs.text = text;
    }

    QSize sizeHint() const override
    {
        const auto &[hint, minimum] = hints();
        return hint.expandedTo(minimum);
    }
    QSize minimumSize() const override { return hints().second; }
    QSize maximumSize() const override { return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX}; }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        follow_font();
        const auto known = m_heights.constFind(width);
        if (known != m_heights.constEnd())
            return *known;
        const int height = m_sizer.size_for_width(m_inputs, width).height();
        m_heights.insert(width, height);
        return height;
    }
    void setGeometry(const QRect &rect) override { m_rect = rect; }
    QRect geometry() const override { return m_rect; }
    bool isEmpty() const override { return false; }

    // As a plain wrapped label draws its text.
    void paint(QPainter &painter, const QWidget &card) const
    {
        const Qt::LayoutDirection direction = WrappedTextSizer::direction(m_inputs.text);
        const int flags = int(QStyle::visualAlignment(direction, QFlag(m_inputs.align)))
                          | (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
        QStyleOption option;
        option.initFrom(&card);
        // A label's own edges cut what its glyphs overhang; drawText cuts
        // only text that overflows the rectangle.
        painter.setClipRect(m_rect, Qt::IntersectClip);
        card.style()->drawItemText(&painter, m_rect, flags, option.palette, card.isEnabled(), m_inputs.text,
                                   QPalette::WindowText);
    }

private:
    // The card's font comes from the sheet when the card is polished.
    void follow_font() const
    {
        if (m_inputs.font == m_card->font() && m_has_font)
            return;
        m_inputs.font = m_card->font();
        m_has_font = true;
        m_sizer.forget();
        m_heights.clear();
        m_hints_valid = false;
    }

    const std::pair<QSize, QSize> &hints() const
    {
        follow_font();
        if (!m_hints_valid) {
            m_hints = m_sizer.hints(m_inputs);
            m_hints_valid = true;
        }
        return m_hints;
    }

    const QWidget *m_card;
    QRect m_rect;
    mutable WrappedTextSizer::Inputs m_inputs;
    mutable bool m_has_font = false;
    WrappedTextSizer m_sizer;
    mutable QHash<int, int> m_heights;
    mutable bool m_hints_valid = false;
    mutable std::pair<QSize, QSize> m_hints;
};

// A preset card: the sheet and the rounded-corner engine give its frame,
// the check box and the badge are its children, and the description is
// painted. No Q_OBJECT: the card keeps QFrame's meta-object, by which the
// sheet and the engine know it.
class PresetCard : public QFrame
{
public:
    explicit PresetCard(const QString &description)
        : m_description(new PresetDescription(this, description))
    {
        setAccessibleDescription(description);
    }

    // Taken by the card's layout, which owns it from then on.
    PresetDescription *description() const { return m_description; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        QPainter painter(this);
        m_description->paint(painter, *this);
    }

private:
    PresetDescription *m_description;
};

QPushButton *presets_button(QWidget *parent, const char *key, const char *english)
{
    return new QPushButton(core::t(QString::fromLatin1(key), QString::fromUtf8(english)), parent);
}

} // namespace

WorkspacePresetsDialog::WorkspacePresetsDialog(std::shared_ptr<core::DatabaseManager> db, QWidget *parent)
    : QDialog(parent)
    , m_db(std::move(db))
    , m_engine(std::make_unique<core::VirtualEngine>(m_db))
    , m_tick(core::get_checkmark_svg_path())
    , m_worker(std::make_unique<core::OwnedWorker>())
{
    setWindowTitle(core::t(QStringLiteral("presets.title"), QStringLiteral("Choose Your Workspaces — Kestrune")));
    resize(620, 540);
    setMinimumSize(520, 440);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(true);
    m_pool.setMaxThreadCount(1);
    _init_ui();
    apply_window_theme(this);
    center_window_safely(this, parent, 80);
    start_counts();
}

WorkspacePresetsDialog::~WorkspacePresetsDialog()
{
    // Tells a running count to stop; the pool joins it.
    m_closing = true;
}

void WorkspacePresetsDialog::setVisible(bool visible)
{
    // The rounded cards get their sheets before the show polishes and lays
    // out the window: the walk on the show event would write them into the
    // laid-out window, restyle every card and lay out its wrapped
    // descriptions all over again. The walk on show then finds nothing to do.
    if (visible && !isVisible())
        smooth_corners(this);
    QDialog::setVisible(visible);
}

void WorkspacePresetsDialog::_init_ui()
{
    // With the tooltip rules from the start, the window theme finds its
    // sheet complete and does not polish every card a second time.
    setStyleSheet(presets_dialog_sheet() + QLatin1Char('\n') + FLUENT_TOOLTIP_STYLESHEET);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(12);

    auto *title = new QLabel(QStringLiteral("<b>Tailor Your Kestrune Workspaces</b>"), this);
    title->setStyleSheet(QStringLiteral("font-size: 18px; color: #FFFFFF;"));
    layout->addWidget(title);
    auto *description = new WrappedTextLabel(
        QStringLiteral("Select the workspaces that match how you use your PC (e.g. Gaming, Developer, Work, Study), "
                       "or start with a single empty workspace. You can add, rename, or remove workspaces anytime."),
        this);
    description->setStyleSheet(QStringLiteral("font-size: 12.5px; color: #94A3B8;"));
    layout->addWidget(description);

    auto *selection = new QHBoxLayout;
    selection->setSpacing(8);
    QPushButton *standard = presets_button(this, "presets.standard_5", "Standard 5");
    QPushButton *all = presets_button(this, "presets.select_all", "Select All");
    QPushButton *none = presets_button(this, "presets.start_empty", "Start Empty (1 Blank Workspace)");
    selection->addWidget(standard);
    selection->addWidget(all);
    selection->addWidget(none);
    selection->addStretch();
    layout->addLayout(selection);
    m_apply_blocked = {standard, all, none};

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; border: none; }")
                          + FLUENT_SCROLLBAR_STYLESHEET);
    auto *content = new QWidget;
    content->setStyleSheet(QString::fromLatin1(kCardsSheet));
    auto *grid = new QGridLayout(content);
    grid->setContentsMargins(2, 4, 6, 4);
    grid->setSpacing(10);
    // Placed in the window before the cards come: filled first, the whole
    // grid was polished once on its own and again when it joined the window.
    scroll->setWidget(content);

    // The later of two names that differ only in case wins, as in the list.
    QHash<QString, qint64> existing;
    for (const core::Workspace &workspace : m_engine->list_workspaces())
        existing.insert(kestrune::textnum::lower(workspace.name), workspace.id.value_or(-1));
    for (int i = 0; i < int(core::PREDEFINED_WORKSPACE_PRESETS.size()); ++i)
        grid->addWidget(make_card(i, existing), i / 2, i % 2);
    layout->addWidget(scroll, 1);
    m_apply_blocked.append(content);

    auto *footer = new QHBoxLayout;
    QPushButton *keep = presets_button(this, "presets.keep_current", "Keep Current");
    QPushButton *apply = presets_button(this, "presets.apply", "Apply Workspaces");
    apply->setStyleSheet(QString::fromLatin1(kApplySheet));
    footer->addWidget(keep);
    footer->addStretch();
    footer->addWidget(apply);
    layout->addLayout(footer);
    m_apply_blocked << keep << apply;

    connect(standard, &QPushButton::clicked, this, [this] { select_standard(); });
    connect(all, &QPushButton::clicked, this, [this] { select_all(); });
    connect(none, &QPushButton::clicked, this, [this] { select_none(); });
    connect(keep, &QPushButton::clicked, this, core::guard_entry(lcPresetsUi(), "keep current", [this] { _on_skip(); }));
    connect(apply, &QPushButton::clicked, this, core::guard_entry(lcPresetsUi(), "apply presets", [this] {
                _on_apply();
            }));
}

QWidget *WorkspacePresetsDialog::make_card(int index, const QHash<QString, qint64> &existing)
{
    const core::WorkspacePreset &preset = core::PREDEFINED_WORKSPACE_PRESETS.at(size_t(index));
    const QString name(preset.name);
    auto *card = new PresetCard(QString(preset.description));
    card->setObjectName(QStringLiteral("presetCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(12, 10, 12, 10);
    layout->setSpacing(4);
    auto *top = new QHBoxLayout;

    QString caption = name;
    caption.replace(QLatin1Char('&'), QStringLiteral("&&"));
    auto *box = new PresetCheckBox(caption, m_tick, card);
    box->setIcon(render_svg_icon(QString(preset.icon), QString(preset.color), 18));
    const QString key = kestrune::textnum::lower(name);
    const auto found = existing.constFind(key);
    box->setChecked(existing.isEmpty() ? preset.standard : found != existing.constEnd());
    m_checkboxes.append({name, box});
    top->addWidget(box);
    top->addStretch();

    if (found != existing.constEnd() && *found >= 0)
        m_badge_rows.insert(index, {*found, top});
    layout->addLayout(top);
    layout->addItem(card->description());
    return card;
}

void WorkspacePresetsDialog::start_counts()
{
    if (m_badge_rows.isEmpty()) {
        m_counts_shown = true;
        return;
    }
    QHash<int, qint64> workspaces;
    for (auto it = m_badge_rows.constBegin(); it != m_badge_rows.constEnd(); ++it)
        workspaces.insert(it.key(), it.value().first);
    const std::shared_ptr<core::DatabaseManager> db = m_db;
    const QPointer<WorkspacePresetsDialog> self(this);
    // A workspace of thousands of items takes a while to count, and the
    // starter items' targets are read from the disk: the window opens first.
    m_pool.start([this, self, db, workspaces] {
        core::guarded(lcPresetsUi(), "count workspace content", [&] {
            const core::VirtualEngine engine(db);
            const QSet<QString> seeded = core::_seeded_default_targets();
            QHash<int, int> counts;
            for (auto it = workspaces.constBegin(); it != workspaces.constEnd(); ++it) {
                if (m_closing)
                    return;
                counts.insert(it.key(), core::_workspace_user_content_count(engine, it.value(), seeded));
            }
            QMetaObject::invokeMethod(
                this, [self, counts] {
                    if (self)
                        core::guarded(lcPresetsUi(), "show workspace content", [&] { self->show_counts(counts); });
                },
                Qt::QueuedConnection);
        });
    });
}

void WorkspacePresetsDialog::show_counts(const QHash<int, int> &counts)
{
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        QHBoxLayout *row = m_badge_rows.value(it.key()).second;
        if (!row)
            continue;
        QWidget *card = row->parentWidget();
        QLabel *badge = nullptr;
        if (it.value() > 0) {
            badge = new QLabel(QString::number(it.value()) + QStringLiteral(" items"), card);
            badge->setToolTip(
                QStringLiteral("Contains user-added files or folders (real files on disk are never deleted)"));
        } else {
            badge = new QLabel(QStringLiteral("On Dock"), card);
        }
        // Set before the badge is first polished: the cards' sheet picks
        // its look by it.
        badge->setProperty("content", it.value() > 0);
        badge->setObjectName(QStringLiteral("presetBadge"));
        row->addWidget(badge);
    }
    m_counts_shown = true;
    Q_EMIT counts_ready();
}

bool WorkspacePresetsDialog::wait_for_counts(int msecs)
{
    if (!m_pool.waitForDone(msecs))
        return false;
    // The count hands its result over by a queued call: run it now.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    return m_counts_shown;
}

bool WorkspacePresetsDialog::wait_for_apply_idle(int msecs)
{
    if (m_worker->busy()) {
        QEventLoop loop;
        connect(m_worker.get(), &core::OwnedWorker::idle, &loop, &QEventLoop::quit);
        QTimer::singleShot(msecs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return !m_worker->busy();
}

QStringList WorkspacePresetsDialog::get_selected_names() const
{
    QStringList names;
    for (const auto &[name, box] : m_checkboxes) {
        if (box->isChecked())
            names << name;
    }
    return names;
}

void WorkspacePresetsDialog::select_standard()
{
    QSet<QString> standard;
    for (const core::WorkspacePreset &preset : core::PREDEFINED_WORKSPACE_PRESETS) {
        if (preset.standard)
            standard.insert(QString(preset.name));
    }
    for (const auto &[name, box] : m_checkboxes)
        box->setChecked(standard.contains(name));
}

void WorkspacePresetsDialog::select_all()
{
    for (const auto &entry : m_checkboxes)
        entry.second->setChecked(true);
}

void WorkspacePresetsDialog::select_none()
{
    for (const auto &entry : m_checkboxes)
        entry.second->setChecked(false);
}

void WorkspacePresetsDialog::_on_skip()
{
    if (is_applying())
        return;
    m_db->set_setting(QString::fromLatin1(core::WORKSPACE_PRESETS_CONFIGURED), QStringLiteral("true"));
    reject();
}

void WorkspacePresetsDialog::reject()
{
    if (m_apply_stage == ApplyStage::writing)
        return;
    if (m_apply_stage == ApplyStage::counting)
        end_apply();
    QDialog::reject();
}

QString WorkspacePresetsDialog::removal_question_text(const QList<QPair<QString, int>> &content)
{
    QStringList lines;
    for (const auto &[name, count] : content) {
        lines << QStringLiteral("• ") + name + QStringLiteral(" (") + QString::number(count)
                     + QStringLiteral(" user item") + (count == 1 ? QString() : QStringLiteral("s"))
                     + QLatin1Char(')');
    }
    return QStringLiteral("The following unchecked preset workspace(s) contain custom items or folders:\n\n")
           + lines.join(QLatin1Char('\n'));
}

void WorkspacePresetsDialog::set_apply_stage(ApplyStage stage)
{
    m_apply_stage = stage;
    for (QWidget *widget : std::as_const(m_apply_blocked))
        widget->setEnabled(stage == ApplyStage::idle);
    if (stage == ApplyStage::idle)
        unsetCursor();
    else
        setCursor(Qt::BusyCursor);
}

void WorkspacePresetsDialog::end_apply()
{
    ++m_apply_run;
    set_apply_stage(ApplyStage::idle);
    Q_EMIT apply_finished();
}

void WorkspacePresetsDialog::_on_apply()
{
    if (is_applying())
        return;
    const QStringList selected = get_selected_names();
    set_apply_stage(ApplyStage::counting);
    const quint64 run = ++m_apply_run;
    // Thousands of items per workspace to tell from the starter items, and
    // the starter items' targets read from the disk: off the GUI thread.
    m_worker->run(
        this,
        [db = m_db, selected]() -> std::any {
            const core::VirtualEngine engine(db);
            return core::unchosen_presets_with_content(engine, selected, core::_seeded_default_targets());
        },
        [this, run, selected](const std::any &result) {
            if (run != m_apply_run)
                return;
            const auto *content = std::any_cast<QList<QPair<QString, int>>>(&result);
            if (!content) {
                end_apply();
                return;
            }
            ask_and_write(selected, *content);
        });
}

void WorkspacePresetsDialog::ask_and_write(const QStringList &selected, const QList<QPair<QString, int>> &content)
{
    bool remove_non_empty = false;
    if (!content.isEmpty()) {
        // The names come from the user's (possibly imported) workspaces:
        // the box shows its text as plain text.
        const QString text = removal_question_text(content) + QStringLiteral("\n\n")
                             + QStringLiteral("Removing them only removes their virtual workspace tabs from Kestrune. "
                                              "Real files and folders on your disk are never deleted.");
        const QPointer<WorkspacePresetsDialog> self(this);
        const quint64 run = m_apply_run;
        const ChoiceAnswer answer = prompts().choice(
            this, QMessageBox::Question, QStringLiteral("Remove Unchecked Workspaces?"), text,
            {{QStringLiteral("Remove Them"), QMessageBox::DestructiveRole},
             {QStringLiteral("Keep Non-Empty"), QMessageBox::AcceptRole},
             {QStringLiteral("Cancel"), QMessageBox::RejectRole}});
        // The box's own loop may have closed this window meanwhile.
        if (!self || run != m_apply_run)
            return;
        if (!answer.choice || *answer.choice == 2) {
            end_apply();
            return;
        }
        remove_non_empty = *answer.choice == 0;
    }
    start_writing(selected, remove_non_empty);
}

void WorkspacePresetsDialog::start_writing(const QStringList &selected, bool remove_non_empty)
{
    set_apply_stage(ApplyStage::writing);
    const quint64 run = m_apply_run;
    // Creating and removing workspaces of thousands of items, on the
    // worker's own connection.
    m_worker->run(
        this,
        [db = m_db, selected, remove_non_empty]() -> std::any {
            core::apply_workspace_presets(db, selected, remove_non_empty);
            return true;
        },
        [this, run](const std::any &result) {
            if (run != m_apply_run)
                return;
            // Accepted first: whoever waits for the end sees the outcome.
            const QPointer<WorkspacePresetsDialog> self(this);
            if (std::any_cast<bool>(&result))
                accept();
            if (self)
                end_apply();
        });
    Q_EMIT apply_writing();
}

} // namespace kestrune::ui::dialogs
