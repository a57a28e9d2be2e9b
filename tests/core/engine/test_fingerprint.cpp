/*
 * Exercises the whole life of a file or folder record: made from disk by compute_dna, written as
 * JSON text, read back, and scored against another record. The compute tests build real files,
 * links and folders under a temporary folder and compare names, sizes, times and hashes. The
 * scoring tests mostly feed hand-written JSON, so that one factor can vary while the others stay
 * fixed. The platform profile is state shared by hashing, scoring and offer_keys, so tests that
 * depend on name case set it through a ScopedProfile before the calls.
 */
#include "core/engine/fingerprint.h"

#include "base/fsname.h"
#include "base/profile.h"
#include "support/test_env.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QVariant>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::compute_dna;
using kestrune::core::DnaRecord;
using kestrune::core::DnaValueError;
using kestrune::core::parse_dna;
using kestrune::core::score_dna;
using kestrune::core::serialize_dna;
using kestrune::platform::PlatformProfile;
using kestrune::platform::ScopedProfile;
namespace test = kestrune::test;

namespace {

// An empty folder must yield this digest: with no names to join, the hash runs over zero bytes.
constexpr auto kEmptySha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";

// Returns the path so that a test can create and name a file in one step. The failure check is an
// EXPECT because gtest's ASSERT macros only work in functions returning void. Several tests pass a
// path whose parent folder they have not made, so they rely on writeFile creating it.
QString makeFile(const QString &path, int size)
{
    EXPECT_TRUE(test::writeFile(path, QByteArray(size, 'x'))) << path.toStdString();
    return path;
}

// Sets access and modification time alike, to the nanosecond, which the rounding test needs. With
// AT_SYMLINK_NOFOLLOW a link given here would have its own time changed, not that of its target.
void setMtime(const QString &path, time_t seconds, long nanoseconds)
{
    const timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// The target is stored as given and need not exist, which is how the broken link is made. Its byte
// length also becomes the link's own size.
void makeLink(const QString &target, const QString &link)
{
    ASSERT_EQ(symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
}

// The key must be present and hold text; at() throws for an absent key, so a record lacking it
// fails the test rather than comparing as empty.
std::string text(const DnaRecord &record, const char *key)
{
    return record.at(key).get<std::string>();
}

std::vector<std::string> children(const DnaRecord &record)
{
    return record.at("children").get<std::vector<std::string>>();
}

DnaRecord json(const char *textValue)
{
    return DnaRecord::parse(textValue);
}

} // namespace

// ---- compute_dna ---------------------------------------------------------

TEST(FingerprintCompute, GivesNothingForWhatMustNotOrCannotBeRead)
{
    // The broken link, the pipe and the path with a NUL need real surroundings: each row should
    // fail for its own reason, not because the folder is missing.
    const QString dir = test::makeTempDir(QStringLiteral("nothing"));
    makeLink(dir + QStringLiteral("/nowhere"), dir + QStringLiteral("/broken"));
    // A pipe exists and can be looked up, but opening one for reading blocks until a writer comes,
    // so it must be turned down by its type.
    ASSERT_EQ(mkfifo(QFile::encodeName(dir + QStringLiteral("/pipe")).constData(), 0600), 0);

    // Absent and empty paths are separate rows because the argument is optional. The blank row
    // includes a no-break space, so trimming must go beyond ASCII. In the last row a C call would
    // stop at the NUL and see the existing folder, so a cut-off path would wrongly yield a record.
    const struct { const char *name; std::optional<QString> path; } rows[] = {
        {"absent", std::nullopt},
        {"empty", QString()},
        {"blank", QStringLiteral(" \t\u00a0\n")},
        {"unc", QStringLiteral("\\\\server\\share\\report.pdf")},
        {"double slash", QStringLiteral("//server/share")},
        {"file url to another host", QStringLiteral("file://fileserver/share/report.pdf")},
        {"does not exist", dir + QStringLiteral("/missing.txt")},
        {"broken symbolic link", dir + QStringLiteral("/broken")},
        {"device", QStringLiteral("/dev/null")},
        {"pipe", dir + QStringLiteral("/pipe")},
        {"embedded nul", dir + QChar(u'\0') + QStringLiteral("x")},
    };
    for (const auto &row : rows)
        EXPECT_FALSE(compute_dna(row.path).has_value()) << row.name;
}

TEST(FingerprintCompute, FileRecordHoldsNameSizeAndRoundedTime)
{
    const QString dir = test::makeTempDir(QStringLiteral("file"));
    const QString path = makeFile(dir + QStringLiteral("/kestrune.db"), 800);
    // A quarter of a second is exact in binary, so the text must end in .25 without any rounding
    // noise.
    setMtime(path, 1700000000, 250000000);

    const auto dna = compute_dna(path);
    ASSERT_TRUE(dna.has_value());
    // Comparing the full text pins the order of the keys as well as their values.
    EXPECT_EQ(serialize_dna(dna), QStringLiteral(R"({"kind":"file","name":"kestrune.db","size":800,"mtime":1700000000.25})"));
}

TEST(FingerprintCompute, TimeIsRoundedToTwoDecimalsHalfToEven)
{
    const QString dir = test::makeTempDir(QStringLiteral("mtime"));
    const QString path = makeFile(dir + QStringLiteral("/a.txt"), 1);
    // The two ties show the rule: 0.125 lies midway and goes down to .12, while 0.375 goes up to
    // .38; rounding halves upwards would give .13 for the first. The last row carries into the
    // next second, and a whole number of seconds still keeps its .0.
    const struct { long nanoseconds; const char *mtime; } rows[] = {
        {0, "1700000000.0"},
        {125000000, "1700000000.12"}, // exact tie goes to the even neighbour
        {375000000, "1700000000.38"},
        {126000000, "1700000000.13"},
        {999000000, "1700000001.0"},
    };
    for (const auto &row : rows) {
        // The same file is stamped again on each pass, so only the time differs between rows.
        setMtime(path, 1700000000, row.nanoseconds);
        const auto serialized = serialize_dna(compute_dna(path));
        ASSERT_TRUE(serialized.has_value());
        // The closing brace is part of the match, so mtime must be the last key and have no
        // further digits.
        EXPECT_TRUE(serialized->endsWith(QStringLiteral("\"mtime\":%1}").arg(QLatin1String(row.mtime))))
            << row.nanoseconds << " -> " << serialized->toStdString();
    }
}

TEST(FingerprintCompute, BlanksAroundThePathAreIgnored)
{
    const QString dir = test::makeTempDir(QStringLiteral("blanks"));
    const QString path = makeFile(dir + QStringLiteral("/notes.txt"), 5);
    const auto plain = compute_dna(path);
    ASSERT_TRUE(plain.has_value());
    // Compares whole records, so the blanks may not leak into the name nor change the size or
    // time.
    EXPECT_EQ(compute_dna(QStringLiteral("  ") + path + QStringLiteral("\t\n")), plain);
    EXPECT_EQ(text(*plain, "name"), "notes.txt");
}

// A trailing slash, a doubled one or a final dot must not leave the name empty or make it a dot;
// an empty name never matches when records are scored.
TEST(FingerprintCompute, NameIsTheFinalComponent)
{
    const QString dir = test::makeTempDir(QStringLiteral("names"));
    QDir().mkpath(dir + QStringLiteral("/Drafts"));
    EXPECT_EQ(text(*compute_dna(dir + QStringLiteral("/Drafts/")), "name"), "Drafts");
    EXPECT_EQ(text(*compute_dna(dir + QStringLiteral("/Drafts//")), "name"), "Drafts");
    EXPECT_EQ(text(*compute_dna(dir + QStringLiteral("/Drafts/.")), "name"), "Drafts");
}

// The link's own size would be the length of its target path and its own time the moment of
// creation. Expecting 42 and 1600000000.0 therefore proves that both come from the target, while
// the name stays that of the link.
TEST(FingerprintCompute, SymbolicLinkToFileKeepsItsOwnNameAndTheTargetsData)
{
    const QString dir = test::makeTempDir(QStringLiteral("linkfile"));
    const QString target = makeFile(dir + QStringLiteral("/real.bin"), 42);
    setMtime(target, 1600000000, 0);
    makeLink(target, dir + QStringLiteral("/alias.bin"));

    const auto dna = compute_dna(dir + QStringLiteral("/alias.bin"));
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(serialize_dna(dna), QStringLiteral(R"({"kind":"file","name":"alias.bin","size":42,"mtime":1600000000.0})"));
}

TEST(FingerprintCompute, SymbolicLinkToFolderListsTheTargetFolder)
{
    const QString dir = test::makeTempDir(QStringLiteral("linkdir"));
    makeFile(dir + QStringLiteral("/real/one.txt"), 3);
    // The link itself is the path being recorded here, so it is followed. A link met while listing
    // a folder is treated differently, as the next test shows.
    makeLink(dir + QStringLiteral("/real"), dir + QStringLiteral("/shortcut"));

    const auto dna = compute_dna(dir + QStringLiteral("/shortcut"));
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(text(*dna, "kind"), "folder");
    EXPECT_EQ(text(*dna, "name"), "shortcut");
    EXPECT_EQ(children(*dna), std::vector<std::string>{"one.txt|3"});
}

// Links among the entries are not followed: one that points to a folder gets a size like a file,
// not the trailing slash that marks a real subfolder.
TEST(FingerprintCompute, LinkInsideAFolderIsATokenWithItsOwnSize)
{
    const QString dir = test::makeTempDir(QStringLiteral("inner"));
    QDir().mkpath(dir + QStringLiteral("/box/Sub"));
    QDir().mkpath(dir + QStringLiteral("/elsewhere"));
    const QString linkTarget = dir + QStringLiteral("/elsewhere");
    makeLink(linkTarget, dir + QStringLiteral("/box/ToElsewhere"));

    const auto dna = compute_dna(dir + QStringLiteral("/box"));
    ASSERT_TRUE(dna.has_value());
    // A link's size is the byte length of the path it holds, so the length is taken after
    // encodeName; counting QString units would differ for a path with non-ASCII characters.
    const std::string linkToken = "ToElsewhere|" + std::to_string(QFile::encodeName(linkTarget).size());
    EXPECT_EQ(children(*dna), (std::vector<std::string>{"Sub/", linkToken}));
}

TEST(FingerprintCompute, EmptyFolderHashesZeroBytes)
{
    const QString dir = test::makeTempDir(QStringLiteral("empty"));
    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(dna->at("child_count").get<int>(), 0);
    // The key must hold an empty list rather than be missing or null.
    EXPECT_TRUE(dna->at("children").is_array());
    EXPECT_TRUE(dna->at("children").empty());
    EXPECT_EQ(text(*dna, "children_hash"), kEmptySha256);
    // The temporary folder's name is not fixed, so its last path segment is filled into the
    // expected text.
    const QString expected = QStringLiteral(R"({"kind":"folder","name":"%1","child_count":0,"children":[],"children_hash":"%2"})")
                                 .arg(dir.section(u'/', -1), QLatin1String(kEmptySha256));
    EXPECT_EQ(serialize_dna(dna), expected);
}

TEST(FingerprintCompute, SixtyEntriesKeepFiftyTokensAndHashAllNames)
{
    const QString dir = test::makeTempDir(QStringLiteral("sixty"));
    std::vector<std::string> names;
    // Makes f100.dat to f156.dat, where the size equals the number after 100. Three digits
    // throughout keep text order equal to number order, so the token at a given position can be
    // worked out.
    for (int i = 0; i < 57; ++i) {
        const std::string name = "f" + std::to_string(100 + i) + ".dat";
        makeFile(dir + QLatin1Char('/') + QString::fromStdString(name), i);
        names.push_back(name);
    }
    makeFile(dir + QStringLiteral("/b.txt"), 3);
    makeFile(dir + QStringLiteral("/.hidden"), 1);
    QDir().mkpath(dir + QStringLiteral("/C"));
    // The hash takes the bare name C, although the folder's token is written C/.
    names.insert(names.end(), {"b.txt", ".hidden", "C"});

    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(dna->at("child_count").get<int>(), 60);
    const auto tokens = children(*dna);
    // The list is cut at 50 while child_count still says 60, so the count cannot be taken from the
    // list.
    ASSERT_EQ(tokens.size(), 50u);
    // case-insensitive order: ".hidden" < "b.txt" < "C/" < "f100.dat" ...
    EXPECT_EQ(tokens[0], ".hidden|1");
    EXPECT_EQ(tokens[1], "b.txt|3");
    EXPECT_EQ(tokens[2], "C/");
    EXPECT_EQ(tokens[3], "f100.dat|0");
    // Three other entries come first, so position 49 holds the file with i = 46, named f146.dat
    // and 46 bytes long.
    EXPECT_EQ(tokens[49], "f146.dat|46");

    // The hash uses its own order, which heeds case: C comes before b.txt here, whereas the tokens
    // put b.txt before C/. All 60 names go in, so a change among the ten entries without a token
    // still alters the hash.
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const auto &name : names)
        joined += (joined.empty() ? "" : "\n") + name;
    const QByteArray expected = QCryptographicHash::hash(QByteArray::fromStdString(joined), QCryptographicHash::Sha256).toHex();
    EXPECT_EQ(text(*dna, "children_hash"), expected.toStdString());
}

TEST(FingerprintCompute, NamesSortByCodePointNotByUtf16Unit)
{
    const QString dir = test::makeTempDir(QStringLiteral("nonbmp"));
    // In UTF-16 this name starts with the unit D83D, which is below FF21. Sorting by unit would
    // put it first; sorting by code point puts U+FF21 before U+1F600.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");   // U+1F600, a surrogate pair in UTF-16
    const QString fullwidth = QString::fromUtf8("\xEF\xBC\xA1");   // U+FF21, above the pair's lead unit
    makeFile(dir + QLatin1Char('/') + emoji, 0);
    makeFile(dir + QLatin1Char('/') + fullwidth, 0);

    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    // Both the hash and the token list must follow the code point order, so both are checked.
    const QByteArray joined = fullwidth.toUtf8() + '\n' + emoji.toUtf8();
    EXPECT_EQ(text(*dna, "children_hash"), QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(children(*dna), (std::vector<std::string>{"\xEF\xBC\xA1|0", "\xF0\x9F\x98\x80|0"}));
}

TEST(FingerprintCompute, NamesThatAreNotUtf8AreWrittenWithQuestionMarks)
{
    const QString dir = test::makeTempDir(QStringLiteral("bytes"));
    const QByteArray rawName = QByteArray("bad\xff") + "name";
    // The file is created from raw bytes because the byte FF never occurs in valid UTF-8 and
    // makeFile only takes a QString.
    const int fd = ::open((QFile::encodeName(dir) + '/' + rawName).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "ab", 2), 2);
    ::close(fd);

    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(children(*dna), std::vector<std::string>{"bad?name|2"});
    // The hash is taken over the name as written, with the question mark, not over the raw byte.
    EXPECT_EQ(text(*dna, "children_hash"),
              QCryptographicHash::hash("bad?name", QCryptographicHash::Sha256).toHex().toStdString());
    // A record holding invalid UTF-8 cannot be serialized, so the replacement is what allows this
    // folder to be stored at all.
    ASSERT_TRUE(serialize_dna(dna).has_value());

    // The listed name leads back to the same file.
    const QString decoded = kestrune::core::decode_fs_name(rawName.toStdString());
    // The question mark form could not find the file, as no entry has that name. The decoded name
    // keeps the raw byte, so the path works, and the size of 2 confirms which file was reached;
    // only the recorded name has the question mark.
    const auto file = compute_dna(dir + QLatin1Char('/') + decoded);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->at("size").get<int>(), 2);
    EXPECT_EQ(text(*file, "name"), "bad?name");
}

