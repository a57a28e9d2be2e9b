// The Windows class's shell entries against the registry stand-in: the
// user's known folders and the system-icon catalog, the file manager's
// send-to-workspace menu and the workspace file type. Registry checks
// compare the whole tree below the keys the program owns.

#include "base/models.h"
#include "base/profile.h"
#include "platform/native/shell/known_folders.h"
#include "platform/native/win32/package_identity.h"
#include "platform/native/win32/registry_standin.h"
#include "platform/native/shell/shell_notify.h"
#include "platform/windows.h"

#include "support/test_env.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QUuid>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using platform::PlatformProfile;
using platform::ScopedProfile;
using platform::WindowsIntegration;
using platform::native::RegistryHive;

namespace {

const QUuid kDocumentsId(0xFDD39AD0, 0x238F, 0x46AF, 0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7);
const QUuid kVideosId(0x18989B1D, 0x99B5, 0x455B, 0x84, 0x1C, 0xAB, 0x7C, 0x74, 0xE4, 0xDD, 0xFC);

class LogCapture
{
public:
    LogCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    const QStringList &lines() const { return s_lines; }
    bool contains(const QString &text) const
    {
        for (const QString &line : s_lines) {
            if (line.contains(text))
                return true;
        }
        return false;
    }

private:
    static void handler(QtMsgType, const QMessageLogContext &, const QString &message) { s_lines.append(message); }
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// The windows profile over a fresh registry file, a package identity, a
// known-folder service and a shell that records its change notices.
class ShellEntries : public ::testing::Test
{
protected:
    explicit ShellEntries(bool packaged = false)
        : m_profile(PlatformProfile::windows)
        , m_file(test::makeTempDir("reg") + "/registry.json")
        , m_registry(std::make_shared<platform::native::FileRegistryStandIn>(m_file))
        , m_package(std::make_shared<platform::native::StandInPackageIdentity>(packaged))
        , m_folders(std::make_shared<platform::native::StandInKnownFolders>())
        , m_notify(std::make_shared<platform::native::StandInShellNotify>())
    {
        platform::native::set_registry_api(m_registry);
        platform::native::set_package_identity_api(m_package);
        platform::native::set_known_folders_api(m_folders);
        platform::native::set_shell_notify_api(m_notify);
    }
    ~ShellEntries() override
    {
        platform::native::set_registry_api(nullptr);
        platform::native::set_package_identity_api(nullptr);
        platform::native::set_known_folders_api(nullptr);
        platform::native::set_shell_notify_api(nullptr);
    }

    // Every key of the current user's hive below `prefix` (the prefix's own
    // key included), one line per key with its values, in a fixed order:
    // "<key path>" then "  <value name>=<type>:<data>".
    QStringList tree(const QString &prefix = QStringLiteral("Software\\Classes")) const
    {
        QFile file(m_file);
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = file.readAll();
        const nlohmann::json keys = nlohmann::json::parse(bytes.constData(), bytes.constData() + bytes.size());
        const std::string own = ("HKCU\\" + prefix.toLower()).toStdString();
        QMap<QString, QStringList> lines;
        for (auto it = keys.begin(); it != keys.end(); ++it) {
            const std::string &id = it.key();
            if (id != own && id.rfind(own + "\\", 0) != 0)
                continue;
            QStringList values;
            for (auto value = it.value()["values"].begin(); value != it.value()["values"].end(); ++value) {
                values.append(QStringLiteral("  %1=%2:%3")
                                  .arg(QString::fromStdString(value.key()),
                                       QString::fromStdString(value.value().value("type", "")),
                                       QString::fromStdString(value.value().value("data", ""))));
            }
            values.sort();
            lines.insert(QString::fromStdString(id), values);
        }
        QStringList out;
        for (auto it = lines.cbegin(); it != lines.cend(); ++it)
            out << it.key() << it.value();
        return out;
    }

