// The recall list's rules: what is kept, and where Up and Down step to.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/window/line_recall.h"

namespace {

// Keys pressed in order: 'u' Up, 'd' Down, each followed by what the field then shows.
struct StepCase {
    const char* what;
    // Oldest first, in the order the lines went out.
    std::vector<std::string> sent;
    std::string typed;  // in the field when stepping starts
    std::string keys;
    // One entry for each key, since a key without effect also records the field.
    std::vector<std::string> shown;
};

// What the field shows after each key: a key that gives no line leaves it as it was.
std::vector<std::string> stepThrough(LineRecall& recall, std::string field, const std::string& keys) {
    std::vector<std::string> shown;
    for (const char key : keys) {
        // Only older is given the field's text, so it has to keep the draft for newer. With
        // "draft" and the keys "uudd", the first Up passes "draft" and the second "two", yet the
        // last Down returns "draft": just the Up that begins the stepping may store it.
        const std::optional<std::string> line = key == 'u' ? recall.older(field) : recall.newer();
        if (line) field = *line;
        shown.push_back(field);
    }
    return shown;
}

TEST(LineRecall, StepsAsAShellDoes) {
    const StepCase cases[] = {
        {"nothing sent", {}, "ab", "ud", {"ab", "ab"}},
        {"newest first, then older", {"one", "two", "three"}, "", "uuu", {"three", "two", "one"}},
        {"past the oldest stays", {"one", "two"}, "", "uuu", {"two", "one", "one"}},
        {"down returns what was typed", {"one", "two"}, "draft", "uudd", {"two", "one", "two", "draft"}},
        {"down when not stepping", {"one"}, "draft", "dd", {"draft", "draft"}},
        {"down past the draft stays", {"one"}, "x", "uddu", {"one", "x", "x", "one"}},
        {"a repeat is kept once", {"a", "b", "b", "b"}, "", "uuu", {"b", "a", "a"}},
        {"a repeat not in a row is kept", {"a", "b", "a"}, "", "uuu", {"a", "b", "a"}},
        {"empty lines are not kept", {"a", "", ""}, "", "uu", {"a", "a"}},
    };
    for (const StepCase& c : cases) {
        // A new list for each case, so that neither lines nor a stepping position carry over.
        LineRecall recall;
        for (const std::string& line : c.sent) recall.remember(line);
        EXPECT_EQ(stepThrough(recall, c.typed, c.keys), c.shown) << c.what;
    }
}

TEST(LineRecall, KeepsTheNewestHundredLines) {
    LineRecall recall;
    for (int line = 0; line < 130; ++line) recall.remember("line " + std::to_string(line));
    const std::vector<std::string> kept = recall.lines();
    ASSERT_EQ(kept.size(), LineRecall::kCapacity);
    EXPECT_EQ(kept.front(), "line 30");
    EXPECT_EQ(kept.back(), "line 129");
    std::string field;
    // Five steps more than there are lines: older gives nothing past the oldest, and value_or then
    // leaves the field as it was.
    for (size_t step = 0; step < LineRecall::kCapacity + 5; ++step) field = recall.older(field).value_or(field);
    EXPECT_EQ(field, "line 30");
}

TEST(LineRecall, ASendStartsTheSteppingAgainFromTheNewest) {
    LineRecall recall;
    for (const char* line : {"one", "two", "three"}) recall.remember(line);
    EXPECT_EQ(stepThrough(recall, "", "uu"), (std::vector<std::string>{"three", "two"}));
    // The last line kept is "three", so this "two" is no repeat in a row and is added. Had the
    // stepping gone on from the old position, the next Up would give "one" instead of "two".
    recall.remember("two");  // the recalled line, sent again
    EXPECT_EQ(stepThrough(recall, "new", "uuddd"), (std::vector<std::string>{"two", "three", "two", "new", "new"}));
}

TEST(LineRecall, RestoredLinesFollowTheSameRules) {
    LineRecall recall;
    // The second "a" and the empty line drop out, which leaves "a", "b" and l0 to l119. Of those
    // 122 lines the newest 100 begin at l20.
    std::vector<std::string> stored = {"a", "a", "", "b"};
    for (int line = 0; line < 120; ++line) stored.push_back("l" + std::to_string(line));
    recall.restore(stored);
    const std::vector<std::string> kept = recall.lines();
    ASSERT_EQ(kept.size(), LineRecall::kCapacity);
    EXPECT_EQ(kept.front(), "l20");
    // A second restore replaces the list; nothing of the l lines stays behind it.
    recall.restore({"a", "a", "", "b"});
    EXPECT_EQ(recall.lines(), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(stepThrough(recall, "", "u"), std::vector<std::string>{"b"});
}

}  // namespace
