/*
 * Builds one request from the fixed client headers and hands it to http_get; the single timeout is
 * set as both the connect limit and the total limit.
 */
#include "core/wallpaper/wallpaper_download.h"

#include "core/net/http_client.h"
#include "core/net/wallpaper_guards.h"

namespace kestrune::core {

HttpResponse content_server_get(const QString &url, std::chrono::milliseconds timeout, qint64 max_body_bytes)
{
    HttpRequest request;
    request.url = url;
    for (const ClientHeader &header : KESTRUNE_CLIENT_HEADERS)
        request.headers.append({QByteArray(header.name), QByteArray(header.value)});
    request.connect_timeout = timeout;
    request.total_timeout = timeout;
    request.max_body_bytes = max_body_bytes;
    return http_get(request);
}

} // namespace kestrune::core
