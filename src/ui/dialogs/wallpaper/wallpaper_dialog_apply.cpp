// Handing the background picker's choice over: at once when the picture is
// at hand in the chosen screen quality (or the choice is a colour), else
// after a fetch on the picker's worker, checked on the GUI thread.

#include "ui/dialogs/wallpaper/wallpaper_selection_dialog.h"

#include "base/entry_guard.h"
#include "core/text/i18n.h"
#include "core/wallpaper/wallpaper_refs.h"
#include "core/wallpaper/wallpaper_resolve.h"
#include "core/wallpaper/wallpaper_tier_pictures.h"
#include "core/wallpaper/wallpaper_tiers.h"
#include "ui/common.h"
#include "ui/dialogs/wallpaper/wallpaper_dialog_workers.h"
#include "ui/prompts.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPushButton>
#include <QRadioButton>

namespace kestrune::ui::dialogs {

namespace {

// An entry without data, or no current entry, counts as "auto".
QString chosen_tier_of(const QComboBox *cmb_tier)
{
    const QString data = cmb_tier->currentData().toString();
    return data.isEmpty() ? QStringLiteral("auto") : data;
}

// A picture at `resolved` serves the effective tier as it is: the user's
// own pictures wherever they lie, the program's only from that tier's folder.
bool locally_ready(const QString &resolved, const QString &eff_tier)
{
    if (resolved.isEmpty() || !QFileInfo::exists(resolved))
        return false;
    // The path is lower-cased before the comparison, so the tier's name must be lower case. With a
    // tier of "4k", "D:\Pics\lake.jpg" and "D:\cache\4K\kestrune_lake.jpg" are ready, but
    // "D:\Pics\kestrune_lake.jpg" is not.
    QString norm_res = resolved;
    norm_res.replace(QLatin1Char('\\'), QLatin1Char('/'));
    norm_res = norm_res.toLower();
    const QString name = norm_res.section(QLatin1Char('/'), -1);
    return norm_res.contains(QLatin1Char('/') + eff_tier + QLatin1Char('/')) || !name.startsWith(QLatin1String("kestrune_"));
}

QString apply_label()
{
    // Button text treats "&" as the mark of a shortcut letter, so it is escaped to be shown as
    // itself.
    return escape_mnemonic(core::t(QStringLiteral("common.save_and_apply"), QStringLiteral("Save & Apply")));
}

} // namespace

// Quotes a text for the log so that line breaks and control characters stay visible on one line.
// Single quotes are used unless the text holds a single quote and no double one: it's becomes
// "it's".
QString python_quoted(const QString &text)
{
    const bool use_double = text.contains(QLatin1Char('\'')) && !text.contains(QLatin1Char('"'));
    const QChar quote = use_double ? QLatin1Char('"') : QLatin1Char('\'');
    QString out(quote);
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (ch == quote || c == u'\\')
            out += QLatin1Char('\\') + ch;
        else if (c == u'\n')
            out += QLatin1String("\\n");
        else if (c == u'\r')
            out += QLatin1String("\\r");
        else if (c == u'\t')
            out += QLatin1String("\\t");
        else if (c < 0x20 || c == 0x7F)
            out += QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'));
        else if (!ch.isPrint() && !ch.isSurrogate())
            out += c <= 0xFF ? QStringLiteral("\\x%1").arg(int(c), 2, 16, QLatin1Char('0'))
                             : QStringLiteral("\\u%1").arg(int(c), 4, 16, QLatin1Char('0'));
        else
            out += ch;
    }
    out += quote;
    return out;
}

bool WallpaperSelectionDialog::_fetched_file_ok(const QString &fetched)
{
    if (fetched.isEmpty())
        return false;
    const QFileInfo info(fetched);
    if (!info.isFile())
        return false;
    QString normalised = fetched;
    normalised.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Whole path parts are compared, in any letter case: a file under "Thumbs" is refused as a
    // mere thumbnail, one under "mythumbs" is not.
    for (const QString &part : normalised.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part.toLower() == QLatin1String("thumbs"))
            return false;
    }
    // The limit itself is excluded: a file of exactly that size is refused.
    return info.size() > core::TIER_PICTURE_MIN_BYTES;
}

