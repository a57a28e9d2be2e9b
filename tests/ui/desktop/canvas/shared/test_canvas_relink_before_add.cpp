// Every road by which an outside path becomes a desktop item first offers it
// to a missing item with a matching fingerprint. When the user relinks, the
// missing item points at the path and nothing new is added, nor counted as
// already there.

#include "core/engine/fingerprint.h"
#include "base/profile.h"
#include "support/event_wait.h"
#include "support/prompts/prompt_script.h"
#include "support/qt_printers.h"
#include "ui/desktop/icon/desktop_icon.h"
#include "ui/desktop/drops/drop_preparer.h"

#include "ui/desktop/canvas/canvas_stage.h"

#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

#include <functional>
#include <memory>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using ui::PromptAnswer;
using ui::PromptKind;

namespace {

// Sets up a workspace whose one item has lost its target but carries the fingerprint of a real
// folder, then hands that folder to the canvas through different entry points while a script
// answers the prompts. SetUp stores the item, its fingerprint and an open missing event before it
// calls canvas(). A test then queues an answer in a PromptScript, triggers the add and compares
// the stored targets with the expected paths. The parameterised suites share one test body, so a
// further road needs a method and a row, not a new test.
class RelinkBeforeAdd : public test::CanvasStage
{
protected:
    void SetUp() override
    {
        CanvasStage::SetUp();
        // canonicalFilePath() resolves symbolic links and returns an empty string for a path that
        // does not exist, so this must follow the base SetUp. Paths built on the result can be
        // compared as plain strings.
        m_root = QFileInfo(m_dir).canonicalFilePath();
        for (int i = 0; i < 4; ++i)
            test::writeFile(m_root + QStringLiteral("/New/Photos/photo-%1.jpg").arg(i), "x");
        m_candidate = m_root + QStringLiteral("/New/Photos");
        m_old = m_root + QStringLiteral("/Old/Photos");
        // A second path that resembles no missing item, so the mixed roads can show that an
        // ordinary file is still added beside a relinked one.
        test::writeFile(m_root + QStringLiteral("/notes.txt"), "n");
        // A missing folder that carries the candidate's own fingerprint.
        const core::DesktopItem item =
            m_engine->add_desktop_item(m_workspace, QStringLiteral("FOLDER"), QStringLiteral("Photos"), m_old, 40, 80);
        m_missing = *item.id;
        // The folder must be on disk by now, because the optional result is dereferenced without a
        // check.
        const core::DnaRecord dna = *core::compute_dna(m_candidate);
        m_engine->update_item_tracking_metadata(m_missing, std::nullopt, std::nullopt, QString::fromStdString(dna.dump()));
        // Recorded as unresolved, so the old path still counts as missing when the candidate
        // arrives.
        m_engine->record_file_change_event(QStringLiteral("missing"), m_old, QString(), QStringLiteral("Gone"),
                                           QString(), {}, {}, nullptr, /*is_resolved=*/false);
        canvas();
    }

    QStringList stored_targets() const
    {
        QStringList targets;
        for (const core::DesktopItem &item : m_engine->get_desktop_items(m_workspace))
            targets << item.target_path;
        // Sorted so that the comparison does not depend on the order in which the engine returns
        // items.
        targets.sort();
        return targets;
    }

    // Reads the live icon widgets instead of the database, which exposes a canvas that stored the
    // relink but still shows the old target.
    QStringList shown_targets() const
    {
        QStringList targets;
        for (const ui::desktop::DraggableDesktopIcon *icon : m_canvas->_icon_widgets())
            targets << icon->item().target_path;
        targets.sort();
        return targets;
    }

    void drop_files(const QStringList &paths)
    {
        // The three events hold only a pointer to this object, so it has to outlive them all.
        // sendEvent() delivers synchronously, which makes a stack object sufficient.
        QMimeData md;
        QList<QUrl> urls;
        for (const QString &path : paths)
            urls << QUrl::fromLocalFile(path);
        md.setUrls(urls);
        const QPoint at(500, 300);
        const auto actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
        QDragEnterEvent enter(at, actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &enter);
        QDragMoveEvent move(at, actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &move);
        QDropEvent drop(QPointF(at), actions, &md, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        // The files are read on the drop worker; the offer comes after.
        EXPECT_TRUE(test::run_events_until([&] { return canvas().drops()._drop_preparer()->pending() == 0; }));
    }

    // As a member it takes effect before SetUp runs and lasts for the whole test.
    platform::ScopedProfile m_profile{platform::PlatformProfile::linux};
    QString m_root;
    QString m_candidate;
    QString m_old;
    qint64 m_missing = 0;
};

struct Road
{
    // Names the generated test and also decides whether notes.txt is expected, so renaming
    // "single" changes the check.
    const char *name;
    // Hands the candidate (and notes.txt) to the canvas by one road.
    std::function<void(RelinkBeforeAdd &)> add;
};

// The adding methods are public because the lambdas in the parameter list call them from outside
// the class.
class Roads : public RelinkBeforeAdd, public ::testing::WithParamInterface<Road>
{
public:
    void single()
    {
        // No new item comes back when the path was used for a relink, even though the call did its
        // work.
        EXPECT_EQ(canvas().outside_items().add_external_item_to_workspace(m_workspace, m_candidate), std::nullopt);
    }
    void batch()
    {
        // The returned list holds new items only: two paths go in, the relinked folder is left out
        // and notes.txt remains.
        const QList<core::DesktopItem> added =
            canvas().add_external_items_to_workspace(m_workspace, {m_candidate, m_root + QStringLiteral("/notes.txt")});
        ASSERT_EQ(added.size(), 1);
        EXPECT_EQ(added[0].name, QStringLiteral("notes.txt"));
    }
    void dropped() { drop_files({m_candidate, m_root + QStringLiteral("/notes.txt")}); }
    void searched()
    {
        canvas().pickers()._on_search_items_added({{QStringLiteral("Photos"), m_candidate, QStringLiteral("FOLDER")},
                                         {QStringLiteral("notes.txt"), m_root + QStringLiteral("/notes.txt"),
                                          QStringLiteral("FILE")}});
    }
};

TEST_P(Roads, RelinkingTheMissingItemAddsNothingForThatPath)
{
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(0)); // "Relink"

