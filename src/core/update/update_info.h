#pragma once

// The update found for the running build, resolved from the signed update
// manifest. It is all that passes between the check, the package download
// and the installation, so it carries everything those steps read.

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace kestrune::core {

struct UpdateInfo
{
    QString current_version{};
    QString latest_version{};
    QString min_supported{};
    QString published_at{};
    QStringList changelog{};
    QString platform_key = QStringLiteral("windows-x64");
    // "files" (a patch copied over the program) or "reinstall" (a whole
    // installer or application bundle).
    QString mode = QStringLiteral("files");
    QString download_url{};
    // Lower-case hex, trimmed.
    QString sha256{};
    qint64 size = 0;
    QString dmg_url{};
    bool update_available = false;
    bool forced_reinstall = false;

    // Set only by the update check, after the manifest's signature held.
    // The download and the installation refuse a record without it, so a
    // record built by hand or resolved from an unchecked manifest never
    // reaches the network or the disk.
    bool from_verified_manifest = false;

    bool operator==(const UpdateInfo &) const = default;
};

} // namespace kestrune::core

Q_DECLARE_METATYPE(kestrune::core::UpdateInfo)
