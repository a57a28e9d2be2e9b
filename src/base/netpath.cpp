#include "base/netpath.h"

#include "base/mount_table.h"
#include "base/profile.h"
#include "base/textnum.h"

#include <QMetaType>
#include <QString>
#include <QVariant>

namespace kestrune::core {

namespace {

const QChar kBackslash = QLatin1Char('\\');

// The part after "file:" (separators already turned into backslashes).
bool isRemoteFileUrl(const QString &rest)
{
    // "file:////server/share" and "file://///server/share" name a share.
    if (rest.startsWith(QLatin1String("\\\\\\\\")))
        return true;
    // "file:/C:/a.txt", "file:C:\a.txt" and a bare "file:" are local.
    if (!rest.startsWith(QLatin1String("\\\\")))
        return false;

    const qsizetype hostEnd = rest.indexOf(kBackslash, 2);
    const QString host = textnum::lower(textnum::strip(rest.mid(2, hostEnd < 0 ? -1 : hostEnd - 2)));
    if (host.isEmpty())
        return false;
    if (host == QLatin1String("localhost") || host == QLatin1String("127.0.0.1"))
        return false;
    // A drive letter written where the host belongs ("file://C:/Users/a.txt");
    // counted in code points, so "😀:" is as long as any other look-alike.
    if (textnum::code_point_count(host) == 2 && host.endsWith(QLatin1Char(':')))
        return false;
    return true;
}

bool isNetworkForm(const QString &stripped)
{
    // Forward slashes and backslashes are interchangeable from here on.
    QString s = stripped;
    s.replace(QLatin1Char('/'), kBackslash);
    const QString low = textnum::lower(s);

    if (low.startsWith(QLatin1String("file:")))
        return isRemoteFileUrl(s.mid(5));
    // The NT object namespace can reach any device, local drives included;
    // nothing behind it is trusted to be local.
    if (low.startsWith(QLatin1String("\\??\\")))
        return true;
    // UNC paths, and with them the extended-length and device forms.
    return s.startsWith(QLatin1String("\\\\"));
}

bool isNetworkText(const QString &text)
{
    // Surrounding blanks never matter.
    const QString stripped = textnum::strip(text);
    if (isNetworkForm(stripped))
        return true;
    // A Linux machine mounts shares into its own tree: a path below one
    // reads like any other, and only the mount table tells.
    return platform::current_profile() == platform::PlatformProfile::linux && is_below_network_mount(stripped);
}

} // namespace

bool is_network_path(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return false;
    if (value.typeId() != QMetaType::QString)
        return true;
    return isNetworkText(value.toString());
}

bool is_network_path(const QString &text)
{
    return isNetworkText(text);
}

bool is_network_path(const std::optional<QString> &text)
{
    return text.has_value() && isNetworkText(*text);
}

bool is_network_path(const char *utf8)
{
    return utf8 != nullptr && isNetworkText(QString::fromUtf8(utf8));
}

bool _is_unc_or_network_path(const QVariant &value)
{
    return is_network_path(value);
}

bool _is_unc_or_network_path(const QString &path_str)
{
    return is_network_path(path_str);
}

bool _is_unc_or_network_path(const std::optional<QString> &path_str)
{
    return is_network_path(path_str);
}

bool _is_unc_or_network_path(const char *utf8)
{
    return is_network_path(utf8);
}

} // namespace kestrune::core