    ScopedProfile m_profile;
    QString m_file;
    std::shared_ptr<platform::native::FileRegistryStandIn> m_registry;
    std::shared_ptr<platform::native::StandInPackageIdentity> m_package;
    std::shared_ptr<platform::native::StandInKnownFolders> m_folders;
    std::shared_ptr<platform::native::StandInShellNotify> m_notify;
};

class PackagedShellEntries : public ShellEntries
{
protected:
    PackagedShellEntries() : ShellEntries(true) {}
};

core::Workspace workspace(std::optional<qint64> id, const QString &name)
{
    core::Workspace entry;
    entry.id = id;
    entry.name = name;
    return entry;
}

QString program_in_shell_form()
{
    return QString(platform::running_executable_path()).replace('/', '\\');
}

// The tree one synchronisation writes for (id, label) entries, in the
// stand-in's lower-cased key ids.
QStringList expected_menu_tree(const QList<std::pair<qint64, QString>> &entries)
{
    const QString program = '"' + program_in_shell_form() + '"';
    QMap<QString, QStringList> keys;
    for (const char *root_text : platform::CONTEXT_MENU_ROOTS) {
        const QString root = QString("HKCU\\") + QString(root_text).toLower();
        const QString param = QString(root_text).contains("Background") ? "%V" : "%1";
        keys.insert(root, {"  icon=sz:" + program, "  muiverb=sz:Send to Kestrune Workspace", "  subcommands=sz:"});
        keys.insert(root + "\\shell", {});
        for (const auto &[id, label] : entries) {
            const QString item = root + "\\shell\\ws_" + QString::number(id);
            keys.insert(item, {"  icon=sz:" + program, "  muiverb=sz:" + label});
            keys.insert(item + "\\command",
                        {"  =sz:" + program + " --send-to-workspace " + QString::number(id) + " \"" + param + '"'});
        }
    }
    QStringList out;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it)
        out << it.key() << it.value();
    return out;
}

QStringList menu_tree_of(const QStringList &whole)
{
    // The three roots lie below different parents; keep only their lines.
    QStringList out;
    bool inside = false;
    for (const QString &line : whole) {
        if (!line.startsWith("  ")) {
            inside = false;
            for (const char *root : platform::CONTEXT_MENU_ROOTS) {
                const QString id = QString("HKCU\\") + QString(root).toLower();
                inside = inside || line == id || line.startsWith(id + "\\");
            }
        }
        if (inside)
            out << line;
    }
    return out;
}

} // namespace

// ---- known folders and the catalog ------------------------------------------------

TEST_F(ShellEntries, KnownFolderKeysAreTrimmedAndCaseBlindUnknownOnesKept)
{
    m_folders->set_path(kDocumentsId, "/srv/docs");
    const QString home = QDir::homePath();
    struct Row
    {
        const char *key;
        QString path;
    };
    const QList<Row> rows{
        {"documents", "/srv/docs"},
        {" Documents ", "/srv/docs"},
        {"DOCUMENTS", "/srv/docs"},
        {"\tdocuments\n", "/srv/docs"},
        // The service has no answer for these: the English fallback names.
        {"videos", home + "/Videos"},
        {"Pictures", home + "/Pictures"},
        {"downloads", home + "/Downloads"},
        // Outside the table the key is joined to home exactly as passed.
        {"Desktop ", home + "/Desktop "},
        {"desktop", home + "/desktop"},
        {"", home},
    };
    WindowsIntegration object;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(object.get_known_folder_path(row.key), row.path);
    }
}

TEST_F(ShellEntries, KnownFolderServiceIsAskedOnlyForTableKeys)
{
    m_folders->set_path(kVideosId, "");
    WindowsIntegration object;
    EXPECT_EQ(object.get_known_folder_path("Desktop"), QDir::homePath() + "/Desktop");
    EXPECT_EQ(m_folders->questions(), 0);
    // An empty answer counts as none.
    EXPECT_EQ(object.get_known_folder_path("videos"), QDir::homePath() + "/Videos");
    EXPECT_EQ(m_folders->questions(), 1);
}

// A class that places the personal folders itself.
class OwnFolders : public WindowsIntegration
{
public:
    QString get_known_folder_path(const QString &key) const override { return "/own/" + key; }
};

TEST_F(ShellEntries, CatalogHasFifteenDistinctIdsAndAsksFoldersThroughTheClass)
{
    m_folders->set_path(kDocumentsId, "/srv/docs");
    WindowsIntegration object;
    const QList<platform::SystemIconDescriptor> first = object.get_windows_system_icons();
    ASSERT_EQ(first.size(), 15);
    QSet<QString> ids;
    for (const platform::SystemIconDescriptor &entry : first)
        ids.insert(entry.id);
    EXPECT_EQ(ids.size(), 15);
    EXPECT_EQ(first[5].target, "/srv/docs");
    EXPECT_EQ(first[8].target, QDir::homePath() + "/Videos");
    EXPECT_EQ(object.get_windows_system_icons(), first);

    const QList<platform::SystemIconDescriptor> own = OwnFolders().get_windows_system_icons();
    const QStringList personal{"documents", "pictures", "music", "videos", "downloads"};
    for (qsizetype i = 0; i < own.size(); ++i) {
        SCOPED_TRACE(own[i].id.toStdString());
        if (personal.contains(own[i].id))
            EXPECT_EQ(own[i].target, "/own/" + own[i].id);
        else
            EXPECT_EQ(own[i], first[i]);
    }
}