namespace {

// Creates an empty file from a byte name that need not be valid UTF-8, so the tokens of such files
// end in |0.
void makeRawFile(const QString &dir, const QByteArray &rawName)
{
    const int fd = ::open((QFile::encodeName(dir) + '/' + rawName).constData(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
}

} // namespace

// An undecodable byte sorts as the code point it is carried as (U+DC80 +
// byte), between U+D7FF and U+E000, and only then is written as '?'.
TEST(FingerprintCompute, UndecodableNamesSortByTheirCodePointBeforeBeingReplaced)
{
    const QString dir = test::makeTempDir(QStringLiteral("order"));
    // The three names are U+E000, a lone FF byte and U+D7FF, each after an a. Sorting after the
    // replacement would put a? first, since the question mark is U+003F; sorting the raw bytes
    // would put it last. Only the carried code point places it in the middle.
    for (const QByteArray &name : {QByteArray("a\xee\x80\x80"), QByteArray("a\xff"), QByteArray("a\xed\x9f\xbf")})
        makeRawFile(dir, name);

    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    EXPECT_EQ(children(*dna), (std::vector<std::string>{"a\xed\x9f\xbf|0", "a?|0", "a\xee\x80\x80|0"}));
    const QByteArray joined("a\xed\x9f\xbf\na?\na\xee\x80\x80");
    EXPECT_EQ(text(*dna, "children_hash"), QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex().toStdString());
}

// Tokens order without regard to case, also beyond ASCII; names equal but
// for case keep the order in which the folder lists them.
TEST(FingerprintCompute, TokensOrderByLowerCaseAndTiesKeepListingOrder)
{
    const QString dir = test::makeTempDir(QStringLiteral("case"));
    const QString upperE = QString::fromUtf8("\xC3\x89"); // É
    const QString lowerE = QString::fromUtf8("\xC3\xA9"); // é
    // By lower case, éa comes before Éb. Folding only ASCII letters would reverse them, because É
    // is U+00C9 and é is U+00E9.
    for (const QString &name : {upperE + QStringLiteral("b"), lowerE + QStringLiteral("a"), QStringLiteral("A.txt"),
                                QStringLiteral("a.txt")})
        makeFile(dir + QLatin1Char('/') + name, 0);

    std::vector<std::string> tiesInListingOrder;
    // The order in which a folder lists its entries is not specified, so the test reads it instead
    // of assuming one. The unique_ptr closes the listing even when an assertion leaves the test
    // early.
    const std::unique_ptr<DIR, int (*)(DIR *)> listing(opendir(QFile::encodeName(dir).constData()), &closedir);
    ASSERT_TRUE(listing);
    while (const dirent *entry = readdir(listing.get())) {
        const std::string name(entry->d_name);
        if (name == "A.txt" || name == "a.txt")
            tiesInListingOrder.push_back(name + "|0");
    }
    // Guards the two index reads below. On a file system that ignores case, both names would be
    // one file and the test stops here.
    ASSERT_EQ(tiesInListingOrder.size(), 2u);

    const auto dna = compute_dna(dir);
    ASSERT_TRUE(dna.has_value());
    const std::vector<std::string> expected{tiesInListingOrder[0], tiesInListingOrder[1],
                                            (lowerE + QStringLiteral("a|0")).toStdString(),
                                            (upperE + QStringLiteral("b|0")).toStdString()};
    EXPECT_EQ(children(*dna), expected);
}

TEST(FingerprintCompute, WindowsHashesNamesLowerCased)
{
    const QString dir = test::makeTempDir(QStringLiteral("fold"));
    makeFile(dir + QStringLiteral("/B.txt"), 0);
    makeFile(dir + QStringLiteral("/a.txt"), 0);
    // The lower-cased names in sorted order. Without folding, B.txt comes before a.txt and the
    // joined text differs in both case and order.
    const QByteArray joined("a.txt\nb.txt");
    for (const PlatformProfile profile : {PlatformProfile::windows, PlatformProfile::linux}) {
        ScopedProfile scoped(profile);
        const auto dna = compute_dna(dir);
        ASSERT_TRUE(dna.has_value());
        const bool folds = profile == PlatformProfile::windows;
        // One comparison serves both profiles: the digest must match under the Windows profile and
        // must not match under the Linux one.
        EXPECT_EQ(text(*dna, "children_hash") == QCryptographicHash::hash(joined, QCryptographicHash::Sha256).toHex().toStdString(),
                  folds);
        // Folding affects only the hash; the tokens keep their spelling and their order under
        // either profile.
        EXPECT_EQ(children(*dna), (std::vector<std::string>{"a.txt|0", "B.txt|0"}));
    }
}

// ---- serialize_dna / parse_dna -------------------------------------------

TEST(FingerprintSerialize, WritesCompactOrderedJsonWithRawNonAscii)
{
    DnaRecord record = DnaRecord::object();
    record["kind"] = "file";
    record["name"] = "r\xC3\xA9sum\xC3\xA9 \"v2\"\n.txt";
    record["size"] = 0;
    record["mtime"] = 1.5;
    // In the raw string the backslash and n are two characters, so the line break must appear as a
    // JSON escape while é stays unescaped. Keys come out in the order they were set.
    EXPECT_EQ(serialize_dna(record), QString::fromUtf8(R"({"kind":"file","name":"résumé \"v2\"\n.txt","size":0,"mtime":1.5})"));

    DnaRecord folder = DnaRecord::object();
    folder["kind"] = "folder";
    folder["name"] = "";
    folder["child_count"] = 2;
    folder["children"] = {"a|1", "B/"};
    folder["children_hash"] = "ab";
    EXPECT_EQ(serialize_dna(folder), QStringLiteral(R"({"kind":"folder","name":"","child_count":2,"children":["a|1","B/"],"children_hash":"ab"})"));
}

TEST(FingerprintSerialize, GivesNothingForAbsentEmptyOrUnwritableRecords)
{
    EXPECT_FALSE(serialize_dna(std::nullopt).has_value());
    // An object without keys counts as nothing to store, so no text is returned for it.
    EXPECT_FALSE(serialize_dna(DnaRecord::object()).has_value());
    DnaRecord invalidText = DnaRecord::object();
    invalidText["name"] = std::string("\xff");
    EXPECT_FALSE(serialize_dna(invalidText).has_value());
    DnaRecord notANumber = DnaRecord::object();
    // JSON has no way to write NaN, so the whole record is refused instead of storing a changed
    // value.
    notANumber["mtime"] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(serialize_dna(notANumber).has_value());
}

TEST(FingerprintParse, GivesAnObjectOrNothing)
{
    // Valid JSON is not enough: lists, numbers, null and strings are refused because the result
    // must be an object. Blanks around an object do no harm, and input that is not text gives
    // nothing.
    const struct { const char *name; QVariant raw; bool object; } rows[] = {
        {"list", QStringLiteral("[1,2]"), false},
        {"number", QStringLiteral("42"), false},
        {"null", QStringLiteral("null"), false},
        {"string", QStringLiteral("\"file\""), false},
        {"malformed", QStringLiteral("{\"kind\":"), false},
        {"empty text", QString(), false},
        {"absent", QVariant(), false},
        {"not text", QVariant(42), false},
        {"bytes", QVariant(QByteArray("{}")), false},
        {"object", QStringLiteral(" {\"zeta\":1,\"alpha\":[true,null]} "), true},
    };
    for (const auto &row : rows)
        EXPECT_EQ(parse_dna(row.raw).has_value(), row.object) << row.name;

    // The keys are deliberately out of alphabetical order, which shows that reading and writing
    // again keeps the stored order.
    const auto parsed = parse_dna(QStringLiteral(R"({"zeta":1,"alpha":[true,null]})"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(serialize_dna(parsed), QStringLiteral(R"({"zeta":1,"alpha":[true,null]})"));
    EXPECT_FALSE(parse_dna(std::optional<QString>()).has_value());
}

TEST(FingerprintParse, StoredTextReadsBackToTheSameRecord)
{
    const QString dir = test::makeTempDir(QStringLiteral("roundtrip"));
    makeFile(dir + QStringLiteral("/x.txt"), 7);
    for (const QString &path : {dir, dir + QStringLiteral("/x.txt")}) {
        const auto dna = compute_dna(path);
        ASSERT_TRUE(dna.has_value());
        const auto stored = serialize_dna(dna);
        ASSERT_TRUE(stored.has_value());
        EXPECT_EQ(parse_dna(*stored), dna);
        // Scores the stored record against one computed afresh, the way a saved record meets an
        // unchanged entry. The folder reaches 100 because its hash matches and its count is 1, not
        // 0.
        EXPECT_EQ(score_dna(parse_dna(*stored), compute_dna(path)), 100);
    }
}

// ---- score_dna -------------------------------------------------------------

namespace {

// The count, tokens and hash are taken as given and need not agree. This lets a row isolate one
// factor, such as a count of 0 and an empty hash so that only the overlap of the tokens scores.
std::string folderJson(const char *name, int count, const std::vector<std::string> &tokens, const char *hash)
{
    DnaRecord record = DnaRecord::object();
    record["kind"] = "folder";
    record["name"] = name;
    record["child_count"] = count;
    record["children"] = tokens;
    record["children_hash"] = hash;
    return record.dump();
}

// The range excludes its end: from 0 to 4 gives p0.txt|10 to p3.txt|10. Calls with the same prefix
// and overlapping ranges share those tokens, which sets the overlap in the score tests.
std::vector<std::string> numbered(const char *prefix, int from, int to)
{
    std::vector<std::string> tokens;
    for (int i = from; i < to; ++i)
        tokens.push_back(prefix + std::to_string(i) + ".txt|10");
    return tokens;
}

std::vector<std::string> joinedTokens(std::vector<std::string> a, const std::vector<std::string> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// File parts do not simply add up. Losing only the time costs 15, and losing only the name costs
// 30, yet an equal name and time with another size give just 25. Times match up to and including 2
// seconds apart. A renamed empty file gets 0, because a size of zero says nothing about its
// content.
TEST(FingerprintScore, WorkedExamples)
{
    // Adding one entry leaves 4 shared tokens out of 5 distinct ones, and 65 times 4/5 is 52. With
    // 10 for close counts that makes 62, and with 25 for the equal name 87.
    const std::string four = folderJson("Photos", 4, numbered("p", 0, 4), "h4");
    // Replacing ten of twenty leaves 10 shared tokens out of 30 distinct ones. A third of 65
    // rounds to 22, and 25 + 22 + 10 gives 57.
    const std::string twenty = folderJson("Music", 20, numbered("m", 0, 20), "h20");
    // Halves round to even: an overlap of 1/2 gives 32.5 and scores 32, and 9/10 gives 58.5 and
    // scores 58. Counts of 200 and 180 differ by exactly a tenth and earn 10, while 179 earns
    // nothing. An equal hash gives 100 only for a folder that had entries; otherwise all empty
    // folders would match each other.
    const struct { const char *name; std::string stored; std::string candidate; int score; } rows[] = {
        {"file moved", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.25})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.25})", 100},
        {"file within two seconds", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000002.0})", 100},
        {"copied without its time", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000002.01})", 85},
        {"renamed in place", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"b.pdf","size":800,"mtime":1700000000.0})", 70},
        {"edited, size changed", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"a.pdf","size":900,"mtime":1700000000.0})", 25},
        {"different file", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"b.doc","size":12,"mtime":1600000000.0})", 0},
        {"empty file renamed", R"({"kind":"file","name":"a.txt","size":0,"mtime":1700000000.0})",
         R"({"kind":"file","name":"b.txt","size":0,"mtime":1700000000.0})", 0},
        {"names differ in case", R"({"kind":"file","name":"Report.pdf","size":5,"mtime":1700000000.0})",
         R"({"kind":"file","name":"report.pdf","size":5,"mtime":1700000000.0})", 70},
        {"stored file without size", R"({"kind":"file","name":"a.pdf","mtime":1700000000.0})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})", 25},
        {"folder with equal hash, renamed, tokens changed", folderJson("Old", 3, {"a|1"}, "same"),
         folderJson("New", 3, {"a|2"}, "same"), 100},
        {"folder of four, one added", four, folderJson("Photos", 5, numbered("p", 0, 5), "h5"), 87},
        {"folder of four, one added, renamed", four, folderJson("Pictures", 5, numbered("p", 0, 5), "h5"), 62},
        {"twenty files, ten replaced", twenty,
         folderJson("Music", 20, joinedTokens(numbered("m", 0, 10), numbered("x", 0, 10)), "other"), 57},
        {"two empty folders", folderJson("Empty", 0, {}, "e3"), folderJson("Empty", 0, {}, "e3"), 25},
        {"equal hash but stored count zero", folderJson("A", 0, {}, "same"), folderJson("B", 0, {}, "same"), 0},
        {"half overlap adds 32", folderJson("A", 0, {"x|1", "y|1"}, ""), folderJson("B", 0, {"x|1"}, ""), 32},
        {"nine tenths overlap adds 58", folderJson("A", 0, numbered("t", 0, 10), ""),
         folderJson("B", 0, numbered("t", 0, 9), ""), 58},
        {"counts within a tenth", folderJson("A", 200, {}, ""), folderJson("B", 180, {}, ""), 10},
        {"counts beyond a tenth", folderJson("A", 200, {}, ""), folderJson("B", 179, {}, ""), 0},
        {"file against folder", R"({"kind":"file","name":"a"})", folderJson("a", 1, {}, "h"), 0},
        {"kinds differ in case", R"({"kind":"File","name":"a","size":1,"mtime":1.0})",
         R"({"kind":"file","name":"a","size":1,"mtime":1.0})", 0},
        {"unknown kind", R"({"kind":"link","name":"a"})", R"({"kind":"link","name":"a"})", 0},
        {"no kind", R"({"name":"a","size":1})", R"({"name":"a","size":1})", 0},
        {"empty names never match", R"({"kind":"file","name":"","size":3,"mtime":5.0})",
         R"({"kind":"file","name":"","size":3,"mtime":5.0})", 70},
        {"numeric text is read as a number", R"({"kind":"file","name":"a","size":"800","mtime":"12.5"})",
         R"({"kind":"file","name":"a","size":800,"mtime":12.5})", 100},
    };
    // The profile is fixed because the row with Report.pdf and report.pdf expects different names;
    // under the Windows profile they are equal and the row would score 100.
    ScopedProfile mac(PlatformProfile::mac);
    for (const auto &row : rows)
        EXPECT_EQ(score_dna(json(row.stored.c_str()), json(row.candidate.c_str())), row.score) << row.name;
}

