/*
 * Exercises the linked list through its public links and methods: where the current entry stands
 * after each call, and whether entries keep their order. After most changes walk() reads the list
 * in both directions, so a link mended on one side only shows up as a difference. The far heap's
 * free count serves as the measure of whether bodies are released.
 */
#include "common/dbllist.h"

#include "pc/rtl/farheap.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

void add(DBLLIST &list, const char *text, bool at_head = false)
{
    // The terminating zero is counted in, since text() later reads the stored body as a C string.
    uint16_t size = static_cast<uint16_t>(std::strlen(text) + 1);
    if (at_head)
        list.add_head(text, size);
    else
        list.add_tail(text, size);
}

std::string text(void *body) { return body ? static_cast<const char *>(body) : "(null)"; }

// Walks forwards and backwards, checking the links agree and the count holds.
std::vector<std::string> walk(DBLLIST &list)
{
    std::vector<std::string> forwards, backwards;
    for (DBLENTRY *e = list.head; e; e = e->next)
        forwards.push_back(text(e->body));
    // Inserting at the front turns the backward walk into forward order, so both vectors can be
    // compared directly.
    for (DBLENTRY *e = list.tail; e; e = e->prev)
        backwards.insert(backwards.begin(), text(e->body));
    EXPECT_EQ(forwards, backwards);
    EXPECT_EQ(static_cast<size_t>(list.count()), forwards.size());
    EXPECT_EQ(list.head == nullptr, list.tail == nullptr);
    return forwards;
}

using names = std::vector<std::string>;

TEST(DblList, WalkingAndTheCurrentEntry)
{
    DBLLIST list;
    // An empty list answers with null or 0 rather than failing.
    EXPECT_EQ(list.goto_head(), nullptr);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.delete_entry(), 0);
    add(list, "a");
    EXPECT_EQ(text(list.get_current()), "a");  // the first entry becomes current
    add(list, "b");
    add(list, "c");
    EXPECT_EQ(text(list.get_current()), "a");  // later ones leave it
    EXPECT_EQ(text(list.goto_head()), "a");
    EXPECT_EQ(text(list.next()), "b");
    EXPECT_EQ(text(list.next()), "c");
    // Stepping past the tail leaves no current entry, and a further next() stays there instead of
    // starting over at the head.
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.next(), nullptr);
    EXPECT_EQ(text(list.goto_tail()), "c");
    EXPECT_EQ(text(list.prev()), "b");
    add(list, "z", true);
    EXPECT_EQ(walk(list), (names{"z", "a", "b", "c"}));
}

TEST(DblList, InsertBeforeCurrentKeepsAListSorted)
{
    DBLLIST list;
    add(list, "a");
    add(list, "c");
    list.goto_tail();
    // The result is the body of the current entry, not of the new one: "b" goes in before "c" and
    // "c" is still current.
    EXPECT_EQ(text(list.add_current("b", 2)), "c");
    EXPECT_EQ(walk(list), (names{"a", "b", "c"}));
    list.goto_head();
    EXPECT_EQ(text(list.add_current("0", 2)), "a");  // before the head
    list.current = nullptr;
    EXPECT_EQ(text(list.add_current("d", 2)), "c");  // appended; the old tail becomes current
    EXPECT_EQ(walk(list), (names{"0", "a", "b", "c", "d"}));
    DBLLIST empty;
    // In an empty list there is no neighbour to stand on, so the new entry itself becomes current.
    EXPECT_EQ(text(empty.add_current("x", 2)), "x");
}

TEST(DblList, DeletingEntries)
{
    DBLLIST list;
    add(list, "only");
    // The only entry is head and tail at once, so deleting it must clear both ends as well as the
    // current entry.
    list.goto_head();
    EXPECT_EQ(list.delete_entry(), 1);
    EXPECT_EQ(list.head, nullptr);
    EXPECT_EQ(list.tail, nullptr);
    EXPECT_EQ(list.current, nullptr);
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.delete_entry(), 0);

    // Filling the same list again shows that it is usable after being emptied.
    for (const char *t : {"a", "b", "c", "d"})
        add(list, t);
    list.goto_head();
    list.next();
    EXPECT_EQ(list.delete_entry(), 1);  // the middle: neighbours joined
    EXPECT_EQ(walk(list), (names{"a", "c", "d"}));
    // Next the two ends, where head or tail has to move to the neighbour: "d" goes, then "a",
    // leaving "c".
    list.goto_tail();
    list.delete_entry();
    list.goto_head();
    list.delete_entry();
    EXPECT_EQ(walk(list), (names{"c"}));
}

TEST(DblList, BodiesAreCopiesFreedWithTheList)
{
    // Taken before the list exists, so that the count can be compared after delete_list() and
    // again after the destructor.
    int32_t before = pc::farcoreleft();
    {
        DBLLIST list;
        char buffer[] = "abc";
        list.add_tail(buffer, 4);
        // Changing the caller's buffer after the add must not show in the list, which proves that
        // the body was copied.
        buffer[0] = 'X';
        EXPECT_EQ(text(list.goto_head()), "abc");
        add(list, "def");
        EXPECT_LT(pc::farcoreleft(), before);
        list.delete_list();
        EXPECT_EQ(pc::farcoreleft(), before);
        // Left in the list on purpose: the destructor at the end of this scope has to free it.
        add(list, "again");
    }
    EXPECT_EQ(pc::farcoreleft(), before);
}

TEST(DblList, MovingEntriesBetweenLists)
{
    DBLLIST one, two, empty;
    add(one, "a");
    // Appending an empty list changes nothing.
    one.add_list(&empty);
    EXPECT_EQ(walk(one), (names{"a"}));
    add(two, "b");
    add(two, "c");
    one.add_list(&two);
    EXPECT_EQ(walk(one), (names{"a", "b", "c"}));
    // The entries are moved, not copied: the source ends up empty and without a current entry.
    EXPECT_EQ(walk(two), names{});
    EXPECT_EQ(two.current, nullptr);
    // The receiving list has no tail to link to here, so it must take over the head as well.
    empty.add_list(&one);
    EXPECT_EQ(walk(empty), (names{"a", "b", "c"}));

    DBLLIST single, target;
    add(single, "s");
    add(target, "t");
    // move_entry takes the source's current entry, so one has to be chosen first.
    single.goto_head();
    target.move_entry(&single);
    EXPECT_EQ(walk(single), names{});
    EXPECT_EQ(single.current, nullptr);
    EXPECT_EQ(walk(target), (names{"t", "s"}));
    // Despite its name this list now holds "a", "b" and "c", and the step makes "b" current.
    empty.goto_head();
    empty.next();
    DBLLIST fresh;
    fresh.move_entry(&empty);  // the middle entry, into an empty list
    EXPECT_EQ(walk(fresh), (names{"b"}));
    EXPECT_EQ(walk(empty), (names{"a", "c"}));
    // A null source is accepted and leaves the list alone.
    fresh.move_entry(nullptr);
    fresh.move_entry(&empty);  // no current entry: nothing happens
    EXPECT_EQ(walk(fresh), (names{"b"}));
    DBLLIST three;
    for (const char *t : {"x", "y", "z"})
        add(three, t);
    three.goto_head();
    three.next();
    fresh.goto_head();
    fresh.move_entry(&three);  // a middle entry, into a list that has entries
    EXPECT_EQ(walk(fresh), (names{"b", "y"}));
    EXPECT_EQ(text(fresh.get_current()), "b");  // this list's current stays
    EXPECT_EQ(walk(three), (names{"x", "z"}));
    EXPECT_EQ(three.current, nullptr);
}

}  // namespace
