#pragma once

// A GET of an update address whose redirects are followed here, one hop at
// a time, so that the address rule judges every hop's target before a
// request goes to it: the manifest and the package come from the update
// hosts only, whatever a server answers.

#include <QString>

#include <functional>

namespace kestrune::core {

struct HttpRequest;
struct HttpResponse;

// One GET; empty means the program's HTTPS client.
using UpdateFetch = std::function<HttpResponse(const HttpRequest &)>;
// Returns when a hop's target may be fetched; throws to refuse it, and the
// error passes on to the caller unchanged.
using UpdateHopCheck = std::function<void(const QString &url)>;

// Sends `request` through `fetch` with the client's own following turned
// off, then each redirect's target once `check_hop` let it pass, at most
// `request.max_redirects` hops; an https address never leads to a plain
// one. The request's total time-out bounds all hops together. Returns the
// last answer; one that would need another hop fails with "too many
// redirects".
HttpResponse fetch_checking_hops(HttpRequest request, const UpdateFetch &fetch, const UpdateHopCheck &check_hop);

} // namespace kestrune::core