// The keys a search for offers filters stored records by: a record that
// reaches the threshold always shares the candidate's name or, for a
// folder, its children_hash.
TEST(FingerprintOfferKeys, EveryRecordThatReachesTheThresholdSharesAKey)
{
    const std::string four = folderJson("Photos", 4, numbered("p", 0, 4), "h4");
    // The last row is the closest call: the same entries under another name and hash score 65 + 10
    // = 75 and share neither key. A threshold of 75 or less would let such a record qualify while
    // a search by keys misses it.
    const struct { const char *name; std::string stored; std::string candidate; } rows[] = {
        {"file moved", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.25})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.25})"},
        {"copied without its time", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000002.01})"},
        {"renamed in place", R"({"kind":"file","name":"a.pdf","size":800,"mtime":1700000000.0})",
         R"({"kind":"file","name":"b.pdf","size":800,"mtime":1700000000.0})"},
        {"folder with equal hash, renamed", folderJson("Old", 3, {"a|1"}, "same"), folderJson("New", 3, {"a|2"}, "same")},
        {"folder of four, one added", four, folderJson("Photos", 5, numbered("p", 0, 5), "h5")},
        {"folder of four, one added, renamed", four, folderJson("Pictures", 5, numbered("p", 0, 5), "h5")},
        {"all entries alike, renamed", folderJson("A", 2, {"x|1", "y|1"}, "h"), folderJson("B", 2, {"x|1", "y|1"}, "k")},
    };
    ScopedProfile linux(PlatformProfile::linux);
    // Counts the rows that reach the threshold, so that the test cannot pass merely because none
    // of them did.
    int reaching = 0;
    for (const auto &row : rows) {
        const DnaRecord stored = json(row.stored.c_str());
        const DnaRecord candidate = json(row.candidate.c_str());
        // The keys come from the candidate and are looked up in the stored record, as a search
        // would do.
        const std::optional<kestrune::core::OfferKeys> keys = kestrune::core::offer_keys(candidate);
        ASSERT_TRUE(keys.has_value()) << row.name;
        // An empty hash must not count as a key: a stored file has no children_hash, reads as
        // empty here, and would appear to match every other file.
        const bool shares = stored.value("name", std::string()) == keys->name.toStdString()
                            || (!keys->children_hash.isEmpty()
                                && stored.value("children_hash", std::string()) == keys->children_hash.toStdString());
        if (score_dna(stored, candidate) >= kestrune::core::RELINK_OFFER_THRESHOLD) {
            ++reaching;
            EXPECT_TRUE(shares) << row.name;
        }
    }
    // The rows scoring 100, 85, 100 and 87 reach the threshold, while 70, 62 and 75 do not.
    // Changing the threshold or the weights across these values breaks this count.
    EXPECT_EQ(reaching, 4);
}

