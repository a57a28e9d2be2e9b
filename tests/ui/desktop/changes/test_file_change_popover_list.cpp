// The history popover's list against a real history table: which cards it
// builds and in what order, what each card shows, the count badge and the
// header buttons, the header commands and the card buttons' clicks.

#include "base/models.h"
#include "support/worlds/engine_fixture.h"
#include "support/qt_printers.h"
#include "support/doubles/recording_change_host.h"
#include "ui/desktop/changes/file_change_ui.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QSignalSpy>
#include <QTextDocument>
#include <QVBoxLayout>

#include <memory>
#include <stdexcept>

namespace KESTRUNE_TEST_FILE {

using namespace kestrune;
using namespace kestrune::ui::desktop;

namespace {

// Stands in the expected rows for a gap, which has no rectangle or name of its own; it is compared
// as one more string in the list.
const QString kStretch = QStringLiteral("<stretch>");

// One history entry to store; settled and of kind "renamed" unless told.
struct Entry
{
    explicit Entry(const char *kind = "renamed") : kind(QString::fromLatin1(kind)) {}
    // Each setter returns the entry itself, so a whole chain can be written on a temporary inside
    // the call to record(). That temporary lives only until the end of the statement, so don't
    // keep a reference to the result.
    Entry &titled(const QString &text) { title = text; return *this; }
    Entry &from(const QString &path) { old_path = path; return *this; }
    Entry &to(const QString &path) { new_path = path; return *this; }
    Entry &saying(const QString &text) { message = text; return *this; }
    Entry &on(const QStringList &names) { workspaces = names; return *this; }
    Entry &in(const QStringList &names) { folders = names; return *this; }
    Entry &open() { resolved = false; return *this; }
    // Takes the state as a value for the table-driven tests; open() is the shorthand for false.
    Entry &settled(bool yes) { resolved = yes; return *this; }

    QString kind;
    QString title;
    QString old_path;
    QString new_path;
    QString message;
    QStringList workspaces;
    QStringList folders;
    // Entries count as settled by default, so a test that wants an open one must say so with
    // open() or settled(false).
    bool resolved = true;
};

// Runs the real engine, notifier and popover over one history table, with only the host replaced
// by a recorder. A test writes rows, calls refresh_events() and then inspects the cards, because
// writing a row through record() or exec() does not by itself bring the popover up to date.
class PopoverList : public kestrune::test::EngineFixture
{
protected:
    PopoverList()
    {
        // The notifier has to exist first, since the popover is built on a raw pointer to it.
        m_notifier = std::make_unique<FileChangeNotifier>(m_db, &m_engine, &m_host);
        m_popover = std::make_unique<FileChangeHistoryPopover>(m_notifier.get());
    }

