/*
 * Finds, reads and decodes the legal documents that come with the program. A file name is turned
 * into an ordered list of candidate paths under the search roots, the first existing one is read
 * up to a size cap, and its bytes must be valid UTF-8. Any failure on the way gives an empty
 * result, which only the notices replace with a built-in text. A scoped override can swap the
 * roots for all of these lookups.
 */
#include "ui/legal_texts.h"

#include "base/runtime.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace kestrune::ui {

namespace {

// Empty means that the real roots apply. It is shared without a lock by the lookups and the scoped
// override.
std::optional<LegalSearchRoots> &legal_roots_override()
{
    static std::optional<LegalSearchRoots> roots;
    return roots;
}

QString resolved_executable_dir()
{
    // The canonical path resolves symbolic links, so files are sought beside the real program
    // folder. It is empty when the folder does not exist, and then the plain path is kept.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? dir : canonical;
}

std::optional<QString> load_legal_file(QLatin1StringView filename)
{
    const std::optional<QString> path = _locate_legal_file(QString(filename));
    if (!path)
        return std::nullopt;
    return read_legal_text(*path);
}

} // namespace

LegalSearchRoots legal_search_roots()
{
    if (legal_roots_override())
        return *legal_roots_override();
    return {runtime::get_bundle_dir(), runtime::get_source_root(), resolved_executable_dir()};
}

// The exchange keeps the roots that were in force before, so scopes can nest; they must end in
// reverse order for the right roots to return.
ScopedLegalSearchRoots::ScopedLegalSearchRoots(LegalSearchRoots roots)
    : m_previous(std::exchange(legal_roots_override(), std::move(roots)))
{
}

ScopedLegalSearchRoots::~ScopedLegalSearchRoots()
{
    legal_roots_override() = std::move(m_previous);
}

// Order is precedence: bundle, source root, then executable folder. Within the bundle and the
// executable folder, assets/legal comes before the folder itself.
QStringList _legal_file_candidates(const QString &filename, const LegalSearchRoots &roots)
{
    const auto legal_in = [&filename](const QString &root) {
        return QDir(root).filePath(QStringLiteral("assets/legal/") + filename);
    };
    QStringList candidates;
    if (roots.bundle) {
        candidates << legal_in(*roots.bundle) << QDir(*roots.bundle).filePath(filename);
    }
    candidates << legal_in(roots.source_root);
    candidates << legal_in(roots.executable_dir) << QDir(roots.executable_dir).filePath(filename);
    return candidates;
}

std::optional<QString> _locate_legal_file(const QString &filename)
{
    for (const QString &candidate : _legal_file_candidates(filename, legal_search_roots())) {
        // Existence alone decides; if the chosen file then fails to read, later candidates are not
        // tried.
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> decode_legal_text(QByteArrayView bytes)
{
    // The cap counts bytes, not characters, and a text of exactly that size is accepted.
    if (bytes.size() > kLegalTextMaxBytes)
        return std::nullopt;
    // Stateless: a sequence cut off at the end is an error, not a wait for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Pairs must go first: replacing single '\r' beforehand would turn "a\r\nb" into "a\n\nb",
    // with an extra blank line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QString> read_legal_text(const QString &path)
{
    const QFileInfo info(path);
    // Turns away folders and oversized files before anything is opened.
    if (!info.isFile() || info.size() > kLegalTextMaxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the cap tells a file that grew since the check.
    const QByteArray bytes = file.read(kLegalTextMaxBytes + 1);
    // A failed read can return part of the data, which must not pass for the whole document.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode_legal_text(bytes);
}

QString _fallback_notices_text()
{
    return QStringList{
        QStringLiteral("Kestrune Third-Party Software Notices & Licenses"),
        QString(),
        QStringLiteral("Please refer to THIRD-PARTY-NOTICES.txt and the assets\\legal folder in your"),
        QStringLiteral("Kestrune installation directory for full open-source notices and license texts."),
        QString(),
        QStringLiteral("Contact: ") + kKestruneSupportEmail + QStringLiteral(" | ") + kKestruneSiteUrl,
    }
        .join(QLatin1Char('\n'));
}

QString _load_third_party_notices()
{
    // The built-in text also steps in when a file was found but is too large or is not valid
    // UTF-8.
    return load_legal_file(kNoticesFileName).value_or(_fallback_notices_text());
}

std::optional<QString> _load_eula_text()
{
    return load_legal_file(kEulaFileName);
}

std::optional<QString> _load_terms_text()
{
    return load_legal_file(kTermsFileName);
}

std::optional<QString> _load_privacy_text()
{
    return load_legal_file(kPrivacyFileName);
}

} // namespace kestrune::ui