TEST(FingerprintOfferKeys, NothingIsKnownWithoutCaseOrForOtherKinds)
{
    const DnaRecord file = json(R"({"kind":"file","name":"a.pdf","size":1,"mtime":1.0})");
    const DnaRecord folder = json(folderJson("Photos", 1, {"p|1"}, "abc").c_str());
    {
        ScopedProfile linux(PlatformProfile::linux);
        ASSERT_TRUE(kestrune::core::offer_keys(file).has_value());
        EXPECT_EQ(kestrune::core::offer_keys(file)->name, QStringLiteral("a.pdf"));
        EXPECT_TRUE(kestrune::core::offer_keys(file)->children_hash.isEmpty());
        ASSERT_TRUE(kestrune::core::offer_keys(folder).has_value());
        EXPECT_EQ(kestrune::core::offer_keys(folder)->children_hash, QStringLiteral("abc"));
        // Kinds other than file and folder give no keys, and neither does JSON that is not an
        // object.
        EXPECT_FALSE(kestrune::core::offer_keys(json(R"({"kind":"link","name":"a"})")).has_value());
        EXPECT_FALSE(kestrune::core::offer_keys(json("[1]")).has_value());
    }
    // Names that differ only in case are equal under this profile, so an exact search by name
    // would miss records that score 100. Returning no keys tells the caller that it cannot filter.
    ScopedProfile windows(PlatformProfile::windows);
    EXPECT_FALSE(kestrune::core::offer_keys(file).has_value());
}

