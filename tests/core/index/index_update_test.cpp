#include "core/index/index_update.h"

#include <gtest/gtest.h>

#include "core/index/index_entry.h"
#include "qt_printers.h"

namespace tomelet {
namespace {

// Page n holds the words listed for it.
std::vector<QString> pagesWith(const QStringList& bodies) {
    std::vector<QString> pages;
    for (const QString& body : bodies)
        pages.push_back("\r\n" + body + "\r\n\r\n     " + QString::number(pages.size() + 1));
    return pages;
}

QStringList updated(const std::vector<QString>& pages, const QStringList& entries,
                    QStringList* lost = nullptr) {
    IndexUpdate update(pages, entries);
    update.searchAll();
    return entriesAfterUpdate(entries, update.outcomes(), lost);
}

TEST(IndexUpdate, RecomputesEveryEntryAndDropsALostWord) {
    // A new layout: whale now on pages 2-3 and 5, Ahab on 1, squid nowhere.
    const auto pages = pagesWith({"Ahab", "whale", "WHALE", "sea", "whales", "Ahab's whale-boat"});
    const QStringList entries = {"Ahab - 5-6", "squid - 4", "whale - 3", "whale-boat - 9"};
    IndexUpdate update(pages, entries);
    update.searchAll();
    const std::vector<IndexUpdate::Outcome> outcomes = update.outcomes();
    ASSERT_EQ(outcomes.size(), 4u);
    EXPECT_EQ(outcomes[0].newEntry, "Ahab - 1, 6");
    EXPECT_EQ(outcomes[1].word, "squid");
    EXPECT_TRUE(outcomes[1].lost());
    EXPECT_EQ(outcomes[2].newEntry, "whale - 2-3, 5-6");
    EXPECT_EQ(outcomes[3].newEntry, "whale-boat - 6");

    QStringList lost;
    EXPECT_EQ(entriesAfterUpdate(entries, outcomes, &lost),
              QStringList({"Ahab - 1, 6", "whale - 2-3, 5-6", "whale-boat - 6"}));
    EXPECT_EQ(lost, QStringList({"squid"}));  // one message
}

TEST(IndexUpdate, LoadedEntriesGetTheirPages) {
    // Entries as loaded from the preference file, with no pages yet; an empty line of the block gave
    // an entry without a word, which goes without a message.
    const auto pages = pagesWith({"the whale", "a squid?", "whale"});
    QStringList lost;
    EXPECT_EQ(updated(pages, {" - ", "kraken - ", "squid - ", "whale - "}, &lost),
              QStringList({"squid - 2", "whale - 1, 3"}));
    EXPECT_EQ(lost, QStringList({"kraken"}));
}

TEST(IndexUpdate, KeepsTheFormOfEachWord) {
    const auto pages = pagesWith({"WHALE", "x"});
    EXPECT_EQ(updated(pages, {"Whale - 7", "war - peace - 9"}), QStringList({"Whale - 1"}));
    EXPECT_EQ(updated(pagesWith({"war - peace"}), {"war - peace - 9"}), QStringList({"war - peace - 1"}));
}

TEST(IndexUpdate, AnEmptyListStaysEmpty) {
    QStringList lost;
    EXPECT_TRUE(updated(pagesWith({"whale"}), {}, &lost).isEmpty());
    EXPECT_TRUE(lost.isEmpty());
    EXPECT_TRUE(updated({}, {"whale - 1"}, &lost).isEmpty());  // no pages at all: lost
    EXPECT_EQ(lost, QStringList({"whale"}));
}

// While an update runs the windows get their turn: a double-click may add a word, the form may
// remove one. The outcomes apply to the entries still there; nothing comes back and nothing is
// lost.
TEST(IndexUpdate, ChangesMadeMeanwhileStay) {
    const auto pages = pagesWith({"Ahab", "whale", "squid"});
    const QStringList atStart = {"Ahab - 9", "squid - 9", "whale - 9"};
    IndexUpdate update(pages, atStart);
    update.searchPages(1);
    QStringList current = atStart;
    current.removeAt(1);                          // squid removed meanwhile
    current = withEntry(current, "Ishmael - 1");  // added meanwhile, pages of this layout
    current.removeAll("whale - 9");               // "whale" replaced by "Whale"
    current = withEntry(current, "Whale - 2");
    update.searchAll();
    QStringList lost;
    EXPECT_EQ(entriesAfterUpdate(current, update.outcomes(), &lost),
              QStringList({"Ahab - 1", "Ishmael - 1", "Whale - 2"}));
    EXPECT_TRUE(lost.isEmpty());
}

TEST(IndexUpdate, TwoEqualEntriesAreEachRecomputed) {
    // A hand-made file may hold a word twice; each entry is updated once.
    QStringList lost;
    EXPECT_EQ(updated(pagesWith({"x", "whale"}), {"whale - ", "whale - "}, &lost),
              QStringList({"whale - 2", "whale - 2"}));
    EXPECT_EQ(updated(pagesWith({"x"}), {"whale - ", "whale - "}, &lost), QStringList());
    EXPECT_EQ(lost, QStringList({"whale", "whale"}));

    // One of the two removed meanwhile: the one left is updated once.
    IndexUpdate update(pagesWith({"whale"}), {"whale - ", "whale - "});
    update.searchAll();
    EXPECT_EQ(entriesAfterUpdate({"whale - "}, update.outcomes()), QStringList({"whale - 1"}));
}

}  // namespace
}  // namespace tomelet
