/*
 * Guards the launch of imported targets with a list of untrusted texts kept as JSON in one
 * database setting. The launch check reads the list, asks the user about a listed target and
 * writes the list back without it after a Yes. The relinking function rewrites entries in the same
 * list when their paths change. Both go through one reader, which tells an unreadable list apart
 * from an empty one.
 */
#include "ui/import_trust.h"

#include "core/storage/database.h"
#include "base/textnum.h"
#include "core/engine/tracked_path_match.h"
#include "base/profile.h"
#include "platform/paths.h"
#include "ui/prompts.h"

#include <QLoggingCategory>
#include <QTextDocument>

#include <nlohmann/json.hpp>

#include <exception>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcImportTrust, "kestrune.ui.import_trust")

using Json = nlohmann::ordered_json;

// The stored list, or nothing when it is no JSON list of texts.
std::optional<QStringList> read_untrusted(core::DatabaseManager &db)
{
    // A setting that was never written counts as an empty list, so it blocks nothing.
    const QString stored = db.get_setting(QString::fromLatin1(IMPORTED_UNTRUSTED_TARGETS_KEY), QStringLiteral("[]"))
                               .value_or(QStringLiteral("[]"));
    // With exceptions off, malformed text yields a discarded value, which is no array and so ends
    // in the same empty result.
    const Json parsed = Json::parse(stored.toStdString(), nullptr, /*allow_exceptions=*/false);
    if (!parsed.is_array())
        return std::nullopt;
    QStringList targets;
    for (const Json &entry : parsed) {
        // One entry that is not text makes the whole list unreadable; skipping it could silently
        // drop a mark.
        if (!entry.is_string())
            return std::nullopt;
        targets << QString::fromStdString(entry.get<std::string>());
    }
    return targets;
}

void store_untrusted(core::DatabaseManager &db, const QStringList &targets)
{
    // Written as the import writes it: ", " between the entries, \\u escapes.
    db.set_setting(QString::fromLatin1(IMPORTED_UNTRUSTED_TARGETS_KEY), core::untrusted_targets_text(targets));
}

// The folder path without trailing separators, then `separator`.
QString folder_of(const QString &path, QChar separator)
{
    // Stripping first avoids doubled separators: "/new//" with '/' gives "/new/", and a bare "/"
    // stays "/".
    qsizetype end = path.size();
    while (end > 0 && (path.at(end - 1) == u'/' || path.at(end - 1) == u'\\'))
        --end;
    return path.left(end) + separator;
}

QString confirmation_text(const QString &target)
{
    // The target came from someone else's file: shown as text, not markup.
    const QString plain = QStringLiteral("This item was imported from a shared .kestrune workspace file and points "
                                         "to:\n\n")
                          + target
                          + QStringLiteral("\n\nOnly run programs or scripts from sources you trust. Launch it now?");
    return Qt::convertFromPlainText(plain, Qt::WhiteSpaceNormal);
}

} // namespace

bool confirm_imported_target_launch(QWidget *parent, const std::shared_ptr<core::DatabaseManager> &db,
                                    const QString &target)
{
    if (!db)
        return classify_import_target_risk(target).isEmpty();
    try {
        const std::optional<QStringList> untrusted = read_untrusted(*db);
        if (!untrusted)
            return false;
        // The lookup is an exact comparison with the stripped text, so surrounding blanks in the
        // target do not hide its mark.
        const QString key = textnum::strip(target);
        if (!untrusted->contains(key))
            return true;
        // No is the default button, so a carelessly pressed Enter does not launch the target.
        const Prompts::Button answer = prompts().warning(parent, QStringLiteral("Confirm Imported Program / Script"),
                                                         confirmation_text(target),
                                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes)
            return false;
        // Read again: the box ran a loop in which the list may have changed.
        QStringList current = read_untrusted(*db).value_or(*untrusted);
        // If the second reading was unreadable, this works on the first one. Every copy of the key
        // goes, or a duplicate would cause the question again.
        current.removeAll(key);
        store_untrusted(*db, current);
        // Reached only after the list was stored; an exception while storing refuses the launch
        // despite the Yes.
        return true;
    } catch (const std::exception &error) {
        qCWarning(lcImportTrust).noquote() << "Import trust check failed:" << error.what();
        return false;
    }
}

int move_untrusted_marks(core::DatabaseManager &db, const QString &old_path, const QString &new_path)
{
    const QString from = textnum::strip(old_path);
    const QString to = textnum::strip(new_path);
    // An empty path names no place, so no mark is touched.
    if (from.isEmpty() || to.isEmpty())
        return 0;
    std::optional<QStringList> targets = read_untrusted(db);
    if (!targets)
        return 0;
    const core::TrackedPathMatch match;
    // This key's length is what gets cut from a mark below the folder, and its last character
    // becomes the separator after the new path. With the key "/old/" and the new path "/new",
    // "/old/a/x.sh" becomes "/new/a/x.sh".
    const QString folder_key = match.folder_prefix_key(from);
    int moved = 0;
    for (QString &target : *targets) {
        if (match.same_path(target, from)) {
            target = to;
            ++moved;
        } else if (match.subtree_key(target).startsWith(folder_key)) {
            // The rest keeps its own spelling below the new folder.
            const QString below = target.mid(folder_key.size());
            target = folder_of(to, folder_key.back()) + below;
            ++moved;
        }
    }
    if (moved > 0) {
        // A moved mark can land on a path that was already marked; the two become one, yet the
        // move still counts in the result.
        targets->removeDuplicates();
        store_untrusted(db, *targets);
    }
    return moved;
}

} // namespace kestrune::ui