    ~PopoverList() override
    {
        // The popover goes before the notifier it points to. Deferred deletes still waiting are
        // then delivered by hand, as the tests run no event loop that would do it, and nothing is
        // left over for the next test.
        m_popover.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Stores the entry through the engine and returns the row's id, which setColumn() and
    // resolve_file_change_event() need. The engine takes both paths before the title and message,
    // unlike the order in which the chains are usually written.
    qint64 record(const Entry &e)
    {
        return m_engine.record_file_change_event(e.kind, e.old_path, e.new_path, e.title, e.message, e.workspaces,
                                                 e.folders, nullptr, e.resolved);
    }

    // Writes one column directly, past the engine, for values record() has no argument for, such
    // as a fixed date, the read flag or broken JSON. The column name is pasted into the text
    // because SQL placeholders can stand for values only; an invalid QVariant is bound as NULL.
    void setColumn(qint64 id, const QString &column, const QVariant &value)
    {
        exec(QStringLiteral("UPDATE file_change_events SET %1 = ? WHERE id = ?").arg(column), {value, id});
    }

    // Walks the layout rather than the child widgets, so the result is in display order and leaves
    // out replaced cards that still wait for deletion. Items that are not cards are skipped: a
    // spacer has a null widget(), and qobject_cast turns both null and other widget types into
    // null.
    QList<EventCard *> cards() const
    {
        QList<EventCard *> found;
        QVBoxLayout *layout = m_popover->list_layout();
        for (int i = 0; i < layout->count(); ++i) {
            if (auto *card = qobject_cast<EventCard *>(layout->itemAt(i)->widget()))
                found << card;
        }
        return found;
    }

    // Uses EXPECT because gtest's ASSERT macros need a function that returns void. On an empty
    // list value(0) yields null instead of failing hard, so callers check the pointer before using
    // it.
    EventCard *onlyCard()
    {
        const QList<EventCard *> all = cards();
        EXPECT_EQ(all.size(), 1);
        return all.value(0);
    }

    // The title row's parts by the names they go by, in their order across
    // the card, with "<stretch>" for the gap that puts the age at the right
    // edge; checked to follow each other with the row's 6 px gaps.
    static QStringList titleShape(const EventCard *card)
    {
        // The rectangles belong to the card's current size, so the tests resize the card before
        // asking for its shape.
        const EventCard::Parts p = card->parts();
        QStringList shape{QStringLiteral("CardTitleLabel")};
        // QRect::right() is the last pixel inside the rectangle, so +1 gives the first free one
        // and +6 the gap. A title whose right() is 99 puts the next part at 106.
        int next = p.title.right() + 1 + 6;
        // The order of this list is the order demanded on screen. An absent part has an empty
        // rectangle and leaves next unchanged, so a tag without a dot must start exactly where the
        // dot would have been.
        for (const auto &[name, rect] : {std::pair{"CardUnreadDot", p.dot}, std::pair{"CardResolvedTag", p.tag}}) {
            if (rect.isEmpty())
                continue;
            EXPECT_EQ(rect.left(), next) << name;
            next = rect.right() + 1 + 6;
            shape << QLatin1String(name);
        }
        // Added with or without an age, so a row that has no age still ends in the stretch.
        shape << kStretch;
        if (!p.age.isEmpty()) {
            // An 11 px margin, with 1 more because right() is inclusive: on a 444 px wide card the
            // age's last pixel is 432.
            EXPECT_EQ(p.age.right(), card->width() - 11 - 1) << "the age ends at the column's right";
            shape << QStringLiteral("CardTimeLabel");
        }
        return shape;
    }

    // The path row's parts likewise: the path at the left, else a stretch,
    // then the chips ending at the right edge; empty when there is no row.
    static QStringList metaShape(const EventCard *card)
    {
        const EventCard::Parts p = card->parts();
        QStringList shape;
        // With a path the row starts with it and no stretch is listed, even if chips follow; chips
        // alone get the stretch in front. With neither, the list stays empty, which the path cases
        // use for "no row".
        if (!p.path.isEmpty())
            shape << QStringLiteral("CardPathLabel");
        else if (!p.chips.isEmpty())
            shape << kStretch;
        for (const QRect &chip : p.chips) {
            Q_UNUSED(chip);
            shape << QStringLiteral("CardLocationChip");
        }
        if (!p.chips.isEmpty()) {
            // Only the last chip is measured, against the same right edge as the age in the title
            // row.
            EXPECT_EQ(p.chips.constLast().right(), card->width() - 11 - 1);
        }
        return shape;
    }

    // The names come from the card's content, so the number of laid-out chips is compared first;
    // otherwise a name that never got a rectangle would go unnoticed.
    static QStringList chipTexts(const EventCard *card)
    {
        EXPECT_EQ(card->parts().chips.size(), card->content().locations.size());
        return card->content().locations;
    }

    // Buttons are real child widgets, unlike the painted title, path and chips. findChildren()
    // lists them in child order, which lets the tests match them by index with the rectangles in
    // parts().
    static QList<QPushButton *> buttons(QWidget *card) { return card->findChildren<QPushButton *>(); }

    // Members are destroyed in reverse order, so the host and notifier must stay declared ahead of
    // the popover that depends on them.
    kestrune::test::RecordingChangeHost m_host;
    std::unique_ptr<FileChangeNotifier> m_notifier;
    std::unique_ptr<FileChangeHistoryPopover> m_popover;
};

// ---- the list, the count badge and the header buttons ---------------------

TEST_F(PopoverList, EmptyHistoryShowsOnlyTheEmptyStateAndDisablesTheHeader)
{
    m_popover->refresh_events();

    QVBoxLayout *layout = m_popover->list_layout();
    // The empty box is the sole layout item, so not even a trailing stretch may remain beside it.
    ASSERT_EQ(layout->count(), 1);
    ASSERT_NE(layout->itemAt(0)->widget(), nullptr);
    EXPECT_EQ(layout->itemAt(0)->widget()->objectName(), QStringLiteral("PopoverEmptyBox"));
    // isHidden() reads the badge's own state. isVisible() would be false here whatever the badge
    // did, because the popover itself is not shown.
    EXPECT_TRUE(m_popover->count_badge()->isHidden());
    EXPECT_FALSE(m_popover->btn_mark_read()->isEnabled());
    EXPECT_FALSE(m_popover->btn_clear()->isEnabled());
    EXPECT_EQ(m_popover->_unresolved_count(), 0);
    EXPECT_TRUE(m_popover->entry_texts().isEmpty());
}

TEST_F(PopoverList, OpenAttentionEntriesComeFirstAndTurnTheBadgeAmber)
{
    // Seven settled entries come first, then an open one, a settled one and another open one, so
    // neither age nor insertion order alone can produce the expected list.
    for (int i = 0; i < 7; ++i)
        record(Entry().titled(QStringLiteral("done %1").arg(i)));
    record(Entry("missing").titled(QStringLiteral("gone A")).from(QStringLiteral("/a")).open());
    record(Entry().titled(QStringLiteral("done 7")));
    record(Entry("missing").titled(QStringLiteral("gone B")).from(QStringLiteral("/b")).open());

    m_popover->refresh_events();

    const QStringList titles = m_popover->entry_texts();
    ASSERT_EQ(titles.size(), 10);
    // "done 7" is newer than "gone A" and still follows it: being open outranks age, and within
    // each group the newest comes first.
    EXPECT_EQ(titles.mid(0, 3), (QStringList{"gone B", "gone A", "done 7"}));
    // The badge counts the two open entries that need attention, not the ten listed.
    EXPECT_EQ(m_popover->count_badge()->text(), QStringLiteral("2"));
    EXPECT_EQ(m_popover->count_badge()->property("badgeTone").toString(), QStringLiteral("amber"));
    EXPECT_FALSE(m_popover->count_badge()->isHidden());
    EXPECT_EQ(m_popover->_unresolved_count(), 2);
    EXPECT_TRUE(m_popover->btn_mark_read()->isEnabled());
    EXPECT_TRUE(m_popover->btn_clear()->isEnabled());
}

TEST_F(PopoverList, WithoutAttentionTheBadgeCountsTheListedEntriesInSlate)
{
    // An open entry of a kind that needs no attention is not counted amber.
    record(Entry("moved").titled(QStringLiteral("open move")).open());
    record(Entry().titled(QStringLiteral("done")));
    record(Entry("missing").titled(QStringLiteral("settled")).from(QStringLiteral("/x")));
    // Marks the rows read behind the popover's back, which is what later leaves the mark-read
    // button disabled while the clear button stays enabled for the settled rows.
    exec(QStringLiteral("UPDATE file_change_events SET is_read = 1"));

    m_popover->refresh_events();

    // All three listed entries are counted, the open move among them. The unresolved count is
    // still 0, since the move needs no attention and the missing file is settled.
    EXPECT_EQ(m_popover->count_badge()->text(), QStringLiteral("3"));
    EXPECT_EQ(m_popover->count_badge()->property("badgeTone").toString(), QStringLiteral("slate"));
    EXPECT_FALSE(m_popover->count_badge()->isHidden());
    EXPECT_EQ(m_popover->_unresolved_count(), 0);
    EXPECT_FALSE(m_popover->btn_mark_read()->isEnabled());
    EXPECT_TRUE(m_popover->btn_clear()->isEnabled());
}

TEST_F(PopoverList, BadgeToneChangeReachesItsStyleSheetRule)
{
    // An amber badge matches only the first rule, a slate one matches both and takes the more
    // specific second. Qt does not re-evaluate property selectors when a dynamic property changes,
    // so the new colour appears only if the popover has the badge's style worked out again.
    m_popover->setStyleSheet(QStringLiteral("QLabel#PopoverCountBadge { color: #102030; }"
                                            "QLabel#PopoverCountBadge[badgeTone=\"slate\"] { color: #405060; }"));
    const qint64 open = record(Entry("missing").from(QStringLiteral("/m")).open());
    // A style sheet is applied when a widget is polished, which showing it brings about; the
    // palette checks below depend on that.
    m_popover->show();
    m_popover->refresh_events();
    EXPECT_EQ(m_popover->count_badge()->palette().color(QPalette::WindowText), QColor("#102030"));

    // Settles the only open entry, so the next refresh has nothing left to count in amber and
    // falls back to slate.
    m_engine.resolve_file_change_event(open);
    m_popover->refresh_events();
    EXPECT_EQ(m_popover->count_badge()->property("badgeTone").toString(), QStringLiteral("slate"));
    EXPECT_EQ(m_popover->count_badge()->palette().color(QPalette::WindowText), QColor("#405060"));
}

TEST_F(PopoverList, ListsAtMostFiftyEntriesWithTheOpenOnesFirst)
{
    // Sixty entries against a limit of fifty: all 30 open ones fit and leave 20 places for settled
    // ones. Those go to "done 29" down to "done 10", so the ten oldest drop out.
    for (int i = 0; i < 30; ++i)
        record(Entry().titled(QStringLiteral("done %1").arg(i)));
    for (int i = 0; i < 30; ++i) {
        record(Entry("missing").titled(QStringLiteral("open %1").arg(i)).from(QStringLiteral("/gone/%1").arg(i))
                   .open());
    }

    m_popover->refresh_events();

    const QStringList titles = m_popover->entry_texts();
    ASSERT_EQ(titles.size(), 50);
    EXPECT_EQ(titles.first(), QStringLiteral("open 29"));
    EXPECT_EQ(titles.at(29), QStringLiteral("open 0"));
    EXPECT_EQ(titles.at(30), QStringLiteral("done 29"));
    EXPECT_EQ(titles.last(), QStringLiteral("done 10"));
    // Equals the number of open entries, not the 50 that are listed.
    EXPECT_EQ(m_popover->count_badge()->text(), QStringLiteral("30"));
}

TEST_F(PopoverList, RefreshReplacesTheCardsAndDeletesTheOldOnesLater)
{
    record(Entry().titled(QStringLiteral("first")));
    m_popover->refresh_events();
    // A QPointer turns null when its object is destroyed, so it can tell a card that is merely
    // hidden from one that is gone.
    const QPointer<EventCard> old = onlyCard();
    ASSERT_TRUE(old);

    record(Entry().titled(QStringLiteral("second")));
    m_popover->refresh_events();

    ASSERT_TRUE(old) << "an old card must outlive the refresh that removed it";
    EXPECT_TRUE(old->isHidden());
    EXPECT_EQ(m_popover->entry_texts(), (QStringList{"second", "first"}));
    // Delivers the deferred deletes an event loop would otherwise handle, which proves the old
    // card was scheduled for deletion and not just hidden.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(old);
}

TEST_F(PopoverList, RefreshAskedForDuringARefreshIsIgnored)
{
    record(Entry().titled(QStringLiteral("one")));
    record(Entry().titled(QStringLiteral("two")));

    // Cards are parented to the container as they are built, which the
    // container hears at once: a refresh from there runs inside the rebuild.
    struct Nudge : QObject
    {
        FileChangeHistoryPopover *popover = nullptr;
        int nested = 0;
        bool flag_seen = false;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The count is already above 0 while the first refresh builds its cards, so this
            // condition holds during that rebuild and not before it.
            if (event->type() == QEvent::ChildAdded && popover->refresh_count() > 0) {
                ++nested;
                flag_seen = popover->_refreshing();
                // Must return without rebuilding. If it did rebuild, its new cards would raise
                // ChildAdded again and the calls would nest without end.
                popover->refresh_events();
            }
            // The filter only listens; false passes the event on to the container.
            return false;
        }
    } nudge;
    nudge.popover = m_popover.get();
    m_popover->list_container()->installEventFilter(&nudge);

