#pragma once

// The legal texts the program ships in its `assets/legal` folder: where
// they are found, how they are read (strictly as UTF-8, under a size cap,
// line ends made LF) and the built-in text that stands in for missing
// open-source notices. A text that is not found or cannot be read is
// logged with the folders it was looked for in; the reader is never shown
// them.

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestrune::ui {

// The program's web site (scheme included), the host shown as its caption,
// and the support address; the About window's links and the online copies
// of the legal texts use them.
inline constexpr QLatin1StringView kKestruneSiteUrl("https://kestrune.app");
inline constexpr QLatin1StringView kKestruneSiteHost("kestrune.app");
inline constexpr QLatin1StringView kKestruneSupportEmail("support@kestrune.app");

inline constexpr QLatin1StringView kNoticesFileName("THIRD-PARTY-NOTICES.txt");
inline constexpr QLatin1StringView kEulaFileName("EULA.txt");
inline constexpr QLatin1StringView kTermsFileName("TERMS.txt");
inline constexpr QLatin1StringView kPrivacyFileName("PRIVACY.txt");

// A legal text larger than this is not read: the files ship with the
// program and stay far below it, so a bigger one is not ours.
inline constexpr qint64 kLegalTextMaxBytes = 4 * 1024 * 1024;

// The folders a legal file is looked for in.
struct LegalSearchRoots
{
    std::optional<QString> bundle; // resources of a packaged build
    std::optional<QString> source_root; // the source tree of a development run
    QString executable_dir;        // the running program's folder, links resolved
};

// The roots of this run, or the ones a test put in their place.
LegalSearchRoots legal_search_roots();

// Puts `roots` in place of this run's for its own lifetime (tests). GUI
// thread only; scopes nest.
class ScopedLegalSearchRoots
{
public:
    explicit ScopedLegalSearchRoots(LegalSearchRoots roots);
    ~ScopedLegalSearchRoots();
    ScopedLegalSearchRoots(const ScopedLegalSearchRoots &) = delete;
    ScopedLegalSearchRoots &operator=(const ScopedLegalSearchRoots &) = delete;

private:
    std::optional<LegalSearchRoots> m_previous;
};

// Where `filename` is looked for, in order: the bundle's assets/legal and
// the bundle itself, the source tree's assets/legal, then the program
// folder's assets/legal and the program folder itself.
QStringList _legal_file_candidates(const QString &filename, const LegalSearchRoots &roots);

// The first candidate that exists (any kind of entry), or nothing.
std::optional<QString> _locate_legal_file(const QString &filename);

// `bytes` as text when they are valid UTF-8 of at most kLegalTextMaxBytes,
// with CR LF and lone CR made LF; nothing otherwise.
std::optional<QString> decode_legal_text(QByteArrayView bytes);

// The whole file at `path` through decode_legal_text; nothing when it cannot
// be opened, is not a regular file, or is too large (checked before and
// while reading, so a growing file is not read past the cap).
std::optional<QString> read_legal_text(const QString &path);

// What looking for one legal file and reading it came to.
struct LegalTextRead
{
    QString filename;
    std::optional<QString> path; // where it was found; nothing when nowhere
    std::optional<QString> text; // its text; nothing when it could not be read
};

// Looks for `filename` as _locate_legal_file does and reads what it finds
// as read_legal_text does. A file found nowhere is logged with the folders
// searched, one that could not be read with its path.
LegalTextRead read_legal_document(const QString &filename);

// The folders `filename` is looked for in, in search order, each once.
QStringList _legal_search_folders(const QString &filename, const LegalSearchRoots &roots);

// The open-source notices, or the built-in text when their file is missing
// or unreadable; never nothing.
QString _load_third_party_notices();
// The built-in text: where the notices are meant to be, then where to ask.
QString _fallback_notices_text();
// The title of the open-source notices.
QString _notices_title();

// The text with every absolute path in it ("/usr/share/doc") kept on one
// line: a word joiner (U+2060) after each of the path's slashes and
// hyphens, so a wrapped label breaks before the path, never inside it.
QString keep_paths_whole(const QString &text);

// The licence agreement, terms and privacy texts; nothing when missing or
// unreadable. An empty file gives an empty text.
std::optional<QString> _load_eula_text();
std::optional<QString> _load_terms_text();
std::optional<QString> _load_privacy_text();

} // namespace kestrune::ui