    GetParam().add(*this);

    // Exactly one question for the whole road, so notes.txt raised none.
    ASSERT_EQ(script->asked().size(), 1);
    EXPECT_EQ(script->asked()[0].title, QStringLiteral("Match Found"));
    // Looked up by the id from SetUp, which proves the old item was changed in place and not
    // replaced.
    EXPECT_EQ(m_engine->get_desktop_item_by_id(m_missing)->target_path, m_candidate);
    QStringList expected{m_candidate};
    // Only the single road leaves out notes.txt. The batch road, for example, expects New/Photos
    // and notes.txt.
    if (std::string(GetParam().name) != "single")
        expected << m_root + QStringLiteral("/notes.txt");
    expected.sort();
    EXPECT_EQ(stored_targets(), expected);
    // The relinked icon is shown at its new target, and nothing is reported
    // as already on the workspace.
    EXPECT_EQ(shown_targets(), expected);
    EXPECT_FALSE(canvas().toasts().text().contains(QStringLiteral("Already Exists")));
}

// The downcasts are valid because the test body passes its own Roads object to the lambda.
INSTANTIATE_TEST_SUITE_P(All, Roads,
                         ::testing::Values(Road{"single", [](RelinkBeforeAdd &t) { static_cast<Roads &>(t).single(); }},
                                           Road{"batch", [](RelinkBeforeAdd &t) { static_cast<Roads &>(t).batch(); }},
                                           Road{"drop", [](RelinkBeforeAdd &t) { static_cast<Roads &>(t).dropped(); }},
                                           Road{"search_and_add",
                                                [](RelinkBeforeAdd &t) { static_cast<Roads &>(t).searched(); }}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RelinkBeforeAdd, AddingAsNewKeepsTheMissingItemAndAddsThePath)
{
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(1)); // "Add as new"

    ASSERT_TRUE(canvas().outside_items().add_external_item_to_workspace(m_workspace, m_candidate).has_value());

    EXPECT_EQ(m_engine->get_desktop_item_by_id(m_missing)->target_path, m_old);
    // Both paths share the same root and "/New" sorts before "/Old", so this literal is already in
    // sorted order.
    EXPECT_EQ(stored_targets(), (QStringList{m_candidate, m_old}));
}

// Two paths of one batch or drop that both look like the one missing item:
// once the first took it over it is missing no more, so the second is not
// offered it again and is added as new.
class TwinRoads : public RelinkBeforeAdd, public ::testing::WithParamInterface<bool>
{
};

TEST_P(TwinRoads, ATwinOfARelinkedPathIsNotOfferedTheSameMissingItem)
{
    // The same file names and contents as the candidate, in a folder with the same last component.
    for (int i = 0; i < 4; ++i)
        test::writeFile(m_root + QStringLiteral("/Copy/Photos/photo-%1.jpg").arg(i), "x");
    const QString twin = m_root + QStringLiteral("/Copy/Photos");
    ASSERT_EQ(core::compute_dna(twin)->dump(), core::compute_dna(m_candidate)->dump()) << "the same fingerprint";
    test::PromptScript script;
    script->expect(PromptKind::Choice, PromptAnswer::pick(0)); // "Relink"

    // The candidate comes first in both lists, so it takes the missing item and the twin is the
    // one added. Only the batch call returns a list whose size can be checked.
    if (GetParam())
        drop_files({m_candidate, twin});
    else
        EXPECT_EQ(canvas().add_external_items_to_workspace(m_workspace, {m_candidate, twin}).size(), 1);

    EXPECT_EQ(script->asked().size(), 1);
    EXPECT_EQ(m_engine->get_desktop_item_by_id(m_missing)->target_path, m_candidate);
    QStringList expected{m_candidate, twin};
    expected.sort();
    EXPECT_EQ(stored_targets(), expected);
}

INSTANTIATE_TEST_SUITE_P(BatchAndDrop, TwinRoads, ::testing::Values(false, true),
                         [](const auto &info) { return std::string(info.param ? "drop" : "batch"); });

} // namespace

} // namespace KESTRUNE_TEST_FILE
