/*
 * Takes back the user's own declarations of the file type: it deletes the MIME package file and
 * strips the MimeType= lines from the desktop entry, leaving the rest of that entry in place. The
 * two steps are independent, so a failure in one still lets the other run. `changed` decides
 * whether the cache tools are started, and `ok` decides the result.
 */
#include "platform/linux/xdg_file_type.h"

#include "platform/linux/login_files.h"
#include "platform/macos_log.h"
#include "platform/native/process_launcher.h"
#include "platform/linux/xdg_folders.h"

#include <QByteArrayList>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace kestrune::platform::xdg {

using namespace login_files;
using macos::lcMacos;

namespace {

// Asks the desktop to re-read its MIME and application caches; best
// effort, never awaited, and only tools at their fixed places are started.
void refresh_desktop_caches(const QString &mime_folder, const QString &applications)
{
    const auto launcher = native::process_launcher_api();
    QString ignored;
    const QString update_mime = QStringLiteral("/usr/bin/update-mime-database");
    // A tool that is not installed is passed over, and start errors go unreported, so neither
    // affects the caller's result.
    if (QFileInfo(update_mime).isExecutable())
        launcher->start_detached(update_mime, {mime_folder}, &ignored);
    const QString update_desktop = QStringLiteral("/usr/bin/update-desktop-database");
    if (QFileInfo(update_desktop).isExecutable())
        launcher->start_detached(update_desktop, {applications}, &ignored);
}

} // namespace

bool remove_file_association()
{
    const QString data = data_home();
    const QString mime_folder = QDir(data).filePath(QStringLiteral("mime"));
    const QString package = QDir(mime_folder).filePath(QStringLiteral("packages/") + QLatin1String(MIME_PACKAGE_FILE));
    const QString applications = QDir(data).filePath(QStringLiteral("applications"));
    const QString entry = QDir(applications).filePath(QLatin1String(DESKTOP_ENTRY_FILE));
    bool ok = true;
    bool changed = false;
    QString error;

    if (file_present(package)) {
        if (remove_file(package, &error))
            changed = true;
        else
            ok = false;
    }
    // When nothing can be read, the entry is skipped without counting as a failure.
    if (const std::optional<QByteArray> bytes = read_small_file(entry)) {
        QByteArrayList kept;
        bool had_mime = false;
        for (const QByteArray &line : bytes->split('\n')) {
            // Trimming serves the test only; kept lines go back byte for byte. Splitting and
            // joining on the same newline also preserves a final one: "A\nMimeType=x\nB\n" becomes
            // "A\nB\n".
            if (line.trimmed().startsWith("MimeType=")) {
                had_mime = true;
                continue;
            }
            kept.append(line);
        }
        // An entry without such a line is not rewritten, so a repeated call leaves it untouched.
        if (had_mime) {
            if (write_own_file(entry, kept.join('\n'), &error))
                changed = true;
            else
                ok = false;
        }
    }
    // Runs after a partial failure too, since the part that did change must still reach the
    // caches.
    if (changed)
        refresh_desktop_caches(mime_folder, applications);
    if (!ok)
        qCCritical(lcMacos) << "Failed to remove .kestrune file association";
    return ok;
}

} // namespace kestrune::platform::xdg
