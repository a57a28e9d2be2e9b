/*
 * Turns a stored target into something that can be opened on this system, and decides whether it
 * lies on another machine. Both questions first try a shortcut that looks at the characters of a
 * plain rooted path, and otherwise go to a "_by_rules" function that has to give the same answer.
 * Translation trims and lower-cases the text, unwraps explorer.exe arguments and then runs through
 * one ordered table, whose applications are looked up below system_root(). The disk is asked
 * afresh on each call, since no answer is kept.
 */
#include "platform/macos.h"
#include "platform/macos_log.h"

#include "base/netpath.h"
#include "base/plain_text.h"
#include "base/textnum.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QString>

#include <sys/stat.h>

namespace kestrune::platform::macos {

namespace {

// Written in lower case because applyTable compares them with lower-cased text, and as a whole: a
// class id with more text behind it is not matched by them.
const QLatin1String kComputerClassId("::{20d04fe0-3aea-1069-a2d8-08002b30309d}");
const QLatin1String kRecycleBinClassId("::{645ff040-5081-101b-9f08-00aa002f954e}");
const QLatin1String kNetworkClassId("::{f02c1a0d-be21-4350-88b0-7367fc96ef3c}");
const QLatin1String kExplorer("explorer.exe");

// stat() follows links, so a link whose target is gone counts as missing.
bool exists(const QString &path)
{
    // stat() reads a C string and would stop at the NUL, answering for a shorter path than the one
    // asked about.
    if (path.contains(QChar(u'\0')))
        return false;
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0;
}

// The first candidate that is not empty and exists below `root` (the
// system's stand-in root for the application look-ups), as given.
std::optional<QString> firstExistingUnder(const QString &root, const QStringList &paths)
{
    for (const QString &path : paths) {
        // The root serves the test alone. With root "/fake", "/Applications/X.app" is looked for
        // at "/fake/Applications/X.app" and returned without the prefix.
        if (!path.isEmpty() && exists(root + path))
            return path;
    }
    return std::nullopt;
}

// Pieces split on runs of white space, each with every double quote at its
// two ends removed. Splitting comes first, so a quoted name with a blank in
// it falls apart.
QStringList explorerArguments(const QString &rest)
{
    QStringList pieces;
    qsizetype i = 0;
    const qsizetype n = rest.size();
    while (i < n) {
        while (i < n && textnum::is_space(rest.at(i).unicode()))
            ++i;
        qsizetype end = i;
        while (end < n && !textnum::is_space(rest.at(end).unicode()))
            ++end;
        // A piece made of quotes alone is kept as an empty text; it then fails the caller's
        // "shell:" test, so the whole command is refused.
        if (end > i) {
            QString piece = rest.mid(i, end - i);
            qsizetype first = 0;
            qsizetype last = piece.size();
            while (first < last && piece.at(first) == QLatin1Char('"'))
                ++first;
            while (last > first && piece.at(last - 1) == QLatin1Char('"'))
                --last;
            pieces.append(piece.mid(first, last - first));
        }
        i = end;
    }
    return pieces;
}

// The executable name: the text after the last separator of either kind.
QString executableName(const QString &low)
{
    // With no separator lastIndexOf gives -1, so mid(0) keeps the whole text.
    // "c:/windows\system32/calc.exe" gives "calc.exe".
    QString text = low;
    text.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return text.mid(text.lastIndexOf(QLatin1Char('\\')) + 1);
}

// Compares the whole name, which must already be lower case. A command with arguments finds no
// match: "cmd.exe /c dir" arrives here as "c dir".
std::optional<QString> toolApplication(const QString &exe)
{
    if (exe == QLatin1String("calc.exe"))
        return system_app(QStringLiteral("Calculator"));
    if (exe == QLatin1String("cmd.exe") || exe == QLatin1String("powershell.exe")
        || exe == QLatin1String("pwsh.exe") || exe == QLatin1String("wt.exe"))
        return system_app(QStringLiteral("Utilities/Terminal"));
    if (exe == QLatin1String("taskmgr.exe"))
        return system_app(QStringLiteral("Utilities/Activity Monitor"));
    if (exe == QLatin1String("notepad.exe"))
        return system_app(QStringLiteral("TextEdit"));
    return std::nullopt;
}

// The translation table, first match wins. `low` is the lower-cased target
// (or first explorer argument); `stripped` is what comes back when no rule
// applies.
QString applyTable(const QString &low, const QString &stripped)
{
    if (low.contains(QLatin1String("shell:mycomputerfolder")) || low == kComputerClassId)
        return QString::fromLatin1(MAC_COMPUTER);
    if (low.contains(QLatin1String("shell:recyclebinfolder")) || low == kRecycleBinClassId)
        return QString::fromLatin1(MAC_TRASH);
    if (low.contains(QLatin1String("shell:networkplacesfolder")) || low.contains(QLatin1String("ncpa.cpl"))
        || low == kNetworkClassId)
        return QString::fromLatin1(MAC_NETWORK);
    // The backslash in the second test keeps out names that merely end alike, such as
    // "mycontrol.exe".
    if (low.startsWith(QLatin1String("ms-settings:")) || low == QLatin1String("control.exe")
        || low.endsWith(QLatin1String("\\control.exe")))
        return system_settings_app();
    if (std::optional<QString> app = toolApplication(executableName(low)))
        return *app;
    // Has to stay below the folder rules above, whose texts may begin with "shell:" too; placed
    // earlier it would send the recycle bin to the home folder.
    if (low.startsWith(QLatin1String("shell:")))
        return QDir::homePath();
    return stripped;
}

// ASCII's lower case of an ASCII character.
char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c;
}

// Whether the ASCII text holds `word` (lower case) at `at`, ignoring ASCII case.
bool asciiWordAt(const QString &text, qsizetype at, QLatin1StringView word)
{
    // is_plain_posix_path passes size - 4, which is negative for a short text: "/ab" gives -1.
    if (at < 0 || at + word.size() > text.size())
        return false;
    for (qsizetype index = 0; index < word.size(); ++index) {
        if (asciiLower(text.at(at + index).unicode()) != char16_t(word.at(index).unicode()))
            return false;
    }
    return true;
}

// A text that starts with "/" and not with "//", "/\" or "/?": no share, no
// device path (both read with either separator), and no address of any
// scheme, which all start with a letter.
bool isRootedLocalText(const QString &text)
{
    if (text.isEmpty() || text.front() != QLatin1Char('/'))
        return false;
    // The root alone has no second character to look at.
    if (text.size() == 1)
        return true;
    const QChar second = text.at(1);
    return second != QLatin1Char('/') && second != QLatin1Char('\\') && second != QLatin1Char('?');
}

} // namespace

