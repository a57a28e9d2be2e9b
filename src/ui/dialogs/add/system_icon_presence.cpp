// The presence rule of system-icon catalogue entries.

#include "ui/dialogs/add/system_icon_presence.h"

#include "base/textnum.h"
#include "base/profile.h"
#include "platform/windows.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringList>

#include <array>
#include <optional>

namespace kestrune::ui::dialogs {

namespace {

using namespace Qt::StringLiterals;

constexpr std::array<QLatin1StringView, 9> kLiteralTargetPrefixes{
    "explorer.exe"_L1, "shell:"_L1, "ms-settings:"_L1, "virtual://"_L1, "workspace://"_L1,
    "http://"_L1,      "https://"_L1, "mac:"_L1,        "::{"_L1};

// Matched by their target alone: a different folder or a virtual folder
// that merely bears the same name must not count.
constexpr std::array<QLatin1StringView, 11> kPathOnlySystemIds{
    "documents"_L1,     "pictures"_L1,     "music"_L1,     "videos"_L1,     "downloads"_L1,    "user_files"_L1,
    "mac_documents"_L1, "mac_pictures"_L1, "mac_music"_L1, "mac_videos"_L1, "mac_downloads"_L1};

struct Signature
{
    QLatin1StringView id;
    QLatin1StringView signature;
};
// Looked for inside each lower-cased existing target, so "explorer.exe shell:personal" counts as
// "documents" whatever target the catalogue entry has. The "mac_" ids and "user_files" have no row
// and match by target alone.
constexpr std::array<Signature, 5> kPersonalShellSignatures{{{"documents"_L1, "shell:personal"_L1},
                                                              {"pictures"_L1, "shell:my pictures"_L1},
                                                              {"music"_L1, "shell:my music"_L1},
                                                              {"videos"_L1, "shell:my video"_L1},
                                                              {"downloads"_L1, "shell:downloads"_L1}}};

// Ids whose folder is the capitalised id under the home directory. They are consulted only inside
// the path-only branch, so an id added here must also be in kPathOnlySystemIds.
constexpr std::array<QLatin1StringView, 5> kHomeFolderIds{"documents"_L1, "pictures"_L1, "music"_L1, "videos"_L1,
                                                          "downloads"_L1};

constexpr std::array<QLatin1StringView, 9> kShellFolderSignatures{
    "shell:mycomputerfolder"_L1, "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"_L1, "shell:networkplacesfolder"_L1,
    "shell:recyclebinfolder"_L1, "::{645ff040-5081-101b-9f08-00aa002f954e}"_L1, "shell:personal"_L1,
    "shell:my pictures"_L1,      "shell:my music"_L1,                            "shell:my video"_L1};

constexpr QLatin1StringView kThisPcClsid = "::{20d04fe0-3aea-1069-a2d8-08002b30309d}"_L1;
constexpr QLatin1StringView kRecycleBinClsid = "::{645ff040-5081-101b-9f08-00aa002f954e}"_L1;

constexpr std::array<QLatin1StringView, 5> kToolSystemIds{"cmd"_L1, "task_mgr"_L1, "powershell"_L1, "calc"_L1,
                                                          "control_panel"_L1};

template <std::size_t N> bool listed(const std::array<QLatin1StringView, N> &table, const QString &value)
{
    for (const QLatin1StringView entry : table) {
        if (value == entry)
            return true;
    }
    return false;
}

QString text_form(const QString &value)
{
    return kestrune::textnum::lower(kestrune::textnum::strip(value));
}

// POSIX lexical normal form: repeated separators and "." dropped, "x/.."
// folded, exactly two leading slashes kept (POSIX gives them a meaning).
QString posix_normpath(const QString &path)
{
    if (path.isEmpty())
        return QStringLiteral(".");
    int initial = path.startsWith(u'/') ? 1 : 0;
    // "//a" keeps two slashes, while "/a" and "///a" both come out as "/a".
    if (path.startsWith("//"_L1) && !path.startsWith("///"_L1))
        initial = 2;
    QStringList kept;
    for (const QString &comp : path.split(u'/')) {
        if (comp.isEmpty() || comp == "."_L1)
            continue;
        // A ".." stays only where nothing can be folded: at the start of a relative path or after
        // another kept "..". So "a/../../b" becomes "../b", while "/../a" becomes "/a" because the
        // root has no parent.
        if (comp != ".."_L1 || (!initial && kept.isEmpty()) || (!kept.isEmpty() && kept.last() == ".."_L1))
            kept.append(comp);
        else if (!kept.isEmpty())
            kept.removeLast();
    }
    const QString joined = QString(initial, u'/') + kept.join(u'/');
    return joined.isEmpty() ? QStringLiteral(".") : joined;
}

// Windows lexical normal form: either separator, written as "\"; a drive
// or a \\server\share prefix kept in front; ".." never above the root.
QString windows_normpath(QString path)
{
    path.replace(u'/', u'\\');
    QString prefix;
    if (path.startsWith("\\\\"_L1) && !path.startsWith("\\\\\\"_L1)) {
        // \\server\share: both names belong to the prefix.
        const qsizetype server_end = path.indexOf(u'\\', 2);
        // Without a separator after the share name the whole text is the prefix and no components
        // are left to fold. Otherwise the rest starts with its separator and counts as rooted, so
        // ".." cannot climb into the server or share name.
        const qsizetype share_end = server_end < 0 ? -1 : path.indexOf(u'\\', server_end + 1);
        prefix = share_end < 0 ? path : path.left(share_end);
        path = share_end < 0 ? QString() : path.mid(share_end);
    } else if (path.size() >= 2 && path.at(1) == u':') {
        // The drive is set aside before the root test, which keeps "C:\a" (rooted) apart from
        // "C:a" (relative to the drive's current folder).
        prefix = path.left(2);
        path = path.mid(2);
    }
    const bool rooted = path.startsWith(u'\\');
    QStringList kept;
    for (const QString &comp : path.split(u'\\')) {
        if (comp.isEmpty() || comp == "."_L1)
            continue;
        // The order of the cases matters: a name is kept, ".." removes the name before it, and a
        // ".." with nothing to remove survives only in an unrooted path. "C:\a\..\..\b" therefore
        // gives "C:\b", but "..\..\b" stays as it is.
        if (comp != ".."_L1)
            kept.append(comp);
        else if (!kept.isEmpty() && kept.last() != ".."_L1)
            kept.removeLast();
        else if (!rooted)
            kept.append(comp);
    }
    const QString head = prefix + (rooted ? QStringLiteral("\\") : QString());
    if (head.isEmpty() && kept.isEmpty())
        return QStringLiteral(".");
    return head + kept.join(u'\\');
}

QString strip_trailing_separators(QString text)
{
    // A root is not spared: "/" becomes the empty text and "C:\" becomes "C:". Callers must
    // therefore expect an empty result from a target that was not blank.
    while (text.endsWith(u'/') || text.endsWith(u'\\'))
        text.chop(1);
    return text;
}

// The program a target starts: the last path component of its first word.
std::optional<QString> program_name(const QString &target)
{
    const QStringList words = target.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return std::nullopt;
    QString word = words.first();
    if (platform::is_windows_profile())
        word.replace(u'\\', u'/');
    // Arguments are already cut off, so under the windows profile "C:\Windows\System32\cmd.exe /k"
    // gives "cmd.exe". A word without a separator is returned whole.
    return kestrune::textnum::lower(word.section(u'/', -1));
}

// A case-sensitive substring test, which relies on the targets being lower-cased and on the part
// being written in lower case.
bool any_target_contains(const QSet<QString> &targets, QLatin1StringView part)
{
    for (const QString &target : targets) {
        if (target.contains(part))
            return true;
    }
    return false;
}

QString home_folder_of(const QString &id)
{
    const QString capitalised = id.left(1).toUpper() + id.mid(1).toLower();
    return QDir::homePath() + u'/' + capitalised;
}

} // namespace

// The keys are plain texts that the presence rule and the picker look up again. A key spelt
// differently here would read as empty there, with no error.
SystemIconEntry system_icon_entry(const platform::SystemIconDescriptor &descriptor)
{
    return {{QStringLiteral("id"), descriptor.id},
            {QStringLiteral("name"), descriptor.name},
            {QStringLiteral("target"), descriptor.target},
            {QStringLiteral("icon_type"), descriptor.icon_type},
            {QStringLiteral("category"), descriptor.category}};
}

QString _norm_target_path(const QString &raw)
{
    const QString s = kestrune::textnum::strip(raw);
    const QString low = kestrune::textnum::lower(s);
    // Leaves early because the path rules would turn a blank target into ".", a real path that
    // could match.
    if (low.isEmpty())
        return low;
    for (const QLatin1StringView prefix : kLiteralTargetPrefixes) {
        if (low.startsWith(prefix))
            return low;
    }
    // Case is dropped only under the windows profile; POSIX paths keep the case they came in. The
    // original-case text goes in here, while the lower-cased copy serves only the prefix test.
    const QString normal =
        platform::is_windows_profile() ? kestrune::textnum::lower(windows_normpath(s)) : posix_normpath(s);
    return strip_trailing_separators(normal);
}

// Runs from the strictest test to the loosest: equal targets, then shell signatures or the home
// path for personal folders, which end there, then names, shared shell signatures, class ids and
// finally program names. The path-only branch must stay ahead of the name test, or any item called
// "Music" would count as the music folder.
bool is_system_item_present(const SystemIconEntry &sys_item, const QSet<QString> &existing_targets,
                            const QSet<QString> &existing_names)
{
    const QString target = text_form(sys_item.value(QStringLiteral("target")));
    const QString name = text_form(sys_item.value(QStringLiteral("name")));
    const QString id = sys_item.value(QStringLiteral("id"));
    if (target.isEmpty() && name.isEmpty())
        return false;

    const QString norm_target = _norm_target_path(target);
    QSet<QString> norm_existing;
    for (const QString &existing : existing_targets) {
        if (!existing.isEmpty())
            norm_existing.insert(_norm_target_path(existing));
    }
    // The empty check stops two targets that both shrink to nothing, such as "/" and "///", from
    // matching through the normalised set.
    if (existing_targets.contains(target) || (!norm_target.isEmpty() && norm_existing.contains(norm_target)))
        return true;

    if (listed(kPathOnlySystemIds, id)) {
        for (const Signature &sig : kPersonalShellSignatures) {
            if (id != sig.id)
                continue;
            for (const QString &existing : existing_targets) {
                if (!existing.isEmpty() && kestrune::textnum::lower(existing).contains(sig.signature))
                    return true;
            }
        }
        if (listed(kHomeFolderIds, id))
            return norm_existing.contains(_norm_target_path(home_folder_of(id)));
        return false;
    }

    if (existing_names.contains(name))
        return true;
    // Both sides must hold the same signature, so "explorer.exe shell:recyclebinfolder" matches an
    // item whose target is just "shell:recyclebinfolder".
    for (const QLatin1StringView signature : kShellFolderSignatures) {
        if (target.contains(signature) && any_target_contains(existing_targets, signature))
            return true;
    }
    // The same place can be written in two ways: here the catalogue entry uses the shell name and
    // the existing item the class id, which the loop above cannot pair.
    if (target.contains("mycomputerfolder"_L1) && any_target_contains(existing_targets, kThisPcClsid))
        return true;
    if (target.contains("recyclebinfolder"_L1) && any_target_contains(existing_targets, kRecycleBinClsid))
        return true;

    // Tools may be started by bare name, full path or with arguments, so only the program name is
    // compared.
    if (listed(kToolSystemIds, id)) {
        const std::optional<QString> wanted = program_name(target);
        if (!wanted)
            return false;
        for (const QString &existing : existing_targets) {
            if (existing.isEmpty())
                continue;
            const std::optional<QString> program = program_name(existing);
            if (!program)
                return false;
            if (*program == *wanted)
                return true;
        }
    }
    return false;
}

} // namespace kestrune::ui::dialogs