// ---- the send-to-workspace menu -------------------------------------------------------

TEST_F(ShellEntries, MenuSyncWritesTheWholeTreeAndTwiceIsLikeOnce)
{
    ASSERT_TRUE(QFileInfo::exists(platform::running_executable_path()));
    const QList<core::Workspace> list{workspace(7, "Alpha"), workspace(3, "Beta")};
    WindowsIntegration object;
    LogCapture log;
    ASSERT_TRUE(object.sync_explorer_context_menu(list));
    const QStringList once = tree();
    EXPECT_EQ(menu_tree_of(once), expected_menu_tree({{7, "Alpha"}, {3, "Beta"}}));
    EXPECT_TRUE(log.contains("Explorer cascading context menu synced with 2 workspaces."));
    ASSERT_TRUE(object.sync_explorer_context_menu(list));
    EXPECT_EQ(tree(), once);
}

TEST_F(ShellEntries, MenuCommandsNameTheBuiltProgramAndTheBackgroundTakesV)
{
    WindowsIntegration object;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(7, "Alpha")}));
    const QString program = '"' + program_in_shell_form() + '"';
    struct Row
    {
        int root;
        const char *ending;
    };
    for (const Row &row : {Row{0, " \"%1\""}, Row{1, " \"%V\""}, Row{2, " \"%1\""}}) {
        SCOPED_TRACE(platform::CONTEXT_MENU_ROOTS[row.root]);
        QString command;
        ASSERT_FALSE(m_registry->read_string(RegistryHive::current_user,
                                             QString(platform::CONTEXT_MENU_ROOTS[row.root]) + "\\Shell\\ws_7\\command",
                                             "", &command));
        EXPECT_EQ(command, program + " --send-to-workspace 7" + row.ending);
        QString icon;
        ASSERT_FALSE(m_registry->read_string(RegistryHive::current_user, platform::CONTEXT_MENU_ROOTS[row.root], "Icon", &icon));
        EXPECT_EQ(icon, program);
    }
}

TEST_F(ShellEntries, MenuSyncDropsADeletedWorkspaceAndSkipsAnIdlessEntry)
{
    WindowsIntegration object;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(7, "Alpha"), workspace(3, "Beta")}));
    LogCapture log;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(3, "Beta"), workspace(std::nullopt, "Loose"),
                                                   workspace(9, "")}));
    EXPECT_EQ(menu_tree_of(tree()), expected_menu_tree({{3, "Beta"}, {9, "Workspace"}}));
    EXPECT_TRUE(log.contains("Explorer cascading context menu synced with 3 workspaces."));
}

TEST_F(ShellEntries, MenuLabelsHoldNoResourceReferenceNorControls)
{
    struct Row
    {
        QString name;
        QString label;
    };
    const QList<Row> rows{
        {"Projets d'été", "Projets d'été"},
        {"", "Workspace"},
        {"@\\\\host\\share\\x.dll,-1", "\\\\host\\share\\x.dll,-1"},
        {"@@twice", "twice"},
        {"@", "Workspace"},
        {"\n@hidden", "hidden"},
        {"a\nb\tc\x1b[0m\x7f", "abc[0m"},
        {QString("x") + QChar(0x85) + QChar(0x9F) + "y", "xy"},
        {"mail@home", "mail@home"},
        {" @spaced", " @spaced"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name.toStdString());
        EXPECT_EQ(platform::send_to_menu_label(row.name), row.label);
    }
    WindowsIntegration object;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(4, "@evil\r\n")}));
    QString written;
    ASSERT_FALSE(m_registry->read_string(RegistryHive::current_user,
                                         QString(platform::CONTEXT_MENU_ROOTS[2]) + "\\Shell\\ws_4", "MUIVerb", &written));
    EXPECT_EQ(written, "evil");
}

