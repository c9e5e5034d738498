// The replay file: run-length coding of the passes, the text written and read
// back, and every damaged text refused with its line.
#include "replay.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::string HEADER =
    "gyrotube replay 1\n"
    "set levels/default.txt\n"
    "start level 2\n"
    "level 2 best 599999 map 0123456789abcdef\n";

TEST(Replay, PassesAreJoinedIntoRunsOfEqualFlagsAndFrames) {
    Replay replay;
    const struct {
        std::uint8_t flags;
        int frames;
    } passes[] = {{0x01, 1}, {0x01, 1}, {0x01, 2}, {0x11, 2}, {0x11, 2}, {0x01, 1}};
    for (const auto& pass : passes) ASSERT_TRUE(replay_append(&replay, pass.flags, pass.frames));
    ASSERT_EQ(replay.runs.size(), 4u);
    EXPECT_EQ(replay.runs[0].count, 2);
    EXPECT_EQ(replay.runs[1].frames, 2);
    EXPECT_EQ(replay.runs[1].count, 1);
    EXPECT_EQ(replay.runs[2].flags, 0x11);
    EXPECT_EQ(replay.runs[2].count, 2);
    EXPECT_EQ(replay.frames, 9);

    EXPECT_FALSE(replay_append(&replay, 0x01, 0));
    EXPECT_FALSE(replay_append(&replay, 0x01, static_cast<int>(REPLAY_MAX_FRAMES)))
        << "the limit holds for the replay as a whole";
    EXPECT_EQ(replay.frames, 9);
    EXPECT_TRUE(replay_append(&replay, 0x01, static_cast<int>(REPLAY_MAX_FRAMES - 9)));
}

TEST(Replay, WrittenTextReadsBackTheSame) {
    Replay replay;
    replay.level_set = "/home/a player/my levels.txt";
    replay.start = REPLAY_FROM_TITLE;
    replay.levels = {{1, 599999, 0xfedcba9876543210ULL, 0}, {3, 1234, 0, 0}};
    for (int i = 0; i < 300; ++i) replay_append(&replay, static_cast<std::uint8_t>(i / 7 * 37), i < 150 ? 1 : 2);
    const std::string text = replay_write(replay);
    EXPECT_EQ(text.rfind("gyrotube replay 1\nset /home/a player/my levels.txt\nstart title\n"
                         "level 1 best 599999 map fedcba9876543210\nlevel 3 best 1234 map 0000000000000000\n00 1 7\n",
                         0),
              0u);

    Replay back;
    ReplayError error{};
    ASSERT_TRUE(replay_parse(text, &back, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(back.level_set, replay.level_set);
    EXPECT_EQ(back.start, REPLAY_FROM_TITLE);
    EXPECT_EQ(back.start_line, 3);
    ASSERT_EQ(back.levels.size(), 2u);
    EXPECT_EQ(back.levels[0].map, 0xfedcba9876543210ULL);
    EXPECT_EQ(back.levels[1].number, 3);
    EXPECT_EQ(back.levels[1].best_time, 1234);
    EXPECT_EQ(back.levels[1].line, 5);
    ASSERT_EQ(back.runs.size(), replay.runs.size());
    for (std::size_t i = 0; i < back.runs.size(); ++i) {
        EXPECT_EQ(back.runs[i].flags, replay.runs[i].flags);
        EXPECT_EQ(back.runs[i].frames, replay.runs[i].frames);
        EXPECT_EQ(back.runs[i].count, replay.runs[i].count);
    }
    EXPECT_EQ(back.frames, replay.frames);
    EXPECT_EQ(replay_write(back), text);
}

TEST(Replay, ALevelStartAndAnEmptyRideReadBack) {
    Replay back;
    ReplayError error{};
    ASSERT_TRUE(replay_parse(HEADER + "end\n", &back, &error)) << error.message;
    EXPECT_EQ(back.start, 2);
    EXPECT_TRUE(back.runs.empty());
    ASSERT_NE(replay_level(back, 2), nullptr);
    EXPECT_EQ(replay_level(back, 1), nullptr);
}

TEST(Replay, DamagedTextsAreRefusedWithTheirLine) {
    const struct {
        const char* what;
        std::string text;
        int line;
        const char* message;
    } cases[] = {
        {"empty file", "", 1, "ends here"},
        {"another program's file", "P6\n320 240\n", 1, "not a Gyrotube replay"},
        {"a later version", "gyrotube replay 2\nset x\n", 1, "version 2 is not known"},
        {"version zero padded", "gyrotube replay 01\n", 1, "no version number"},
        {"no level set", "gyrotube replay 1\nset \n", 2, "set LEVELSET"},
        {"unknown start", "gyrotube replay 1\nset x\nstart level 0\n", 3, "start title"},
        {"level without map", HEADER + "level 3 best 100\nend\n", 5, "level N best T map F"},
        {"short fingerprint", HEADER + "level 3 best 100 map 0123\nend\n", 5, "16 hex digits"},
        {"level listed twice", HEADER + "level 2 best 5 map 0123456789abcdef\nend\n", 5, "listed twice"},
        {"level after the inputs", HEADER + "01 1 5\nlevel 3 best 1 map 0123456789abcdef\nend\n", 6,
         "after the inputs"},
        {"a line of garbage", HEADER + "01 1 5\n\x7f\x45LF garbage\n01 1 5\nend\n", 6, "FLAGS FRAMES COUNT"},
        {"upper-case flags", HEADER + "0A 1 5\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"three flag digits", HEADER + "001 1 5\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"negative count", HEADER + "01 1 -5\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"a sign", HEADER + "01 +1 5\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"two spaces", HEADER + "01  1 5\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"a carriage return", HEADER + "01 1 5\r\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"no frames", HEADER + "01 0 5\nend\n", 5, "1 or more"},
        {"no updates", HEADER + "01 1 0\nend\n", 5, "1 or more"},
        {"count past any limit", HEADER + "01 1 99999999999999999999\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"longer than a day", HEADER + "01 3000 3000\nend\n", 5, "longer than a day"},
        {"a day in many lines", HEADER + "01 1000 3000\n01 1000 3000\nend\n", 6, "longer than a day"},
        {"truncated at a line end", HEADER + "01 1 5\n", 6, "before its \"end\""},
        {"truncated in a line", HEADER + "01 1 5\n10 1", 6, "cut short"},
        {"end without its line end", HEADER + "01 1 5\nend", 6, "cut short"},
        {"text after the end", HEADER + "01 1 5\nend\n01 1 5\n", 7, "after the \"end\""},
    };
    for (const auto& c : cases) {
        Replay replay;
        ReplayError error{};
        EXPECT_FALSE(replay_parse(c.text, &replay, &error)) << c.what;
        EXPECT_EQ(error.line, c.line) << c.what << ": " << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.what << ": " << error.message;
    }
}

TEST(Replay, TheFingerprintTellsEveryRingAndTheLength) {
    const std::vector<std::uint32_t> rings = {0xFFFFFFFF, 0x0000FFFF, 0xFFFFFFFF};
    const std::uint64_t print = replay_map_fingerprint(rings.data(), 3);
    EXPECT_EQ(print, replay_map_fingerprint(rings.data(), 3));
    EXPECT_NE(print, replay_map_fingerprint(rings.data(), 2));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        std::vector<std::uint32_t> changed = rings;
        changed[i] ^= 1u << 31;  // one tile of one ring
        EXPECT_NE(print, replay_map_fingerprint(changed.data(), 3)) << "ring " << i;
    }
}

}  // namespace
