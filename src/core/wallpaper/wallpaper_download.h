#pragma once

// One GET against the content server with the program's client headers.
// Shared by the catalog fetch, the thumbnail cache and the tier pictures so
// that they all send the same two headers and nothing else of their own.

#include <QtGlobal>

#include <chrono>

class QString;

namespace kestrune::core {

struct HttpResponse;

HttpResponse content_server_get(const QString &url, std::chrono::milliseconds timeout, qint64 max_body_bytes);

} // namespace kestrune::core