void WallpaperSelectionDialog::_on_apply()
{
    // A fetch is still running; a second one would replace the watcher that waits for the first.
    if (_applying)
        return;
    const bool apply_to_all = rad_all && rad_all->isChecked();
    QString final_val = selected_value;
    if (selected_type == QLatin1String("IMAGE") && cmb_tier) {
        const QString chosen_tier = chosen_tier_of(cmb_tier);
        // The effective tier serves only the readiness check; resolving and fetching are given the
        // tier as chosen.
        const QString eff_tier = core::resolve_effective_tier(chosen_tier);
        const QString resolved = core::resolve_wallpaper_file(selected_value, chosen_tier);
        // When a fetch is needed nothing is emitted and the dialog stays open;
        // _on_apply_download_finished completes the job.
        if (!locally_ready(resolved, eff_tier)) {
            start_fetch(selected_value, chosen_tier, apply_to_all);
            return;
        }
        final_val = core::normalize_wallpaper_value(QStringLiteral("IMAGE"), resolved);
        selected_value = final_val;
    }
    Q_EMIT wallpaper_applied(selected_type, final_val, apply_to_all);
    accept();
}

void WallpaperSelectionDialog::start_fetch(const QString &sel_val, const QString &chosen_tier, bool apply_to_all)
{
    _applying = true;
    if (btn_apply) {
        btn_apply->setEnabled(false);
        btn_apply->setText(core::t(QStringLiteral("wallpaper.downloading"), QStringLiteral("Downloading...")));
    }
    // The worker shares nothing with the dialog but the closing flag; its
    // answer comes back through the watcher, which goes with the dialog.
    const std::shared_ptr<std::atomic<bool>> closing = m_closing;
    m_fetch_watcher = std::make_unique<QFutureWatcher<std::optional<QString>>>();
    QFutureWatcher<std::optional<QString>> *watcher = m_fetch_watcher.get();
    // Connected before setFuture, so a fetch that ends at once is not missed.
    connect(watcher, &QFutureWatcherBase::finished, this,
            core::guard_entry(lcWallpaperDlg(), "wallpaper fetch result", [this, watcher, apply_to_all] {
                const QFuture<std::optional<QString>> future = watcher->future();
                // No answer: the dialog was closing when the fetch ended.
                if (future.resultCount() == 0 || !future.result())
                    return;
                Q_EMIT _apply_download_finished(*future.result(), apply_to_all);
            }));
    watcher->setFuture(run_on_wallpaper_workers<std::optional<QString>>([closing, sel_val, chosen_tier]() -> std::optional<QString> {
        QString fetched;
        // A failed fetch is reported as an empty string, which _fetched_file_ok refuses, so the
        // user gets the warning and the button back. std::nullopt is kept apart for a closing
        // dialog, which gets no answer.
        try {
            fetched = core::ensure_wallpaper_for_tier(sel_val, chosen_tier);
        } catch (...) {
            fetched.clear();
        }
        // The flag does not interrupt the fetch; it only drops the answer once the fetch has
        // ended.
        if (closing->load())
            return std::nullopt;
        return fetched;
    }));
}

void WallpaperSelectionDialog::_on_apply_download_finished(const QString &fetched, bool apply_to_all)
{
    // Reset before anything else, so that after a failure _on_apply accepts a new click.
    _applying = false;
    if (is_closing())
        return;
    if (_fetched_file_ok(fetched)) {
        // Only pictures are fetched, so the type is given as IMAGE outright, and the value emitted
        // names the fetched file.
        const QString final_val = core::normalize_wallpaper_value(QStringLiteral("IMAGE"), fetched);
        selected_value = final_val;
        Q_EMIT wallpaper_applied(QStringLiteral("IMAGE"), final_val, apply_to_all);
        accept();
        return;
    }
    // selected_value is not touched on this path, so another click repeats the attempt with the
    // same selection.
    qCWarning(lcWallpaperDlg).noquote() << QStringLiteral("Wallpaper download failed for %1: got %2")
                                               .arg(python_quoted(selected_value), python_quoted(fetched));
    if (btn_apply) {
        btn_apply->setEnabled(true);
        btn_apply->setText(apply_label());
    }
    prompts().warning(this,
                      core::t(QStringLiteral("wallpaper.download_failed_title"), QStringLiteral("Wallpaper Not Downloaded")),
                      core::t(QStringLiteral("wallpaper.download_failed_body"),
                              QStringLiteral("This wallpaper couldn't be downloaded, so your current wallpaper was kept.\n\n"
                                             "Check your internet connection and click Save & Apply to try again.")));
}

} // namespace kestrune::ui::dialogs