TEST(FingerprintScore, AbsentOrNonRecordArgumentsScoreZero)
{
    const DnaRecord file = json(R"({"kind":"file","name":"a","size":1,"mtime":1.0})");
    EXPECT_EQ(score_dna(std::nullopt, file), 0);
    EXPECT_EQ(score_dna(file, std::nullopt), 0);
    // Valid JSON of the wrong shape scores 0 and does not throw; DnaValueError is kept for
    // unreadable values inside a record.
    EXPECT_EQ(score_dna(json("[1]"), file), 0);
    EXPECT_EQ(score_dna(file, json("\"file\"")), 0);
}

TEST(FingerprintScore, NamesCompareByProfile)
{
    const DnaRecord stored = json(R"({"kind":"file","name":"Report.pdf","size":5,"mtime":10.0})");
    const DnaRecord candidate = json(R"({"kind":"file","name":"report.pdf","size":5,"mtime":10.0})");
    // Losing the name match costs 30, so the profile alone decides between 70 and 100 for the same
    // two records.
    const struct { PlatformProfile profile; int score; } rows[] = {
        {PlatformProfile::mac, 70}, {PlatformProfile::linux, 70}, {PlatformProfile::windows, 100},
    };
    for (const auto &row : rows) {
        ScopedProfile profile(row.profile);
        EXPECT_EQ(score_dna(stored, candidate), row.score) << kestrune::platform::profile_name(row.profile).toStdString();
    }
}

