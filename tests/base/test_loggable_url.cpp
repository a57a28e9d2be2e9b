// What of an address or path may reach a log line.

#include "base/plain_text.h"

#include <gtest/gtest.h>

#include <QString>

namespace KESTRUNE_TEST_FILE {

using kestrune::core::loggable_url;

TEST(LoggableUrl, CutsCredentialsQueriesAndLineBreaks)
{
    struct Row
    {
        const char *name;
        QString input;
        QString logged;
    };
    const Row rows[] = {
        {"credentials", "https://user:secret@cdn.example/w/catalog.json", "https://cdn.example/w/catalog.json"},
        {"query and fragment", "https://example.com/a?token=abc#frag", "https://example.com/a"},
        {"fragment alone", "https://example.com/a#t=1", "https://example.com/a"},
        {"password holding an at sign", "smb://me:p@ss@server/share", "smb://server/share"},
        {"credentials without a path", "ftp://me:pw@host", "ftp://host"},
        {"password holding a hash", "https://user:p#ss@host/a", "https://host/a"},
        {"password holding a question mark", "https://user:p?ss@host", "https://host"},
        {"address among a command's arguments", "explorer.exe https://u:pw@h/a?t=1 /x", "explorer.exe https://h/a /x"},
        {"at sign in the path is kept", "https://example.com/@me", "https://example.com/@me"},
        {"letter case kept", "HTTPS://Example.COM/A", "HTTPS://Example.COM/A"},
        {"mail address keeps its recipient", "mailto:a@example.com?subject=x", "mailto:a@example.com"},
        {"special target unchanged", "mac:computer", "mac:computer"},
        {"posix path kept whole", "/home/a/notes?#1.txt", "/home/a/notes?#1.txt"},
        {"drive path kept whole", "C:\\Users\\a?.txt", "C:\\Users\\a?.txt"},
        {"command kept whole", "explorer.exe /select,C:\\a.txt", "explorer.exe /select,C:\\a.txt"},
        {"line breaks in a path", "/a\nb\rc", "/a\\nb\\rc"},
        {"line breaks in an address", "http://h/a\nb", "http://h/a\\nb"},
        {"empty", "", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loggable_url(row.input), row.logged);
    }
}

} // namespace KESTRUNE_TEST_FILE
