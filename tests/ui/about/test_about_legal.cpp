// The legal texts on disk: the order of the folders they are looked for in,
// reading them strictly as UTF-8 under the size cap from a temporary
// assets/legal folder (present, empty, invalid, missing, a folder, too big),
// the built-in notices, and the log line a missing or unreadable text
// leaves.

#include "support/logs/category_log.h"
#include "support/test_env.h"
#include "ui/about/legal_texts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <optional>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::LegalSearchRoots;

namespace {

// A bundle, a source tree and a program folder below one temporary folder,
// put in place of this run's for the test.
class LegalFolders : public ::testing::Test
{
protected:
    QString m_root = test::makeTempDir(QStringLiteral("legal"));
    LegalSearchRoots m_roots{m_root + QStringLiteral("/bundle"), m_root + QStringLiteral("/src"),
                             m_root + QStringLiteral("/exe")};
    ui::ScopedLegalSearchRoots m_scope{m_roots};

    QString bundle_legal(const QString &name) const { return *m_roots.bundle + QStringLiteral("/assets/legal/") + name; }
    static void put(const QString &path, const QByteArray &bytes) { ASSERT_TRUE(test::writeFile(path, bytes)); }
};

} // namespace

// A packaged build has a bundle and no source tree: it looks only in its
// install tree. A development run has the source tree and no bundle.
TEST(LegalCandidates, OrderWithAndWithoutABundleOrASourceTree)
{
    struct Row
    {
        const char *name;
        LegalSearchRoots roots;
        QStringList candidates;
    };
    const Row rows[] = {
        {"installed",
         {QStringLiteral("/usr/share/kestrune"), std::nullopt, QStringLiteral("/usr/bin")},
         {QStringLiteral("/usr/share/kestrune/assets/legal/EULA.txt"), QStringLiteral("/usr/share/kestrune/EULA.txt"),
          QStringLiteral("/usr/bin/assets/legal/EULA.txt"), QStringLiteral("/usr/bin/EULA.txt")}},
        {"development",
         {std::nullopt, QStringLiteral("/src/k"), QStringLiteral("/build/bin")},
         {QStringLiteral("/src/k/assets/legal/EULA.txt"), QStringLiteral("/build/bin/assets/legal/EULA.txt"),
          QStringLiteral("/build/bin/EULA.txt")}},
        {"both",
         {QStringLiteral("/opt/k"), QStringLiteral("/src/k"), QStringLiteral("/opt/k")},
         {QStringLiteral("/opt/k/assets/legal/EULA.txt"), QStringLiteral("/opt/k/EULA.txt"),
          QStringLiteral("/src/k/assets/legal/EULA.txt"), QStringLiteral("/opt/k/assets/legal/EULA.txt"),
          QStringLiteral("/opt/k/EULA.txt")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ui::_legal_file_candidates(QStringLiteral("EULA.txt"), row.roots), row.candidates) << row.name;
}

TEST_F(LegalFolders, AssetsLegalComesBeforeTheBundleRoot)
{
    put(bundle_legal(QStringLiteral("EULA.txt")), "from assets/legal");
    put(*m_roots.bundle + QStringLiteral("/EULA.txt"), "from the bundle root");
    put(*m_roots.source_root + QStringLiteral("/assets/legal/EULA.txt"), "from the sources");
    EXPECT_EQ(ui::_load_eula_text(), QStringLiteral("from assets/legal"));

    QFile::remove(bundle_legal(QStringLiteral("EULA.txt")));
    EXPECT_EQ(ui::_load_eula_text(), QStringLiteral("from the bundle root"));
    QFile::remove(*m_roots.bundle + QStringLiteral("/EULA.txt"));
    EXPECT_EQ(ui::_load_eula_text(), QStringLiteral("from the sources"));
}

TEST_F(LegalFolders, TheProgramFolderIsLookedInLast)
{
    put(m_roots.executable_dir + QStringLiteral("/PRIVACY.txt"), "beside the program");
    EXPECT_EQ(ui::_load_privacy_text(), QStringLiteral("beside the program"));
    put(m_roots.executable_dir + QStringLiteral("/assets/legal/PRIVACY.txt"), "program assets");
    EXPECT_EQ(ui::_load_privacy_text(), QStringLiteral("program assets"));
    EXPECT_EQ(ui::_locate_legal_file(QStringLiteral("PRIVACY.txt")),
              m_roots.executable_dir + QStringLiteral("/assets/legal/PRIVACY.txt"));
    EXPECT_EQ(ui::_locate_legal_file(QStringLiteral("NONE.txt")), std::nullopt);
}

TEST_F(LegalFolders, ReadingStrictlyAsUtf8)
{
    struct Row
    {
        const char *name;
        std::optional<QByteArray> bytes; // nothing: no file at all
        std::optional<QString> text;
    };
    const Row rows[] = {
        {"present", QByteArray("Terms\r\nline two\rline three\n"),
         QStringLiteral("Terms\nline two\nline three\n")},
        {"non-ASCII", QByteArray("Villkor f\xc3\xb6r anv\xc3\xa4ndning \xe2\x86\x97"),
         QStringLiteral("Villkor för användning ↗")},
        {"empty", QByteArray(""), QString()},
        {"invalid UTF-8", QByteArray("Terms \xff\xfe of use"), std::nullopt},
        {"truncated sequence", QByteArray("Terms \xe2\x86"), std::nullopt},
        {"Latin-1", QByteArray("Villkor f\xf6r"), std::nullopt},
        {"missing", std::nullopt, std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(bundle_legal(QStringLiteral("TERMS.txt")));
        if (row.bytes)
            put(bundle_legal(QStringLiteral("TERMS.txt")), *row.bytes);
        EXPECT_EQ(ui::_load_terms_text(), row.text);
    }
}

TEST_F(LegalFolders, AFolderOrAnOversizedFileIsNoText)
{
    ASSERT_TRUE(QDir().mkpath(bundle_legal(QStringLiteral("EULA.txt"))));
    EXPECT_EQ(ui::_load_eula_text(), std::nullopt);

    QByteArray big(int(ui::kLegalTextMaxBytes) + 1, 'a');
    put(bundle_legal(QStringLiteral("PRIVACY.txt")), big);
    EXPECT_EQ(ui::_load_privacy_text(), std::nullopt);
    big.chop(1);
    put(bundle_legal(QStringLiteral("PRIVACY.txt")), big);
    EXPECT_EQ(ui::_load_privacy_text()->size(), ui::kLegalTextMaxBytes);
}

// Missing or unreadable notices give the built-in text, which names no
// folder of this machine; an empty file is an empty page.
TEST_F(LegalFolders, NoticesFallBackToTheBuiltInText)
{
    const QString fallback = QStringLiteral(
        "Kestrune Third-Party Software Notices & Licenses\n"
        "\n"
        "Please refer to THIRD-PARTY-NOTICES.txt and the assets\\legal folder in your\n"
        "Kestrune installation directory for full open-source notices and license texts.\n"
        "\n"
        "Contact: support@kestrune.app | https://kestrune.app");
    const QString notices = bundle_legal(QStringLiteral("THIRD-PARTY-NOTICES.txt"));
    struct Row
    {
        const char *name;
        std::optional<QByteArray> bytes; // nothing: no file at all
        QString text;
    };
    const Row rows[] = {
        {"missing", std::nullopt, fallback},
        {"invalid UTF-8", QByteArray("bad \xc0\xaf"), fallback},
        {"empty", QByteArray(""), QString()},
        {"present", QByteArray("Qt 6\r\nLGPL"), QStringLiteral("Qt 6\nLGPL")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(notices);
        if (row.bytes)
            put(notices, *row.bytes);
        EXPECT_EQ(ui::_load_third_party_notices(), row.text);
    }
    EXPECT_EQ(ui::_fallback_notices_text(), fallback);
    EXPECT_FALSE(fallback.contains(m_root));
}

// The folders a text was looked for in reach the log, never the reader: a
// text found nowhere is logged with them, one that cannot be read with its
// path, one that is read not at all.
TEST_F(LegalFolders, AMissingOrUnreadableTextIsLogged)
{
    const test::CategoryLog log("kestrune.ui.about");
    EXPECT_EQ(ui::_load_terms_text(), std::nullopt);
    const QString folders = ui::_legal_search_folders(QStringLiteral("TERMS.txt"), m_roots).join(QStringLiteral(", "));
    ASSERT_EQ(log.lines(), QStringList{QStringLiteral("warning: TERMS.txt was not found; looked in: ") + folders});
    EXPECT_TRUE(folders.startsWith(*m_roots.bundle + QStringLiteral("/assets/legal, ")));

    put(bundle_legal(QStringLiteral("TERMS.txt")), "Terms \xff");
    EXPECT_EQ(ui::_load_terms_text(), std::nullopt);
    ASSERT_EQ(log.lines().size(), 2);
    EXPECT_EQ(log.lines().at(1), QStringLiteral("warning: ") + bundle_legal(QStringLiteral("TERMS.txt"))
                                     + QStringLiteral(" was found but could not be read as UTF-8 text"));

    put(bundle_legal(QStringLiteral("TERMS.txt")), "Terms");
    EXPECT_EQ(ui::_load_terms_text(), QStringLiteral("Terms"));
    EXPECT_EQ(log.lines().size(), 2);
}

// The folders a missing text's log line names: an installed program names
// only folders of its install tree.
TEST(LegalSearchFolders, EachFolderOnceInSearchOrder)
{
    struct Row
    {
        const char *name;
        LegalSearchRoots roots;
        QStringList folders;
    };
    const Row rows[] = {
        {"installed",
         {QStringLiteral("/usr/share/kestrune"), std::nullopt, QStringLiteral("/usr/bin")},
         {QStringLiteral("/usr/share/kestrune/assets/legal"), QStringLiteral("/usr/share/kestrune"),
          QStringLiteral("/usr/bin/assets/legal"), QStringLiteral("/usr/bin")}},
        {"a bundle and a source tree",
         {QStringLiteral("/opt/k"), QStringLiteral("/src/k"), QStringLiteral("/opt/k")},
         {QStringLiteral("/opt/k/assets/legal"), QStringLiteral("/opt/k"), QStringLiteral("/src/k/assets/legal")}},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ui::_legal_search_folders(QStringLiteral("EULA.txt"), row.roots), row.folders) << row.name;
}

TEST(LegalDecoding, CapAndLineEnds)
{
    EXPECT_EQ(ui::decode_legal_text(QByteArrayView("a\r\r\nb")), QStringLiteral("a\n\nb"));
    EXPECT_EQ(ui::decode_legal_text(QByteArrayView("\xed\xa0\x80")), std::nullopt) << "a lone surrogate";
    const QByteArray over(int(ui::kLegalTextMaxBytes) + 1, 'x');
    EXPECT_EQ(ui::decode_legal_text(over), std::nullopt);
}

} // namespace KESTRUNE_TEST_FILE