TEST(FingerprintScore, UnreadableNumbersAreReportedToTheCaller)
{
    const DnaRecord file = json(R"({"kind":"file","name":"a","size":1,"mtime":1.0})");
    const DnaRecord folder = json(R"({"kind":"folder","name":"a","child_count":1,"children":["x|1"],"children_hash":"h"})");
    // Text is accepted only if it reads as a number of the right sort: "1.5" is refused as a
    // count, although the number 1.9 is accepted below. An empty size throws too, unlike an empty
    // mtime. The candidates are held by reference, so both records must outlive the table.
    const struct { const char *name; const char *stored; const DnaRecord &candidate; } rows[] = {
        {"size is text", R"({"kind":"file","name":"a","size":"big","mtime":1.0})", file},
        {"size is a list", R"({"kind":"file","name":"a","size":[1],"mtime":1.0})", file},
        {"size is empty text", R"({"kind":"file","name":"a","size":"","mtime":1.0})", file},
        {"mtime is text", R"({"kind":"file","name":"a","size":1,"mtime":"soon"})", file},
        {"child_count is text", R"({"kind":"folder","name":"a","child_count":"many","children_hash":"h"})", folder},
        {"child_count is a fraction text", R"({"kind":"folder","name":"a","child_count":"1.5"})", folder},
        {"children is a number", R"({"kind":"folder","name":"a","child_count":1,"children":7})", folder},
    };
    for (const auto &row : rows)
        EXPECT_THROW(score_dna(json(row.stored), row.candidate), DnaValueError) << row.name;

    // Empty values read as their defaults and raise nothing.
    EXPECT_EQ(score_dna(json(R"({"kind":"file","name":"a","size":1,"mtime":""})"),
                        json(R"({"kind":"file","name":"a","size":1,"mtime":50.0})")), 85);
    // The empty time reads as 0.0, which is why the candidate at 50.0 in the check above loses the
    // 15 points for time.
    EXPECT_EQ(score_dna(json(R"({"kind":"file","name":"a","size":1,"mtime":""})"), file), 100); // 0.0 and 1.0 lie within 2 s
    // The empty list reads as a count of 0. That is within one of the candidate's 1 and earns 10,
    // the name earns 25, and no tokens are shared, which makes 35.
    EXPECT_EQ(score_dna(json(R"({"kind":"folder","name":"a","child_count":[],"children":[]})"), folder), 35);
    // The stored record has no hash, so 100 is reached through the parts: 25 for the name, 65 for
    // the full overlap and 10 for the count.
    EXPECT_EQ(score_dna(json(R"({"kind":"folder","name":"a","child_count":1.9,"children":["x|1"]})"), folder), 100);
}

