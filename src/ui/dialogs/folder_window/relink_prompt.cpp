#include "ui/dialogs/folder_window/relink_prompt.h"

#include "core/engine/fingerprint.h"
#include "core/text/i18n.h"
#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/textnum.h"
#include "platform/path_rules.h"
#include "base/profile.h"
#include "ui/prompts.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcRelinkPrompt, "kestrune.ui.dialogs.relink_prompt")

namespace kestrune::ui::dialogs {

namespace {

using platform::path_rules::last_component;

// The folder that held `old_path` when it is still there, else the home
// folder. A path on another machine is not looked at: an unreachable server
// would stall the picker before it opens.
QString start_folder(const QString &old_path)
{
    if (!old_path.isEmpty() && !core::is_network_path(old_path)) {
        const QString parent = QFileInfo(old_path).absolutePath();
        if (QFileInfo(parent).isDir())
            return parent;
    }
    return QDir::homePath();
}

} // namespace

bool check_relink_dna_confirmation(QWidget *parent, const QString &candidate_path,
                                   const std::optional<QString> &stored_dna, const QString &item_name)
{
    const std::optional<core::DnaRecord> stored = core::parse_dna(stored_dna);
    if (!stored)
        return true;
    const std::optional<core::DnaRecord> candidate = core::compute_dna(candidate_path);
    if (!candidate)
        return true;
    int score = 0;
    try {
        score = core::score_dna(*stored, *candidate);
    } catch (const std::exception &error) {
        // A damaged stored record says nothing about the pick, as an
        // unreadable one does; the user has chosen the place by hand.
        qCWarning(lcRelinkPrompt).noquote() << "Stored fingerprint cannot be scored:"
                                            << core::escape_line_breaks(QString::fromUtf8(error.what()));
        return true;
    }
    QString name = textnum::strip(item_name);
    if (name.isEmpty())
        name = textnum::strip(last_component(candidate_path));
    const QVariantMap values{{QStringLiteral("name"), name}, {QStringLiteral("score"), score}};

    if (score >= core::RELINK_OFFER_THRESHOLD) {
        const QString text = core::t(QStringLiteral("sync.dna_match_confirm"),
                                     QStringLiteral("Matches your missing '{name}' ({score}%). Relink this shortcut?"),
                                     values);
        return prompts().question(parent, core::t(QStringLiteral("sync.relink_offer_title"), QStringLiteral("Match Found")),
                                  plain_prompt_text(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes)
               == QMessageBox::Yes;
    }
    const QString text =
        core::t(QStringLiteral("sync.dna_mismatch_warn"),
                QStringLiteral("This item looks different from '{name}' ({score}% match). Use it anyway?"), values);
    return prompts().warning(parent, core::t(QStringLiteral("common.warning"), QStringLiteral("Warning")),
                             plain_prompt_text(text), QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
           == QMessageBox::Yes;
}

std::optional<QString> prompt_relink_missing_target(QWidget *parent, const QString &old_path, bool is_folder_hint,
                                                    const std::optional<QString> &expected_dna,
                                                    const QString &item_name)
{
    const QString start = start_folder(old_path);
    const QString picked =
        is_folder_hint
            ? prompts().existing_folder(parent, QStringLiteral("Locate Moved or Renamed Folder"), start)
            : prompts().open_file(parent, QStringLiteral("Locate Moved or Renamed File"), start,
                                  all_files_filter(), /*keep_links=*/true);
    const QString chosen = textnum::strip(picked);
    if (chosen.isEmpty())
        return std::nullopt;
    // A place on another machine is refused before it is fingerprinted or
    // stored: every later launch and watch of it would reach that machine.
    if (core::is_network_path(chosen)) {
        qCWarning(lcRelinkPrompt) << "Relink to a path on another machine refused";
        return std::nullopt;
    }
    const QString name = item_name.isEmpty() ? last_component(old_path) : item_name;
    if (!check_relink_dna_confirmation(parent, chosen, expected_dna, name))
        return std::nullopt;
    return chosen;
}

} // namespace kestrune::ui::dialogs
