#include "ui/desktop/dock/shared/dock_mime.h"

#include "base/netpath.h"
#include "base/textnum.h"
#include "ui/desktop/fence/fence.h"

#include <QDir>
#include <QFileInfo>
#include <QMimeData>
#include <QStringDecoder>
#include <QUrl>

namespace kestrune::ui {

namespace {

// The payload of `format` as stripped text; none when it is not UTF-8.
std::optional<QString> payload_text(const QMimeData *mime, const char *format)
{
    const QString type = QString::fromLatin1(format);
    if (!mime || !mime->hasFormat(type))
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(mime->data(type));
    if (decoder.hasError())
        return std::nullopt;
    return textnum::strip(text);
}

} // namespace

QByteArray dock_ws_payload(qint64 workspace_id)
{
    return QByteArray::number(workspace_id);
}

std::optional<qint64> read_dock_ws_id(const QMimeData *mime)
{
    const std::optional<QString> text = payload_text(mime, DOCK_WS_MIME);
    if (!text)
        return std::nullopt;
    const std::optional<long long> id = textnum::parse_int(*text);
    if (!id)
        return std::nullopt;
    return qint64(*id);
}

std::optional<std::pair<qint64, qint64>> read_fence_tile_payload(const QMimeData *mime)
{
    // One reading rule for every reader of a tile's drag.
    return desktop::parse_fence_tile_mime(mime);
}

QStringList desktop_paths_from_mime(const QMimeData *mime)
{
    if (!mime || !mime->hasUrls())
        return {};
    QStringList paths;
    const QList<QUrl> urls = mime->urls();
    // First every URL's place: a share's path is never looked up.
    for (const QUrl &url : urls) {
        if (!url.isLocalFile())
            return {};
        const QString path = url.toLocalFile();
        if (core::is_network_path(url.toString()) || core::is_network_path(path))
            return {};
        paths.append(path);
    }
    for (const QString &path : std::as_const(paths)) {
        if (!QFileInfo::exists(path))
            return {};
    }
    return paths;
}

QStringList windows_desktop_folders()
{
    QStringList folders{QDir(QDir::homePath()).filePath(QStringLiteral("Desktop"))};
    const QString shared = qEnvironmentVariable("PUBLIC");
    if (!shared.isEmpty())
        folders.append(QDir(shared).filePath(QStringLiteral("Desktop")));
    return folders;
}

} // namespace kestrune::ui