TEST(FingerprintScore, RealFoldersFollowTheWorkedExamples)
{
    const QString root = test::makeTempDir(QStringLiteral("real"));
    const QString folder = root + QStringLiteral("/Project");
    for (const char *name : {"a.txt", "b.txt", "c.txt"})
        makeFile(folder + QLatin1Char('/') + QLatin1String(name), 10);
    QDir().mkpath(folder + QStringLiteral("/Sub"));
    // Taken before any change, this record holds four entries: three files of 10 bytes and Sub/.
    const auto stored = compute_dna(folder);
    ASSERT_TRUE(stored.has_value());

    // Moved and renamed, a file inside changed size: the hash still matches.
    const QString moved = root + QStringLiteral("/elsewhere/Renamed");
    // A rename does not create missing parent folders, so the new one must exist first.
    QDir().mkpath(root + QStringLiteral("/elsewhere"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    // The new size changes the token to a.txt|99, but the hash covers names only and still
    // matches.
    makeFile(moved + QStringLiteral("/a.txt"), 99);
    EXPECT_EQ(score_dna(stored, compute_dna(moved)), 100);

    // Back under its name with one more entry: 25 + 52 + 10.
    ASSERT_TRUE(QDir().rename(moved, folder));
    // Restores the original token. With a.txt|99 left in place, only 3 of 6 distinct tokens would
    // be shared, and the score would drop to 25 + 32 + 10 = 67.
    makeFile(folder + QStringLiteral("/a.txt"), 10);
    makeFile(folder + QStringLiteral("/d.txt"), 10);
    const int score = score_dna(stored, compute_dna(folder));
    EXPECT_EQ(score, 87);
    // One added entry must not stop a folder from being offered, so this ties the worked score to
    // the threshold that callers use.
    EXPECT_GE(score, kestrune::core::RELINK_OFFER_THRESHOLD);
}

} // namespace KESTRUNE_TEST_FILE
