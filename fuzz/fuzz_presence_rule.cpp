// Fuzzes the comparison form of targets and the rule that tells whether a
// system-icon entry stands on a desktop, under each profile's path rules,
// with the targets and names of desktop items as stored or imported data
// may hold them. Nothing may crash or overflow; and an entry whose own
// target is among the desktop's targets is always found present.
//
// Input: the first byte picks the profile; the rest is split at line
// breaks into the entry's id, name and target, then the desktop's targets
// up to an empty line, then its names.

#include "base/profile.h"
#include "base/textnum.h"
#include "ui/dialogs/add/system_icon_presence.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    using namespace kestrune;
    if (size == 0)
        return 0;
    static const platform::PlatformProfile profiles[] = {platform::PlatformProfile::mac,
                                                         platform::PlatformProfile::windows,
                                                         platform::PlatformProfile::linux};
    const platform::ScopedProfile profile{profiles[data[0] % 3]};
    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1)).split(u'\n');

    ui::dialogs::SystemIconEntry entry;
    const char *keys[] = {"id", "name", "target"};
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        entry.insert(QLatin1String(keys[i]), lines[i]);
    QSet<QString> targets;
    QSet<QString> names;
    bool in_names = false;
    for (qsizetype i = 3; i < lines.size(); ++i) {
        if (lines[i].isEmpty()) {
            in_names = true;
            continue;
        }
        // The callers fold what they hand over.
        const QString folded = textnum::lower(textnum::strip(lines[i]));
        (in_names ? names : targets).insert(folded);
        (void)ui::dialogs::_norm_target_path(lines[i]);
    }
    (void)ui::dialogs::_norm_target_path(entry.value(QStringLiteral("target")));
    (void)ui::dialogs::is_system_item_present(entry, targets, names);

    const QString own = textnum::lower(textnum::strip(entry.value(QStringLiteral("target"))));
    if (!own.isEmpty()) {
        targets.insert(own);
        if (!ui::dialogs::is_system_item_present(entry, targets, names))
            std::abort();
    }
    return 0;
}
