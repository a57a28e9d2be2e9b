#pragma once

// Web addresses of web-link items: the stored form of an address, the domain
// under which its favicon is kept, and a suggested display title. Pure text
// functions: no network, no disk, no shared state, and no input makes them
// throw. A refusal is always the empty text.

#include <QLatin1String>

#include <array>
#include <optional>
#include <utility>

class QString;

namespace kestrune::core {

// Display titles of well-known services, keyed by their lower-case host
// without "www.". Looked up by exact key only.
extern const std::array<std::pair<QLatin1String, QLatin1String>, 34> WELL_KNOWN_TITLES;

// The title stored under exactly that key, or nothing.
std::optional<QString> well_known_title(const QString &key);

// The trimmed address when it is http(s) (kept as typed), "https://" put in
// front of a bare address, and the empty text for an empty value or any
// other scheme (also a host with a port that starts with a letter: the part
// before the colon reads as a scheme).
QString normalize_url(const QString &url);

// The lower-case host without one leading "www.", or the empty text when
// there is no host or the host guard refuses it. The host keeps its script
// (no punycode form is returned).
QString extract_domain(const QString &url);

// A title from the address's last path segment, else the well-known title,
// else the capitalised first label of the domain. Empty when there is no
// domain.
QString suggest_title_from_url(const QString &url);

} // namespace kestrune::core