    m_popover->refresh_events();
    m_popover->list_container()->removeEventFilter(&nudge);

    EXPECT_GT(nudge.nested, 0);
    EXPECT_TRUE(nudge.flag_seen);
    // The nested calls leave no trace in the count, so they are turned away before it is raised.
    EXPECT_EQ(m_popover->refresh_count(), 1);
    EXPECT_EQ(m_popover->entry_texts(), (QStringList{"two", "one"}));
    EXPECT_FALSE(m_popover->_refreshing());
}

TEST_F(PopoverList, FailedReadLeavesNoCardsAndClearsTheRefreshFlag)
{
    record(Entry().titled(QStringLiteral("before")));
    m_popover->refresh_events();
    const QPointer<EventCard> old = onlyCard();

    // Without its table the read throws, in the middle of a refresh that has already begun.
    exec(QStringLiteral("DROP TABLE file_change_events"));
    EXPECT_ANY_THROW(m_popover->refresh_events());

    // The flag has to be cleared on the way out of a failure too, or every later refresh would be
    // taken for a nested one and ignored.
    EXPECT_FALSE(m_popover->_refreshing());
    // The old card is already out of the layout although the read failed, and waits, hidden, for
    // its deferred delete.
    EXPECT_TRUE(cards().isEmpty());
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->isHidden());
}

// ---- what a card shows --------------------------------------------------

struct DotCase
{
    const char *label;
    const char *kind;
    bool resolved;
    bool read;
    // The expected result of titleShape(), stretch included.
    QStringList title_row;
    const char *dot_colour; // "" = no dot
};

TEST_F(PopoverList, TitleRowShowsTheUnreadDotAndTheResolvedTag)
{
    const QStringList dot_and_tag{"CardTitleLabel", "CardUnreadDot", "CardResolvedTag", kStretch, "CardTimeLabel"};
    const QStringList dot_only{"CardTitleLabel", "CardUnreadDot", kStretch, "CardTimeLabel"};
    const QStringList tag_only{"CardTitleLabel", "CardResolvedTag", kStretch, "CardTimeLabel"};
    const QStringList bare{"CardTitleLabel", kStretch, "CardTimeLabel"};
    // An unread entry has a dot, a read one has none. The dot is amber while an entry of an
    // attention kind is open and blue otherwise, so an open move is blue. The tag needs an
    // attention kind that is resolved: a settled move or rename goes without it.
    const DotCase cases[] = {
        {"open missing, unread", "missing", false, false, dot_only, "#F59E0B"},
        {"open relink offer, unread", "relink_offer", false, false, dot_only, "#F59E0B"},
        {"open uninstalled app, unread", "app_uninstalled", false, false, dot_only, "#F59E0B"},
        {"resolved missing, unread", "missing", true, false, dot_and_tag, "#3B82F6"},
        {"resolved missing, read", "missing", true, true, tag_only, ""},
        {"moved, unread", "moved", true, false, dot_only, "#3B82F6"},
        {"open moved, unread", "moved", false, false, dot_only, "#3B82F6"},
        {"resolved renamed, read", "renamed", true, true, bare, ""},
        {"open missing, read", "missing", false, true, bare, ""},
    };
    for (const DotCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Each case starts from an empty table, so that onlyCard() finds just its own entry.
        exec(QStringLiteral("DELETE FROM file_change_events"));
        const qint64 id =
            record(Entry(c.kind).titled(QStringLiteral("T")).from(QStringLiteral("/p")).settled(c.resolved));
        setColumn(id, QStringLiteral("is_read"), c.read ? 1 : 0);
        // A fixed date makes sure there is an age to show, which each expected row ends with.
        setColumn(id, QStringLiteral("created_at"), QStringLiteral("2020-01-02 03:04:05"));
        m_popover->refresh_events();

        EventCard *card = onlyCard();
        ASSERT_NE(card, nullptr);
        // The popover is not shown, so nothing has laid the card out; the test gives it a width
        // and the height the card asks for at that width.
        card->resize(444, card->heightForWidth(444));
        EXPECT_EQ(titleShape(card), c.title_row);
        // An empty colour string starts with its terminating zero, so this is false for the cases
        // without a dot.
        if (*c.dot_colour) {
            ASSERT_TRUE(card->content().unread_dot.has_value());
            EXPECT_EQ(*card->content().unread_dot, QColor(QLatin1String(c.dot_colour)));
            EXPECT_EQ(card->parts().dot.size(), QSize(6, 6));
        } else {
            EXPECT_FALSE(card->content().unread_dot.has_value());
        }
        EXPECT_EQ(card->content().resolved_tag,
                  c.title_row.contains(QStringLiteral("CardResolvedTag")) ? QStringLiteral("Resolved") : QString());
    }
}

TEST_F(PopoverList, TimeLabelShowsTheAgeAndIsLeftOutWithoutOne)
{
    const qint64 dated = record(Entry().titled(QStringLiteral("dated")));
    setColumn(dated, QStringLiteral("created_at"), QStringLiteral("2020-01-02 03:04:05"));
    const qint64 undated = record(Entry().titled(QStringLiteral("undated")));
    // The invalid QVariant stores NULL as the date. The entry still heads the list as the later
    // one stored, so it is all[0] below.
    setColumn(undated, QStringLiteral("created_at"), QVariant());
    m_popover->refresh_events();

    const QList<EventCard *> all = cards();
    ASSERT_EQ(all.size(), 2);
    EXPECT_TRUE(all[0]->content().age.isEmpty());
    EXPECT_TRUE(all[0]->parts().age.isEmpty());
    // The age depends on the current time, so the expected text comes from the same function. The
    // check after it is needed because two empty strings would match as well.
    EXPECT_EQ(all[1]->content().age, _format_relative_time(QStringLiteral("2020-01-02 03:04:05")));
    EXPECT_FALSE(all[1]->content().age.isEmpty());
    EXPECT_FALSE(all[1]->parts().age.isEmpty());
}

TEST_F(PopoverList, CardIconTakesItsColoursFromTheKindsStyle)
{
    record(Entry("missing").from(QStringLiteral("/m")).open());
    m_popover->refresh_events();

    EventCard *card = onlyCard();
    ASSERT_NE(card, nullptr);
    const CardStyleSpec spec = _card_style_spec(QStringLiteral("missing"), false);
    card->resize(444, card->heightForWidth(444));
    // Covers x 13 to 40 and y 10 to 37; the two sample points below are taken from this rectangle.
    EXPECT_EQ(card->parts().icon, QRect(13, 10, 28, 28));
    // The chip's fill shows inside its outline, the card's body outside it.
    QImage seen(card->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is cleared before the card is painted into it.
    seen.fill(Qt::transparent);
    card->render(&seen);
    // Reads the pixel at (16, 24), 3 px inside the icon's left edge at half its height; the next
    // one, at (10, 24), lies 3 px outside the same edge.
    const QColor inside(seen.pixel(13 + 3, 10 + 14));
    const QColor outside(seen.pixel(13 - 3, 10 + 14));
    EXPECT_NE(inside, outside);
    EXPECT_TRUE(card->findChildren<QLabel *>().isEmpty()) << "the card's parts are painted";
}

TEST_F(PopoverList, NamesAndPathsShowAsPlainText)
{
    const QString path = QStringLiteral("/home/u/<b>bold</b> & co/report.txt");
    record(Entry()
               .titled(QStringLiteral("<i>Title</i>"))
               .to(path)
               .saying(QStringLiteral("<u>moved</u>"))
               .on(QStringList{QStringLiteral("<b>Work</b>")}));
    m_popover->refresh_events();

    EventCard *card = onlyCard();
    ASSERT_NE(card, nullptr);
    // Painted as the characters they are: the card holds them as written.
    EXPECT_EQ(m_popover->entry_texts(), QStringList{"<i>Title</i>"});
    EXPECT_EQ(card->content().message, QStringLiteral("<u>moved</u>"));
    EXPECT_EQ(chipTexts(card), QStringList{"<b>Work</b>"});

    // The tool tip over the path line is the whole path, as its characters.
    card->resize(444, card->heightForWidth(444));
    const QRect path_line = card->parts().path;
    ASSERT_FALSE(path_line.isEmpty());
    // Sent straight to the card with a position on the path line, so the test needs no mouse and
    // no tool tip delay.
    QHelpEvent help(QEvent::ToolTip, path_line.center(), card->mapToGlobal(path_line.center()));
    QApplication::sendEvent(card, &help);
    // A tool tip treats text that looks like markup as rich text, so the raw path would lose its
    // tags and show "bold" in bold. The path must therefore arrive escaped.
    EXPECT_EQ(QToolTip::text(), Qt::convertFromPlainText(path));
    // Reads the tip back the way a rich text view would: the escaped "&lt;b&gt;" becomes the
    // characters "<b>" again, and the whole must equal the path.
    QTextDocument shown;
    shown.setHtml(QToolTip::text());
    EXPECT_EQ(shown.toPlainText(), path);
    // The tool tip is shared by the whole application, so it is taken down before another test can
    // meet it.
    QToolTip::hideText();
}

struct PathCase
{
    const char *label;
    QString old_path;
    QString new_path;
    QString message;
    QStringList workspaces;
    // No value means the card must have no path line at all.
    std::optional<QString> shown; // the full path the label stands for
    QStringList meta_row;         // empty: no meta row
};

TEST_F(PopoverList, PathLineIsLeftOutWhenTheMessageAlreadyNamesIt)
{
    // 71 characters, which is over the limit of 50 used for the path line.
    const QString longPath = QStringLiteral("/home/user/Projects/very-long-folder-name/another-level/deeper/file.txt");
    // The new path wins over the old one, is trimmed, and is dropped when the message contains it
    // in any case: "/Docs/Report.PDF" is found in "Now at /docs/report.pdf". A new path of blanks
    // alone counts as none. Dropping the path leaves the chips in place.
    const PathCase cases[] = {
        {"new path preferred", "/old/a.txt", "/new/a.txt", "Renamed.", {}, QStringLiteral("/new/a.txt"),
         {"CardPathLabel"}},
        {"old path when no new", "/old/a.txt", "", "", {}, QStringLiteral("/old/a.txt"), {"CardPathLabel"}},
        {"trimmed", "", "  /new/b.txt \n", "", {}, QStringLiteral("/new/b.txt"), {"CardPathLabel"}},
        {"long path compacted", "", longPath, "", {}, longPath, {"CardPathLabel"}},
        {"message holds it in another case", "", "/Docs/Report.PDF", "Now at /docs/report.pdf", {}, std::nullopt, {}},
        {"message holds it, chips remain", "", "/Docs/R.pdf", "see /DOCS/r.PDF", {"Home"}, std::nullopt,
         {kStretch, "CardLocationChip"}},
        {"path and chips", "", "/x/y.txt", "", {"Home", "Away"}, QStringLiteral("/x/y.txt"),
         {"CardPathLabel", "CardLocationChip", "CardLocationChip"}},
        {"no path, no locations", "", "   ", "", {}, std::nullopt, {}},
    };
    for (const PathCase &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM file_change_events"));
        record(Entry().titled(QStringLiteral("T")).from(c.old_path).to(c.new_path).saying(c.message).on(c.workspaces));
        m_popover->refresh_events();

        EventCard *card = onlyCard();
        ASSERT_NE(card, nullptr);
        card->resize(444, card->heightForWidth(444));
        EXPECT_EQ(!card->parts().path.isEmpty(), c.shown.has_value());
        if (c.shown) {
            EXPECT_EQ(card->content().path_line, _compact_path(*c.shown, 50));
            // The shortened text is only for display; the full path is kept beside it, and the
            // tool tip shows that one.
            EXPECT_EQ(card->content().full_path, *c.shown);
        }
        EXPECT_EQ(metaShape(card), c.meta_row);
        const EventCard::Parts p = card->parts();
        // The row's top is taken from the path, or from the first chip when there is no path. With
        // no chips either, value(0) gives an empty rectangle and the check is skipped.
        const QRect row = p.path.isEmpty() ? p.chips.value(0) : p.path;
        if (!row.isEmpty()) {
            // One pixel lower than the row gap below the message.
            EXPECT_EQ(row.top(), p.message.bottom() + 1 + 4 + 1);
        }
    }
}

struct ChipCase
{
    const char *label;
    // Raw column text rather than a list of names, so that nulls, wrong types and broken JSON can
    // be stored too.
    QString workspaces_json;
    QString folders_json;
    QStringList chips;
};

TEST_F(PopoverList, ChipsKeepTheFirstSpellingOfAtMostTwoNames)
{
    // Names are trimmed and compared without case, workspaces before folders, and the first two
    // are kept. " Home " becomes "Home" and shuts out the folder "home"; "Docs" takes the second
    // place and "More" is cut. Text that is not JSON, or an object in place of a list, gives no
    // names.
    const ChipCase cases[] = {
        {"case duplicates", R"(["Work", "work", "Photos", "Archive"])", "[]", {"Work", "Photos"}},
        {"workspaces before folders", R"([" Home "])", R"(["home", "Docs", "More"])", {"Home", "Docs"}},
        {"blank and null names skipped", R"(["", null, "  "])", R"([null, "Docs"])", {"Docs"}},
        {"unreadable lists", "not json", R"({"a": 1})", {}},
        {"folders only", "", R"(["Music"])", {"Music"}},
    };
    for (const ChipCase &c : cases) {
        SCOPED_TRACE(c.label);
        exec(QStringLiteral("DELETE FROM file_change_events"));
        const qint64 id = record(Entry().titled(QStringLiteral("T")));
        setColumn(id, QStringLiteral("workspaces_json"), c.workspaces_json);
        setColumn(id, QStringLiteral("virtual_folders_json"), c.folders_json);
        m_popover->refresh_events();

        EventCard *card = onlyCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(chipTexts(card), c.chips);
    }
}

// ---- action buttons -------------------------------------------------------

TEST_F(PopoverList, ResolvedAttentionEntriesAndSummariesGetNoButtons)
{
    // Entry is resolved unless told, so these are attention kinds with nothing left to act on; the
    // same "missing" kind gets three buttons while it is open.
    record(Entry("missing").titled(QStringLiteral("settled missing")).from(QStringLiteral("/m")));
    record(Entry("relink_offer")
               .titled(QStringLiteral("settled offer"))
               .from(QStringLiteral("/o"))
               .to(QStringLiteral("/n")));
    record(Entry("reconcile_summary").titled(QStringLiteral("summary")));
    m_popover->refresh_events();

    const QList<EventCard *> all = cards();
    ASSERT_EQ(all.size(), 3);
    for (EventCard *card : all)
        EXPECT_TRUE(buttons(card).isEmpty());
}

TEST_F(PopoverList, OpenMissingEntryGetsItsButtonsWithTheirRoles)
{
    record(Entry("missing").from(QStringLiteral("/gone.txt")).open());
    m_popover->refresh_events();

    EventCard *card = onlyCard();
    ASSERT_NE(card, nullptr);
    const QList<QPushButton *> found = buttons(card);
    ASSERT_EQ(found.size(), 3);
    // The size has to be set before parts() is read and before the buttons' geometry is compared
    // with it.
    card->resize(444, card->heightForWidth(444));
    const EventCard::Parts p = card->parts();
    ASSERT_EQ(p.buttons.size(), 3);
    // Four pixels below the path row on top of the row gap, left aligned,
    // 6 px apart, each in its role's look.
    EXPECT_EQ(p.buttons[0].top(), p.path.bottom() + 1 + 4 + 4);
    // The icon's last pixel is at x 40, so the buttons start after a gap of 10 px to its right.
    EXPECT_EQ(p.buttons[0].left(), 51);
    for (int idx = 0; idx < 3; ++idx) {
        SCOPED_TRACE(idx);
        QPushButton *button = found[idx];
        EXPECT_EQ(button->geometry(), p.buttons[idx]);
        if (idx > 0) {
            EXPECT_EQ(p.buttons[idx].left(), p.buttons[idx - 1].right() + 1 + 6);
        }
        // The role depends on the kind and the button's position, so a change in the order of the
        // actions also changes which look each one gets.
        EXPECT_EQ(button->property("btnRole").toString(), _classify_action(QStringLiteral("missing"), idx).role);
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        // A button carries no style sheet of its own; the role property is what sets the three
        // apart.
        EXPECT_EQ(button->styleSheet(), QString());
        EXPECT_EQ(button->focusPolicy(), Qt::StrongFocus) << "reachable by the keyboard";
    }

}

TEST_F(PopoverList, CardActionsGetTheStoredLocationsInPlaceOfThePayloads)
{
    // One payload that does not parse, one that is a list instead of an object, and one that
    // parses but names other locations, with the folders as a plain string. In all three the
    // stored lists must win.
    const char *const payloads[] = {
        "{not json",
        R"(["a", "list"])",
        R"({"workspaces": ["Elsewhere"], "virtual_folders": "Other"})",
    };
    for (const char *payload : payloads) {
        SCOPED_TRACE(payload);
        exec(QStringLiteral("DELETE FROM file_change_events"));
        // The host lives as long as the test, so the flashes of the previous payload would spoil
        // the count of one.
        m_host.flashes.clear();
        const qint64 id = record(Entry("moved")
                                     .from(QStringLiteral("/a/f.txt"))
                                     .to(QStringLiteral("/b/f.txt"))
                                     .on(QStringList{QStringLiteral("Home")})
                                     .in(QStringList{QStringLiteral("Docs")}));
        setColumn(id, QStringLiteral("payload_json"), QString::fromUtf8(payload));
        m_popover->refresh_events();

        EventCard *card = onlyCard();
        ASSERT_NE(card, nullptr);
        EXPECT_EQ(chipTexts(card), (QStringList{"Home", "Docs"}));
        const QList<QPushButton *> found = buttons(card);
        ASSERT_FALSE(found.isEmpty()) << "a move gets its actions";
        // "Show" comes first for a move and names the first workspace and folder.
        found[0]->click();
        ASSERT_EQ(m_host.flashes.size(), 1);
        // The flash gets the new path with "Home" and "Docs" from the row, not "Elsewhere" or
        // "Other" from the third payload.
        EXPECT_EQ(m_host.flashes[0],
                  std::make_tuple(QStringLiteral("/b/f.txt"), QStringLiteral("Home"), QStringLiteral("Docs")));
    }
}

TEST_F(PopoverList, ClosingActionHidesFirstAndDoesNotRebuild)
{
    record(Entry().titled(QStringLiteral("entry")));
    m_popover->show();
    m_popover->refresh_events();
    const int before = m_popover->refresh_count();

    // Starts at the opposite of the expected value, so the test also fails if the callback is
    // never run.
    bool visible_in_callback = true;
    // The second argument marks an action that closes the popover: it hides before the callback
    // runs, and the list is not rebuilt afterwards.
    m_popover->_run_card_action([&] { visible_in_callback = m_popover->isVisible(); }, true);

    EXPECT_FALSE(visible_in_callback);
    EXPECT_FALSE(m_popover->isVisible());
    EXPECT_EQ(m_popover->refresh_count(), before);
}

TEST_F(PopoverList, StayingActionRunsThenRebuilds)
{
    const qint64 id = record(Entry("missing").titled(QStringLiteral("open")).from(QStringLiteral("/m")).open());
    m_popover->show();
    m_popover->refresh_events();
    const int before = m_popover->refresh_count();

    bool visible_in_callback = false;
    // No real count can be -1, so a callback that never ran cannot pass for one that ran before
    // the rebuild.
    int refreshes_in_callback = -1;
    m_popover->_run_card_action(
        [&] {
            visible_in_callback = m_popover->isVisible();
            refreshes_in_callback = m_popover->refresh_count();
            // Changes the table inside the action. The unresolved count is 0 afterwards only
            // because the rebuild reads the table once the action has finished.
            m_engine.resolve_file_change_event(id);
        },
        false);

    EXPECT_TRUE(visible_in_callback);
    EXPECT_EQ(refreshes_in_callback, before);
    EXPECT_EQ(m_popover->refresh_count(), before + 1);
    EXPECT_EQ(m_popover->_unresolved_count(), 0);
    EXPECT_TRUE(m_popover->isVisible());
}

TEST_F(PopoverList, FailedActionSkipsTheRebuild)
{
    record(Entry().titled(QStringLiteral("entry")));
    m_popover->refresh_events();
    const int before = m_popover->refresh_count();

    // The exception reaches the caller of _run_card_action(), and the rebuild that would have
    // followed the action does not take place.
    EXPECT_THROW(m_popover->_run_card_action([] { throw std::runtime_error("no"); }, false), std::runtime_error);
    EXPECT_EQ(m_popover->refresh_count(), before);
}

TEST_F(PopoverList, ButtonWhoseActionRebuildsTheListSurvivesItsOwnCardsRemoval)
{
    record(Entry().titled(QStringLiteral("entry")));
    m_popover->show();
    m_popover->refresh_events();
    const QPointer<EventCard> card = onlyCard();
    ASSERT_TRUE(card);

    // A button on the card, wired as the card wires its own.
    const QPointer<QPushButton> button = new QPushButton(QStringLiteral("Act"), card);
    QObject::connect(button, &QPushButton::clicked, m_popover.get(), [this] {
        m_popover->_run_card_action([this] { m_popover->refresh_events(); }, false);
    });
    const int before = m_popover->refresh_count();
    button->click();

    // One refresh comes from the action and one from _run_card_action() after it. They run one
    // after the other, not nested, so neither is ignored.
    EXPECT_EQ(m_popover->refresh_count(), before + 2);
    // The button was still inside its own click() when the list was rebuilt. Deleting the card at
    // once would have destroyed the button under its running handler, so the deletion has to wait.
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(card);
    EXPECT_FALSE(button);
    EXPECT_EQ(m_popover->entry_texts(), QStringList{"entry"});
}

// ---- header commands ------------------------------------------------------

TEST_F(PopoverList, MarkAllReadClearsTheDotsAndThenRecounts)
{
    record(Entry().titled(QStringLiteral("a")));
    record(Entry("missing").titled(QStringLiteral("b")).from(QStringLiteral("/b")).open());
    m_popover->refresh_events();
    ASSERT_TRUE(m_popover->btn_mark_read()->isEnabled());

    // Holds the refresh count as it stood at each emission, so a single comparison checks both the
    // order and that there was just one signal.
    QList<int> refreshes_at_emit;
    QObject::connect(m_notifier.get(), &FileChangeNotifier::history_changed, m_popover.get(),
                     [&](int) { refreshes_at_emit << m_popover->refresh_count(); });
    const int before = m_popover->refresh_count();
    m_popover->_mark_all_read();

    ASSERT_EQ(refreshes_at_emit, QList<int>{before + 1}) << "the recount follows the rebuild";
    ASSERT_EQ(cards().size(), 2);
    for (EventCard *card : cards())
        EXPECT_FALSE(card->content().unread_dot.has_value());
    EXPECT_FALSE(m_popover->btn_mark_read()->isEnabled());
    // The open entry loses its dot but still needs attention, so it stays in the count.
    EXPECT_EQ(m_popover->_unresolved_count(), 1) << "read is not resolved";
}

TEST_F(PopoverList, ClearResolvedDropsSettledEntriesAndThenRecounts)
{
    record(Entry().titled(QStringLiteral("settled")));
    record(Entry("missing").titled(QStringLiteral("open")).from(QStringLiteral("/o")).open());
    m_popover->refresh_events();
    ASSERT_TRUE(m_popover->btn_clear()->isEnabled());

    QSignalSpy recounts(m_notifier.get(), &FileChangeNotifier::history_changed);
    m_popover->_clear_resolved();

    EXPECT_EQ(recounts.count(), 1);
    EXPECT_EQ(m_popover->entry_texts(), QStringList{"open"});
    // The one entry left is open, so there is nothing more to clear.
    EXPECT_FALSE(m_popover->btn_clear()->isEnabled());
}

TEST_F(PopoverList, HeaderCommandsWhileShownRebuildAgainOnTheirOwnRecount)
{
    record(Entry().titled(QStringLiteral("a")));
    m_popover->show();
    m_popover->refresh_events();
    const int before = m_popover->refresh_count();

    m_popover->btn_mark_read()->click();

    // The command rebuilds once itself, and the visible popover rebuilds a second time on the
    // history_changed signal the command sets off.
    EXPECT_EQ(m_popover->refresh_count(), before + 2);
}

TEST_F(PopoverList, FailedHeaderWriteSkipsTheRebuildAndTheRecount)
{
    // An unread, settled entry leaves both header buttons enabled. The clicks below rely on it,
    // because click() does nothing on a disabled button.
    record(Entry().titled(QStringLiteral("a")));
    m_popover->refresh_events();
    exec(QStringLiteral("DROP TABLE file_change_events"));
    QSignalSpy recounts(m_notifier.get(), &FileChangeNotifier::history_changed);
    const int before = m_popover->refresh_count();

    // Called directly, the commands let the exception out, so a caller can tell that the write
    // failed.
    EXPECT_ANY_THROW(m_popover->_mark_all_read());
    EXPECT_ANY_THROW(m_popover->_clear_resolved());
    // The buttons' own clicks keep the failure away from the event loop.
    m_popover->btn_mark_read()->click();
    m_popover->btn_clear()->click();

    EXPECT_EQ(m_popover->refresh_count(), before);
    EXPECT_EQ(recounts.count(), 0);
    // The write fails before the rebuild starts, so the old card stays listed; a refresh that
    // fails in its read leaves the list without cards.
    EXPECT_EQ(m_popover->entry_texts(), QStringList{"a"});
}

} // namespace

} // namespace KESTRUNE_TEST_FILE
