/*
 * Finds the shipped legal files, reads them as checked UTF-8 and supplies the built-in notices
 * text. A read starts from the search roots, expands them into an ordered list of candidate paths,
 * takes the first that exists and passes its bytes through the size check, the decoder and the
 * line-end clean-up. Failures travel back as empty optionals, and read_legal_document is where
 * they are logged. The roots come from a process-wide override when one is set, which
 * ScopedLegalSearchRoots swaps in and out, and otherwise from the running program.
 */
#include "ui/about/legal_texts.h"

#include "base/plain_text.h"
#include "base/runtime.h"
#include "core/text/i18n.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringDecoder>

namespace kestrune::ui {

namespace {

Q_LOGGING_CATEGORY(lcLegalTexts, "kestrune.ui.about")

std::optional<LegalSearchRoots> &legal_roots_override()
{
    static std::optional<LegalSearchRoots> roots;
    return roots;
}

QString resolved_executable_dir()
{
    // canonicalFilePath gives an empty string when the path does not exist; the unresolved folder
    // is then used, so the search still has a program folder.
    const QString dir = QCoreApplication::applicationDirPath();
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    return canonical.isEmpty() ? dir : canonical;
}

std::optional<QString> load_legal_file(QLatin1StringView filename)
{
    return read_legal_document(QString(filename)).text;
}

QString folder_of(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // The test covers two cases: no slash at all (-1) and a file directly under the root (0), both
    // giving "/". Otherwise "/opt/app/EULA.txt" gives "/opt/app".
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

} // namespace

LegalSearchRoots legal_search_roots()
{
    if (legal_roots_override())
        return *legal_roots_override();
    return {runtime::get_bundle_dir(), runtime::get_source_root(), resolved_executable_dir()};
}

// The exchange keeps whatever override was active, which may be none, so the destructor can put
// back exactly that. Nested scopes must therefore end in reverse order of their creation.
ScopedLegalSearchRoots::ScopedLegalSearchRoots(LegalSearchRoots roots)
    : m_previous(std::exchange(legal_roots_override(), std::move(roots)))
{
}

ScopedLegalSearchRoots::~ScopedLegalSearchRoots()
{
    legal_roots_override() = std::move(m_previous);
}

QStringList _legal_file_candidates(const QString &filename, const LegalSearchRoots &roots)
{
    const auto legal_in = [&filename](const QString &root) {
        return QDir(root).filePath(QStringLiteral("assets/legal/") + filename);
    };
    QStringList candidates;
    if (roots.bundle) {
        candidates << legal_in(*roots.bundle) << QDir(*roots.bundle).filePath(filename);
    }
    if (roots.source_root)
        candidates << legal_in(*roots.source_root);
    // The program folder is not optional, so the list has at least two entries, and five when all
    // the roots are set.
    candidates << legal_in(roots.executable_dir) << QDir(roots.executable_dir).filePath(filename);
    return candidates;
}

std::optional<QString> _locate_legal_file(const QString &filename)
{
    for (const QString &candidate : _legal_file_candidates(filename, legal_search_roots())) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return std::nullopt;
}

std::optional<QString> decode_legal_text(QByteArrayView bytes)
{
    // The size is checked before decoding, so oversized input costs no conversion. This is also
    // what turns away the extra byte that read_legal_text may deliver.
    if (bytes.size() > kLegalTextMaxBytes)
        return std::nullopt;
    // Stateless: a sequence cut off at the end is an error, not a wait for
    // more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // The decoder call returns a lazy result, and the conversion runs when it is assigned to a
    // QString. With `auto` here, hasError() below would be asked before anything had been decoded.
    QString text = decoder(bytes);
    if (decoder.hasError())
        return std::nullopt;
    // Pairs go first: "a\r\nb\rc" becomes "a\nb\nc". Replacing lone CRs first would turn each CR
    // LF into two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

std::optional<QString> read_legal_text(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > kLegalTextMaxBytes)
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // One byte past the cap tells a file that grew since the check.
    const QByteArray bytes = file.read(kLegalTextMaxBytes + 1);
    // read() returns what it got, or an empty array, on failure, so only the error state tells a
    // broken read from a short or empty file.
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decode_legal_text(bytes);
}

LegalTextRead read_legal_document(const QString &filename)
{
    LegalTextRead read{filename, _locate_legal_file(filename), std::nullopt};
    if (!read.path) {
        qCWarning(lcLegalTexts).noquote()
            << QStringLiteral("%1 was not found; looked in: %2")
                   .arg(core::escape_line_breaks(filename),
                        core::escape_line_breaks(_legal_search_folders(filename, legal_search_roots()).join(u", ")));
        return read;
    }
    read.text = read_legal_text(*read.path);
    if (!read.text) {
        qCWarning(lcLegalTexts).noquote() << QStringLiteral("%1 was found but could not be read as UTF-8 text")
                                                 .arg(core::escape_line_breaks(*read.path));
    }
    return read;
}

QStringList _legal_search_folders(const QString &filename, const LegalSearchRoots &roots)
{
    QStringList folders;
    // Candidates can share a folder when two roots are the same, for example a bundle that is the
    // program folder; keeping the first occurrence preserves the search order.
    for (const QString &candidate : _legal_file_candidates(filename, roots)) {
        const QString folder = folder_of(candidate);
        if (!folders.contains(folder))
            folders << folder;
    }
    return folders;
}

QString _notices_title()
{
    return core::t(QStringLiteral("about.licenses_title"), QStringLiteral("Open-Source Licenses & Notices"));
}

QString _fallback_notices_text()
{
    return QStringList{QStringLiteral("Kestrune Third-Party Software Notices & Licenses"),
                       QString(),
                       QStringLiteral("Please refer to THIRD-PARTY-NOTICES.txt and the assets\\legal folder in your"),
                       QStringLiteral("Kestrune installation directory for full open-source notices and license texts."),
                       QString(),
                       QStringLiteral("Contact: ") + kKestruneSupportEmail + QStringLiteral(" | ") + kKestruneSiteUrl}
        .join(QLatin1Char('\n'));
}

QString _load_third_party_notices()
{
    const LegalTextRead read = read_legal_document(QString(kNoticesFileName));
    // Tests for presence, not content: a notices file that is there but empty gives an empty text,
    // not the built-in one.
    return read.text ? *read.text : _fallback_notices_text();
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

// Walks the text once, with in_path telling whether the current word began as a path. In "and/or
// /usr/lib" the first slash follows a letter and is left alone; the second follows a space, so it
// and the slash before "lib" each get a joiner.
QString keep_paths_whole(const QString &text)
{
    constexpr QChar kWordJoiner(0x2060);
    QString kept;
    kept.reserve(text.size() + 16);
    bool in_path = false;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        // A path starts with a slash at the start of a word (a left-to-right
        // mark may stand before it in a right-to-left text).
        if (c == u'/' && (at == 0 || text.at(at - 1).isSpace() || text.at(at - 1) == QChar(0x200E)))
            in_path = true;
        else if (c.isSpace())
            in_path = false;
        kept += c;
        // No joiner is added after a path's last character, so the text can still wrap at the
        // space that follows it.
        const bool inside = at + 1 < text.size() && !text.at(at + 1).isSpace();
        if (in_path && inside && (c == u'/' || c == u'-'))
            kept += kWordJoiner;
    }
    return kept;
}

} // namespace kestrune::ui
