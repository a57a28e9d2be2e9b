#include "core/update/update_fetch.h"

#include "core/net/http_client.h"

#include <QUrl>

#include <chrono>

namespace kestrune::core {

namespace {

using Clock = std::chrono::steady_clock;

HttpResponse failed(const HttpResponse &last, const QString &error)
{
    HttpResponse response;
    response.status = last.status;
    response.final_url = last.final_url;
    response.error = error;
    return response;
}

} // namespace

HttpResponse fetch_checking_hops(HttpRequest request, const UpdateFetch &fetch, const UpdateHopCheck &check_hop)
{
    const UpdateFetch &send = fetch ? fetch : UpdateFetch(http_get);
    request.follow_redirects = false;
    // The time-out is the whole exchange's, so each hop gets what is left.
    const auto deadline = Clock::now() + request.total_timeout;
    for (int hops = 0;; ++hops) {
        const HttpResponse response = send(request);
        if (response.redirect_location.isEmpty())
            return response;
        if (hops >= request.max_redirects)
            return failed(response, QStringLiteral("too many redirects"));
        check_hop(response.redirect_location);
        if (!redirect_allowed(QUrl(request.url), QUrl(response.redirect_location)))
            return failed(response, QStringLiteral("redirect to %1 refused").arg(loggable_url(response.redirect_location)));
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return failed(response, QStringLiteral("timed out"));
        request.url = response.redirect_location;
        request.total_timeout = left;
    }
}

} // namespace kestrune::core