TEST_F(ShellEntries, EmptyListOrDisabledRemovesTheMenu)
{
    const QString other = "Software\\Classes\\Directory\\shell\\Other";
    ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, other, "", "keep"));
    WindowsIntegration object;
    struct Row
    {
        const char *name;
        QList<core::Workspace> list;
        bool enabled;
    };
    const QList<Row> rows{
        {"empty list", {}, true},
        {"switched off", {workspace(1, "One")}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(object.sync_explorer_context_menu({workspace(1, "One")}));
        ASSERT_FALSE(menu_tree_of(tree()).isEmpty());
        EXPECT_TRUE(object.sync_explorer_context_menu(row.list, row.enabled));
        EXPECT_EQ(menu_tree_of(tree()), QStringList());
        EXPECT_TRUE(m_registry->key_exists(RegistryHive::current_user, other));
    }
    // Nothing left to remove is no failure.
    EXPECT_TRUE(object.remove_explorer_context_menu());
    EXPECT_TRUE(object.sync_explorer_context_menu({}));
}

TEST_F(ShellEntries, StaleEntryThatCannotBeClearedStaysAndTheSyncGoesOn)
{
    const QString stale = QString(platform::CONTEXT_MENU_ROOTS[0]) + "\\Shell\\ws_5";
    ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, stale + "\\extra", "x", "y"));
    ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, stale + "\\command", "", "old"));
    WindowsIntegration object;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(5, "Five")}));
    QString command;
    ASSERT_FALSE(m_registry->read_string(RegistryHive::current_user, stale + "\\command", "", &command));
    EXPECT_TRUE(command.endsWith("--send-to-workspace 5 \"%1\""));
    EXPECT_TRUE(m_registry->key_exists(RegistryHive::current_user, stale + "\\extra"));
    // The removal walks below it.
    EXPECT_TRUE(object.remove_explorer_context_menu());
    EXPECT_EQ(menu_tree_of(tree()), QStringList());
}

TEST_F(ShellEntries, UndeletableMenuKeyEndsTheRemovalAndIsReported)
{
    WindowsIntegration object;
    ASSERT_TRUE(object.sync_explorer_context_menu({workspace(5, "Five"), workspace(6, "Six")}));
    m_registry->set_read_only(RegistryHive::current_user, QString(platform::CONTEXT_MENU_ROOTS[1]) + "\\Shell\\ws_5", true);
    LogCapture log;
    EXPECT_FALSE(object.remove_explorer_context_menu());
    EXPECT_TRUE(log.contains("Failed to remove explorer context menu"));
    // Everything else went.
    EXPECT_FALSE(m_registry->key_exists(RegistryHive::current_user, platform::CONTEXT_MENU_ROOTS[0]));
    EXPECT_FALSE(m_registry->key_exists(RegistryHive::current_user, QString(platform::CONTEXT_MENU_ROOTS[1]) + "\\Shell\\ws_6"));
    EXPECT_FALSE(m_registry->key_exists(RegistryHive::current_user, platform::CONTEXT_MENU_ROOTS[2]));
}

TEST_F(ShellEntries, RefusedMenuWriteStopsTheSync)
{
    m_registry->set_read_only(RegistryHive::current_user, QString(platform::CONTEXT_MENU_ROOTS[1]), true);
    LogCapture log;
    EXPECT_FALSE(WindowsIntegration().sync_explorer_context_menu({workspace(1, "One")}));
    EXPECT_TRUE(log.contains("Failed to sync explorer context menu: "));
    // What came before the refused key stays.
    EXPECT_TRUE(m_registry->key_exists(RegistryHive::current_user, QString(platform::CONTEXT_MENU_ROOTS[0]) + "\\Shell\\ws_1"));
    EXPECT_FALSE(m_registry->key_exists(RegistryHive::current_user, QString(platform::CONTEXT_MENU_ROOTS[2])));
}

TEST_F(PackagedShellEntries, PackageWritesNoMenuButStillRemovesOne)
{
    for (const char *root : platform::CONTEXT_MENU_ROOTS)
        ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, QString(root) + "\\Shell\\ws_1\\command", "", "k"));
    const QStringList before = tree();
    WindowsIntegration object;
    EXPECT_FALSE(object.sync_explorer_context_menu({workspace(2, "Two")}));
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(object.remove_explorer_context_menu());
    EXPECT_EQ(menu_tree_of(tree()), QStringList());
}

// ---- the workspace file type ------------------------------------------------------

