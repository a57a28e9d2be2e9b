// Adding many desktop items in one write block, a few rows per statement.

#include "core/engine/metadata_backfill.h"
#include "support/worlds/engine_fixture.h"

#include <gtest/gtest.h>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using core::DatabaseError;
using core::DesktopItem;
using core::DesktopItemSpec;

namespace {

class EngineItemBatch : public test::EngineFixture
{
protected:
    void SetUp() override { m_ws = addWorkspace(QStringLiteral("Desk")); }

    qint64 m_ws = 0;
};

} // namespace

// Large batches are written several rows per statement: every item must
// still get its own row's id, and a refused row late in the batch must
// take the rows of the statements before it along.
TEST_F(EngineItemBatch, OverSeveralStatementsKeepsIdsAndFailsWhole)
{
    const auto specsOf = [this](int count) {
        QList<DesktopItemSpec> specs;
        for (int i = 0; i < count; ++i)
            specs.append({m_ws, QStringLiteral("LINK"), QStringLiteral("n%1").arg(i), QStringLiteral("https://e/%1").arg(i)});
        return specs;
    };
    const QList<DesktopItem> added = m_engine.add_desktop_items_batch(specsOf(150));
    ASSERT_EQ(added.size(), 150);
    for (int i = 0; i < 150; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(added[i].id);
        const auto stored = m_engine.get_desktop_item_by_id(*added[i].id);
        ASSERT_TRUE(stored);
        EXPECT_EQ(stored->name, added[i].name);
        EXPECT_EQ(stored->item_uuid, added[i].item_uuid);
        if (i > 0) {
            EXPECT_LT(*added[i - 1].id, *added[i].id);
        }
    }

    QList<DesktopItemSpec> refused = specsOf(150);
    refused[140].workspace_id = 9999;
    EXPECT_THROW(m_engine.add_desktop_items_batch(refused), DatabaseError);
    EXPECT_EQ(countRows(QStringLiteral("workspace_desktop_items")), 150);
}

} // namespace KESTRUNE_TEST_FILE