bool is_plain_posix_path(const QString &text)
{
    // Only the last character needs the blank test, as the first is known to be "/".
    if (text.isEmpty() || text.front() != QLatin1Char('/') || textnum::is_space(text.back().unicode()))
        return false;
    const QLatin1StringView panel("ncpa.cpl");
    for (qsizetype index = 0; index < text.size(); ++index) {
        const char16_t c = text.at(index).unicode();
        if (c >= 0x80 || c == u':')
            return false;
        // The comparison with "n" spares nearly every character the word test.
        if (asciiLower(c) == u'n' && asciiWordAt(text, index, panel))
            return false;
    }
    // Testing the end is enough: the tool and control panel rules look at the last name, and a
    // text starting with "/" cannot start with "explorer.exe".
    return !asciiWordAt(text, text.size() - 4, QLatin1StringView(".exe"));
}

QString translate_windows_target(const std::optional<QString> &target)
{
    // An absent target goes to the rules, which turn it into the empty text.
    if (target && is_plain_posix_path(*target))
        return *target;
    return _translate_windows_target_by_rules(target);
}

QString _translate_windows_target_by_rules(const std::optional<QString> &target)
{
    const QString stripped = textnum::strip(target.value_or(QString()));
    QString low = textnum::lower(stripped);
    if (low.isEmpty())
        return stripped;

    if (low.startsWith(kExplorer)) {
        const QString rest = textnum::strip(stripped.mid(kExplorer.size()));
        if (rest.isEmpty())
            return QDir::homePath();
        const QStringList args = explorerArguments(rest);
        // Every argument is checked although only the first is translated, so "explorer.exe
        // shell:RecycleBinFolder C:\x" is refused as a whole.
        for (const QString &arg : args) {
            if (!textnum::lower(arg).startsWith(QLatin1String("shell:"))) {
                qCWarning(lcMacos).noquote()
                    << QStringLiteral("Blocked unsafe explorer.exe arguments: ") + core::loggable_url(stripped);
                // The text still begins with "explorer.exe", and open_file recognises the refusal
                // by that.
                return stripped;
            }
        }
        // The trimmed rest is not empty, so there is at least one argument. For example,
        // explorer.exe "shell:RecycleBinFolder" goes on as "shell:recyclebinfolder" and becomes
        // MAC_TRASH.
        low = textnum::lower(args.first());
    }
    return applyTable(low, stripped);
}