TEST_F(ShellEntries, AssociationTwiceWritesTheSameTreeAndNotifiesTheShell)
{
    const QString exe = platform::running_executable_path();
    ASSERT_EQ(platform::workspace_file_icon_path(exe), exe) << "no icon files beside the test program";
    const QString program = '"' + program_in_shell_form() + '"';
    const QStringList expected{
        "HKCU\\software\\classes",
        "HKCU\\software\\classes\\.kestrune",
        "  =sz:Kestrune.Workspace",
        "HKCU\\software\\classes\\kestrune.workspace",
        "  =sz:Kestrune Shared Workspace",
        "HKCU\\software\\classes\\kestrune.workspace\\defaulticon",
        "  =sz:" + program + ",0",
        "HKCU\\software\\classes\\kestrune.workspace\\shell",
        "HKCU\\software\\classes\\kestrune.workspace\\shell\\open",
        "HKCU\\software\\classes\\kestrune.workspace\\shell\\open\\command",
        "  =sz:" + program + " \"%1\"",
    };
    WindowsIntegration object;
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_TRUE(object.register_kestrune_file_association());
        EXPECT_EQ(tree(), expected);
        EXPECT_EQ(m_notify->calls().size(), round);
    }
    EXPECT_EQ(m_notify->calls().first(), (std::pair<long, unsigned>{0x08000000, 0}));
}

TEST_F(ShellEntries, FileTypeIconIsTheProgramsOwnFile)
{
    const QString dir = test::makeTempDir("install");
    const QString exe = dir + "/kestrune";
    ASSERT_TRUE(test::writeFile(exe, "x"));
    struct Row
    {
        const char *name;
        QStringList files;
        QString icon;
    };
    const QList<Row> rows{
        {"nothing beside it", {}, exe},
        {"program icon only", {"assets/kestrune_icon.ico"}, dir + "/assets/kestrune_icon.ico"},
        {"bundled file icon", {"_internal/assets/kestrune_file.ico", "assets/kestrune_icon.ico"},
         dir + "/_internal/assets/kestrune_file.ico"},
        {"file icon first", {"assets/kestrune_file.ico", "_internal/assets/kestrune_file.ico"},
         dir + "/assets/kestrune_file.ico"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(dir + "/assets").removeRecursively();
        QDir(dir + "/_internal").removeRecursively();
        for (const QString &file : row.files) {
            QDir(dir).mkpath(QFileInfo(dir + '/' + file).path());
            ASSERT_TRUE(test::writeFile(dir + '/' + file, "ico"));
        }
        EXPECT_EQ(platform::workspace_file_icon_path(exe), row.icon);
    }
}

TEST_F(ShellEntries, RemovalKeepsAnotherProgramsExtensionKey)
{
    WindowsIntegration object;
    ASSERT_TRUE(object.register_kestrune_file_association());
    ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, platform::REG_EXTENSION_KEY, "", "Other.Document"));
    ASSERT_FALSE(m_registry->write_string(RegistryHive::current_user, QString(platform::REG_EXTENSION_KEY) + "\\OpenWithProgids",
                                          "Other.Document", ""));
    const int notices = m_notify->calls().size();
    EXPECT_TRUE(object.remove_kestrune_file_association());
    EXPECT_EQ(tree(), (QStringList{"HKCU\\software\\classes", "HKCU\\software\\classes\\.kestrune",
                                   "  =sz:Other.Document", "HKCU\\software\\classes\\.kestrune\\openwithprogids",
                                   "  other.document=sz:"}));
    EXPECT_EQ(m_notify->calls().size(), notices) << "no notice follows a removal";
}

TEST_F(ShellEntries, RemovalOfOurAssociationAndOfNothing)
{
    WindowsIntegration object;
    ASSERT_TRUE(object.register_kestrune_file_association());
    EXPECT_TRUE(object.remove_kestrune_file_association());
    EXPECT_EQ(tree(), QStringList{"HKCU\\software\\classes"});
    LogCapture log;
    EXPECT_TRUE(object.remove_kestrune_file_association());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(ShellEntries, RefusedAssociationWriteIsReportedAndNotNotified)
{
    m_registry->set_read_only(RegistryHive::current_user, platform::REG_PROGID_KEY, true);
    LogCapture log;
    EXPECT_FALSE(WindowsIntegration().register_kestrune_file_association());
    EXPECT_TRUE(log.contains("Failed to register .kestrune file association: "));
    EXPECT_TRUE(m_notify->calls().isEmpty());
    // The extension key was written before the refusal and stays.
    EXPECT_TRUE(m_registry->key_exists(RegistryHive::current_user, platform::REG_EXTENSION_KEY));
}

TEST_F(PackagedShellEntries, PackageDeclaresItsFileTypeItself)
{
    WindowsIntegration object;
    EXPECT_TRUE(object.register_kestrune_file_association());
    EXPECT_EQ(tree(), QStringList());
    EXPECT_TRUE(m_notify->calls().isEmpty());
}

} // namespace KESTRUNE_TEST_FILE