bool is_network_target(const std::optional<QString> &target)
{
    // Looks at the text untrimmed; one with a leading blank takes the longer way through the
    // rules.
    if (target && isRootedLocalText(*target))
        return false;
    return _is_network_target_by_rules(target);
}

bool _is_network_target_by_rules(const std::optional<QString> &target)
{
    const QString orig = textnum::strip(target.value_or(QString()));
    const QString low = textnum::lower(orig);
    if (core::is_network_path(orig))
        return true;
    if (low.startsWith(QLatin1String("file://")) && !low.startsWith(QLatin1String("file:///"))
        && !low.startsWith(QLatin1String("file://localhost/")))
        return true;
    return std::any_of(NETWORK_SCHEMES.begin(), NETWORK_SCHEMES.end(),
                       [&low](const char *scheme) { return low.startsWith(QLatin1String(scheme)); });
}

QString system_settings_app()
{
    const QStringList candidates{QStringLiteral("/System/Applications/System Settings.app"),
                                 QStringLiteral("/System/Applications/System Preferences.app"),
                                 QStringLiteral("/Applications/System Preferences.app")};
    // When none exists the newest name still comes back, and open_file then reports it as a
    // missing file.
    return firstExistingUnder(system_root(), candidates).value_or(candidates.first());
}

QString system_app(const QString &name)
{
    // "Utilities/Terminal" is tried as "/System/Applications/Utilities/Terminal.app", then as
    // "/Applications/Utilities/Terminal.app".
    const QStringList candidates{QStringLiteral("/System/Applications/") + name + QStringLiteral(".app"),
                                 QStringLiteral("/Applications/") + name + QStringLiteral(".app")};
    return firstExistingUnder(system_root(), candidates).value_or(candidates.first());
}

std::optional<QString> _first_existing(const QStringList &paths)
{
    // The empty root tests the candidates as given, so system_root() does not move them.
    return firstExistingUnder(QString(), paths);
}

std::optional<QString> _existing_absolute(const std::optional<QString> &path_str)
{
    if (!path_str || textnum::is_blank(*path_str) || path_str->contains(QChar(u'\0')))
        return std::nullopt;
    QString path = *path_str;
    // Only "~" and "~/" are expanded: mid(1) keeps the slash, so "~/a" becomes the home folder
    // plus "/a". "~name/a" stays relative and is refused below.
    if (path == QLatin1String("~"))
        path = QDir::homePath();
    else if (path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    if (!QDir::isAbsolutePath(path) || !exists(path))
        return std::nullopt;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty if the item has vanished since the test above.
    if (resolved.isEmpty())
        return std::nullopt;
    return resolved;
}

} // namespace kestrune::platform::macos
