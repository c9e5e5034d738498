// The replay file: run-length coding of the passes, the text written and read
// back, every damaged text refused with its line, the files the reader takes
// and refuses, and the writer's temporary file, symlinks and races.
#include "replay.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

const std::string HEADER =
    "gyrotube replay 1\n"
    "set levels/default.txt\n"
    "start level 2\n"
    "level 2 best 599999 map 0123456789abcdef\n";

// Runs join only consecutive passes with equal flags and frames. The six passes give four runs:
// 0x01/1 twice, 0x01/2 once, 0x11/2 twice, then 0x01/1 again. The last pass starts a fresh run
// rather than joining the first.
TEST(Replay, PassesAreJoinedIntoRunsOfEqualFlagsAndFrames) {
    Replay replay;
    const struct {
        std::uint8_t flags;
        int frames;
    } passes[] = {{0x01, 1}, {0x01, 1}, {0x01, 2}, {0x11, 2}, {0x11, 2}, {0x01, 1}};
    // ASSERT stops here if an append is refused, since the run counts below would then mean
    // nothing.
    for (const auto& pass : passes) ASSERT_TRUE(replay_append(&replay, pass.flags, pass.frames));
    ASSERT_EQ(replay.runs.size(), 4u);
    EXPECT_EQ(replay.runs[0].count, 2);
    EXPECT_EQ(replay.runs[1].frames, 2);
    EXPECT_EQ(replay.runs[1].count, 1);
    EXPECT_EQ(replay.runs[2].flags, 0x11);
    EXPECT_EQ(replay.runs[2].count, 2);
    // The total is the sum of each pass's frames: 1+1+2+2+2+1 = 9.
    EXPECT_EQ(replay.frames, 9);

    // A pass of zero frames is refused.
    EXPECT_FALSE(replay_append(&replay, 0x01, 0));
    // On top of the 9 frames already held, REPLAY_MAX_FRAMES more would pass the limit. The
    // refused append leaves the total unchanged, as the next check shows.
    EXPECT_FALSE(replay_append(&replay, 0x01, static_cast<int>(REPLAY_MAX_FRAMES)))
        << "the limit holds for the replay as a whole";
    EXPECT_EQ(replay.frames, 9);
    // Bringing the total to exactly REPLAY_MAX_FRAMES is accepted, so the limit is inclusive.
    EXPECT_TRUE(replay_append(&replay, 0x01, static_cast<int>(REPLAY_MAX_FRAMES - 9)));
}

TEST(Replay, WrittenTextReadsBackTheSame) {
    Replay replay;
    replay.level_set = "/home/a player/my levels.txt";
    replay.start = REPLAY_FROM_TITLE;
    // Each level is number, best time, map fingerprint and line. The line is left 0 here and is
    // filled in by the parser, as the checks on back.levels[].line show.
    replay.levels = {{1, 599999, 0xfedcba9876543210ULL, 0}, {3, 1234, 0, 0}};
    // The flags change every 7 passes; i / 7 * 37 wraps modulo 256 in the cast. Frames are 1 for
    // the first 150 passes, then 2. So the first run is flags 00, 1 frame, count 7, as the
    // expected prefix ends.
    for (int i = 0; i < 300; ++i) replay_append(&replay, static_cast<std::uint8_t>(i / 7 * 37), i < 150 ? 1 : 2);
    const std::string text = replay_write(replay);
    // rfind with position 0 can only match at the start, so this is a starts-with check on the
    // header, the levels and the first run line.
    EXPECT_EQ(text.rfind("gyrotube replay 1\nset /home/a player/my levels.txt\nstart title\n"
                         "level 1 best 599999 map fedcba9876543210\nlevel 3 best 1234 map 0000000000000000\n00 1 7\n",
                         0),
              0u);

    Replay back;
    ReplayError error{};
    ASSERT_TRUE(replay_parse(text, &back, &error)) << error.line << ": " << error.message;
    EXPECT_EQ(back.level_set, replay.level_set);
    EXPECT_EQ(back.start, REPLAY_FROM_TITLE);
    EXPECT_EQ(back.set_line, 2);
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
    // Writing the parsed replay must give the same bytes, so nothing is lost or reordered between
    // write and parse.
    EXPECT_EQ(replay_write(back), text);
}

// The furthest level reached, which the title's choice offers, is a line of
// its own after "start" only when the game offered the choice: a file
// without one is written as a game that knows no choice writes it.
TEST(Replay, TheLevelsReachedAreKeptOnlyWhenThereIsAChoice) {
    const struct {
        int reached;
        const char* line;  // written after "start title", or null for none
    } cases[] = {{0, nullptr}, {1, "reached 1\n"}, {3, "reached 3\n"}};
    // Each case writes the same one-level, one-pass replay; only the reached value differs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reached);
        Replay replay;
        replay.level_set = "levels/default.txt";
        replay.reached = c.reached;
        replay.levels = {{3, 2875, 0x0123456789abcdefULL, 0}};
        replay_append(&replay, 0x08, 1);  // Right held
        const std::string text = replay_write(replay);
        const std::string plain = "gyrotube replay 1\nset levels/default.txt\nstart title\n"
                                  "level 3 best 2875 map 0123456789abcdef\n08 1 1\nend\n";
        // A reached value of 0 writes no "reached" line, so the text must equal the plain form
        // exactly.
        if (!c.line) {
            EXPECT_EQ(text, plain);
            continue;
        }
        EXPECT_EQ(text, "gyrotube replay 1\nset levels/default.txt\nstart title\n" + std::string(c.line) +
                            "level 3 best 2875 map 0123456789abcdef\n08 1 1\nend\n");
        Replay back;
        ReplayError error{};
        ASSERT_TRUE(replay_parse(text, &back, &error)) << error.line << ": " << error.message;
        EXPECT_EQ(back.reached, c.reached);
        EXPECT_EQ(back.reached_line, 4);
        EXPECT_EQ(back.levels[0].line, 5);
        EXPECT_EQ(replay_write(back), text);
    }
}

// A replay that starts at a level and holds no inputs still parses. replay_level looks a level up
// by its number: level 2 is listed, level 1 is not, so that lookup gives null.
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
        {"a later version", "gyrotube replay 3\nset x\n", 1,
         "version 3 is not known; this game plays versions 1 and 2"},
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
        {"a carriage return inside a line", HEADER + "01 1\r 5\r\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"a carriage return alone is no line end", HEADER + "01 1 5\rend\n", 5, "FLAGS FRAMES COUNT"},
        {"two carriage returns", HEADER + "01 1 5\r\r\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"a NUL in the set's path", "gyrotube replay 1\nset a" + std::string(1, '\0') + "b\n", 2, "NUL byte"},
        {"version 2, an unknown escape", "gyrotube replay 2\nset a\\qb\n", 2, "not escaped right"},
        {"version 2, a backslash at the end", "gyrotube replay 2\nset a\\\n", 2, "not escaped right"},
        {"version 2, an escape cut short", "gyrotube replay 2\nset a\\x0\n", 2, "not escaped right"},
        {"version 2, upper-case hex", "gyrotube replay 2\nset a\\x0A\n", 2, "not escaped right"},
        {"version 2, an escaped NUL", "gyrotube replay 2\nset a\\x00\n", 2, "not escaped right"},
        {"version 2, a printable byte escaped", "gyrotube replay 2\nset a\\x41\n", 2, "not escaped right"},
        {"version 2, a raw tab", "gyrotube replay 2\nset a\tb\n", 2, "not escaped right"},
        {"no frames", HEADER + "01 0 5\nend\n", 5, "1 or more"},
        {"no updates", HEADER + "01 1 0\nend\n", 5, "1 or more"},
        {"count past any limit", HEADER + "01 1 99999999999999999999\nend\n", 5, "FLAGS FRAMES COUNT"},
        {"longer than a day", HEADER + "01 3000 3000\nend\n", 5, "longer than a day"},
        {"a day in many lines", HEADER + "01 1000 3000\n01 1000 3000\nend\n", 6, "longer than a day"},
        {"truncated at a line end", HEADER + "01 1 5\n", 6, "before its \"end\""},
        {"truncated in a line", HEADER + "01 1 5\n10 1", 6, "cut short"},
        {"end without its line end", HEADER + "01 1 5\nend", 6, "cut short"},
        {"text after the end", HEADER + "01 1 5\nend\n01 1 5\n", 7, "after the \"end\""},
        {"reached after a level", HEADER + "reached 3\nend\n", 5, "right after the \"start\" line"},
        {"reached twice", "gyrotube replay 1\nset x\nstart title\nreached 3\nreached 4\nend\n", 5,
         "comes once"},
        {"reached level 0", "gyrotube replay 1\nset x\nstart title\nreached 0\nend\n", 4, "reached N"},
        {"reached nothing", "gyrotube replay 1\nset x\nstart title\nreached\nend\n", 4, "reached N"},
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
    // Three rings, the middle one half set.
    const std::uint64_t print = replay_map_fingerprint(rings.data(), 3);
    // The same rings give the same fingerprint on every call.
    EXPECT_EQ(print, replay_map_fingerprint(rings.data(), 3));
    // The count is part of the fingerprint: the first two rings alone must give another value.
    EXPECT_NE(print, replay_map_fingerprint(rings.data(), 2));
    for (std::size_t i = 0; i < rings.size(); ++i) {
        std::vector<std::uint32_t> changed = rings;
        // Flipping the top bit of one ring at a time must change the fingerprint for every ring,
        // the last one included.
        changed[i] ^= 1u << 31;  // one tile of one ring
        EXPECT_NE(print, replay_map_fingerprint(changed.data(), 3)) << "ring " << i;
    }
}

// CRLF line ends: a replay read the same as with newlines alone, whole or
// mixed, and a damaged one refused at the same line.
TEST(Replay, CarriageReturnsBeforeTheLineEndsAreIgnored) {
    Replay replay;
    replay.level_set = "levels/default.txt";
    replay.start = 2;
    replay.levels = {{2, 599999, 0x0123456789abcdefULL, 0}};
    for (int i = 0; i < 50; ++i) replay_append(&replay, static_cast<std::uint8_t>(i % 3), 1);
    const std::string lf = replay_write(replay);
    // With every set, a carriage return goes before each newline. Otherwise odd flips on each
    // newline and the assignment's new value decides, so the 1st, 3rd, 5th and later newlines get
    // one. When every is true the || stops early and odd never flips.
    const auto crlf = [](const std::string& text, bool every) {
        std::string out;
        bool odd = false;
        for (const char c : text) {
            if (c == '\n' && (every || (odd = !odd))) out += '\r';
            out += c;
        }
        return out;
    };
    for (const bool every : {true, false}) {
        Replay back;
        ReplayError error{};
        ASSERT_TRUE(replay_parse(crlf(lf, every), &back, &error)) << error.line << ": " << error.message;
        // The parsed replay is written with newlines alone, so it must match the LF text byte for
        // byte.
        EXPECT_EQ(replay_write(back), lf) << (every ? "every line" : "every other line");
        EXPECT_EQ(back.start_line, 3);
        EXPECT_EQ(back.levels[0].line, 4);

        const std::string damaged = crlf(HEADER + "01 1 5\n01 x 5\nend\n", every);
        EXPECT_FALSE(replay_parse(damaged, &back, &error));
        EXPECT_EQ(error.line, 6);
        EXPECT_NE(error.message.find("FLAGS FRAMES COUNT"), std::string::npos) << error.message;
    }
}

// The set's path in the file: as it stands (version 1, as ever) unless it
// holds a control character, which only version 2's escapes keep whole.
TEST(Replay, ASetPathWithControlCharactersIsEscapedInVersion2) {
    // The version line depends only on the path. Backslashes and bytes of 0x80 and up stay in
    // version 1. A control character or 0x7f switches to version 2, where they become \xNN with
    // lower-case hex and a backslash is doubled.
    const struct {
        std::string path;
        const char* head;  // the first two lines written
    } cases[] = {
        {"levels/default.txt", "gyrotube replay 1\nset levels/default.txt\n"},
        {"C:\\games\\x0a.txt", "gyrotube replay 1\nset C:\\games\\x0a.txt\n"},
        {" spaced  out ", "gyrotube replay 1\nset  spaced  out \n"},
        {"caf\xc3\xa9.txt", "gyrotube replay 1\nset caf\xc3\xa9.txt\n"},
        {"new\nline.txt", "gyrotube replay 2\nset new\\x0aline.txt\n"},
        {"ends in a return\r", "gyrotube replay 2\nset ends in a return\\x0d\n"},
        {"\ttab\x1f\x7f\x01", "gyrotube replay 2\nset \\x09tab\\x1f\\x7f\\x01\n"},
        {"back\\slash\n", "gyrotube replay 2\nset back\\\\slash\\x0a\n"},
        {"\\x0a\n", "gyrotube replay 2\nset \\\\x0a\\x0a\n"},
    };
    // Each path must be written with the expected first two lines and read back to the same
    // string, with the single run intact.
    for (const auto& c : cases) {
        Replay replay;
        replay.level_set = c.path;
        replay_append(&replay, 0x01, 1);
        const std::string text = replay_write(replay);
        EXPECT_EQ(text.rfind(c.head, 0), 0u) << text;
        Replay back;
        ReplayError error{};
        ASSERT_TRUE(replay_parse(text, &back, &error)) << c.head << error.line << ": " << error.message;
        EXPECT_EQ(back.level_set, c.path);
        EXPECT_EQ(back.runs.size(), 1u);
    }
}

// The files replay_load is handed: each either read whole or refused at
// once with line 0, without reading it or waiting on it.
class ReplayFile : public ::testing::Test {
protected:
    // The smallest readable replay: one pass of flags 01 and one frame, with the set path the
    // cases check after a load.
    std::string good_text() const {
        Replay replay;
        replay.level_set = "levels/default.txt";
        replay_append(&replay, 0x01, 1);
        return replay_write(replay);
    }

    // A file of bytes of zeros, taking no room on the disk.
    std::string sparse(const std::string& name, long bytes) const {
        // An empty file is made first and then grown by truncate; EXPECT lets the test go on, so a
        // failure here shows in the cases below.
        const std::string path = dir.file(name);
        fixture::write_file(path, "");
        EXPECT_EQ(truncate(path.c_str(), bytes), 0);
        return path;
    }

    // Each test gets its own folder through the fixture, so names such as good.replay never clash
    // between tests.
    fixture::TempDir dir;
};

TEST_F(ReplayFile, OnlyARegularFileWithinTheSizeLimitIsRead) {
    fixture::write_file(dir.file("good.replay"), good_text());
    std::string crlf;
    // The same text with every newline as CR LF, which the parser reads the same.
    for (const char c : good_text()) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    fixture::write_file(dir.file("crlf.replay"), crlf);
    // A relative link resolves against the link's own folder, so it points at good.replay beside
    // it.
    ASSERT_EQ(symlink("good.replay", dir.file("link.replay").c_str()), 0);
    ASSERT_EQ(mkdir(dir.file("folder.replay").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo.replay").c_str(), 0666), 0);
    // A link to the FIFO must be refused for what it points at. Opening a FIFO for reading blocks
    // until a writer appears, so the refusal has to come without waiting on it.
    ASSERT_EQ(symlink(dir.file("fifo.replay").c_str(), dir.file("fifo-link.replay").c_str()), 0);
    const std::string at_limit = sparse("at-limit.replay", REPLAY_MAX_BYTES);
    const std::string over = sparse("over.replay", REPLAY_MAX_BYTES + 1);

    const struct {
        std::string path;
        // A -1 line marks a file that must load; any other value is the line the refusal must
        // name.
        int line;             // -1: read and played
        const char* message;  // in the refusal
    } cases[] = {
        {dir.file("good.replay"), -1, ""},
        {dir.file("crlf.replay"), -1, ""},
        {dir.file("link.replay"), -1, ""},
        {"", 0, "'' is not a replay file: the path is empty"},
        {dir.file("missing.replay"), 0, "No such file or directory"},
        {dir.file("good.replay/"), 0, "Not a directory"},
        {dir.file("folder.replay"), 0, "a folder, not a replay file"},
        {dir.file("fifo.replay"), 0, "a FIFO, not a replay file"},
        {dir.file("fifo-link.replay"), 0, "a FIFO, not a replay file"},
        {"/dev/zero", 0, "a device, not a replay file"},
        {"/dev/urandom", 0, "a device, not a replay file"},
        {"/dev/null", 0, "a device, not a replay file"},
        {over, 0, "longer than a replay may be (33554432 bytes)"},
        {at_limit, 1, "cut short"},  // read whole: only its text is wrong
    };
    for (const auto& c : cases) {
        Replay replay;
        ReplayError error{-1, ""};
        const bool loaded = replay_load(c.path.c_str(), &replay, &error);
        if (c.line < 0) {
            EXPECT_TRUE(loaded) << c.path << ": " << error.line << ": " << error.message;
            EXPECT_EQ(replay.level_set, "levels/default.txt") << c.path;
            continue;
        }
        EXPECT_FALSE(loaded) << c.path;
        EXPECT_EQ(error.line, c.line) << c.path << ": " << error.message;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << c.path << ": " << error.message;
    }
}

// replay_save's target folder as the test left it: name -> contents (a
// symlink as "-> its target").
std::map<std::string, std::string> folder(const fixture::TempDir& dir) {
    std::map<std::string, std::string> out;
    // Only the folder's own entries are listed; nothing below the links folder is read here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        // The symlink test comes first because is_regular_file follows links, and a link to a file
        // would otherwise be recorded by its target's contents.
        if (entry.is_symlink()) {
            out[name] = "-> " + std::filesystem::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            out[name] = fixture::read_file(entry.path().string());
        } else {
            out[name] = "(not a file)";
        }
    }
    return out;
}

class ReplaySave : public ReplayFile {
protected:
    // Flags alternate 0 and 1, so every pass is its own run and the text grows by one line per
    // update.
    Replay replay_of(int updates) const {
        Replay replay;
        replay.level_set = "levels/default.txt";
        for (int i = 0; i < updates; ++i) replay_append(&replay, static_cast<std::uint8_t>(i & 1), 1);
        return replay;
    }
};

TEST_F(ReplaySave, TheTargetIsReplacedWholeAndNoOtherFileTouched) {
    const Replay replay = replay_of(3);
    const std::string text = replay_write(replay);
    fixture::write_file(dir.file("x.replay"), "the old replay\n");
    // Names a writer might use for a temporary file hold the player's own contents, which must
    // survive every save.
    fixture::write_file(dir.file("x.replay.new"), "the player's own\n");
    fixture::write_file(dir.file("x.replay.tmp"), "the player's own too\n");
    ASSERT_EQ(mkdir(dir.file("links").c_str(), 0777), 0);
    fixture::write_file(dir.file("links/in.replay"), "linked\n");
    // Saving through a relative link must write the file it points at and keep the link itself.
    ASSERT_EQ(symlink("links/in.replay", dir.file("relative.replay").c_str()), 0);
    // chain.replay points by absolute path at links/chain.replay, which points at in.replay
    // relative to links. Saving chain.replay must therefore end in links/in.replay.
    ASSERT_EQ(symlink(dir.file("links/chain.replay").c_str(), dir.file("chain.replay").c_str()), 0);
    ASSERT_EQ(symlink("in.replay", dir.file("links/chain.replay").c_str()), 0);
    // A dangling link's target does not exist yet; saving through it must create links/new.replay.
    ASSERT_EQ(symlink("links/new.replay", dir.file("dangling.replay").c_str()), 0);

    for (const char* name : {"x.replay", "fresh.replay", "relative.replay", "chain.replay", "dangling.replay"}) {
        ASSERT_TRUE(replay_save(dir.file(name).c_str(), replay)) << name << ": " << std::strerror(errno);
    }
    const std::map<std::string, std::string> expected = {
        {"x.replay", text},
        {"x.replay.new", "the player's own\n"},
        {"x.replay.tmp", "the player's own too\n"},
        {"fresh.replay", text},
        {"links", "(not a file)"},
        {"relative.replay", "-> links/in.replay"},
        {"chain.replay", "-> " + dir.file("links/chain.replay")},
        {"dangling.replay", "-> links/new.replay"},
    };
    EXPECT_EQ(folder(dir), expected);
    EXPECT_EQ(fixture::read_file(dir.file("links/in.replay")), text);
    EXPECT_EQ(fixture::read_file(dir.file("links/new.replay")), text);
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("links/chain.replay")));
    struct stat status;
    ASSERT_EQ(stat(dir.file("fresh.replay").c_str(), &status), 0);
    // umask can only be read by setting it, so it is set to 0 and put straight back. A new file
    // must get 0666 without the umask bits, for example 0644 under 022.
    const mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(status.st_mode & 0777, 0666 & ~mask) << "made as any new file is";
}

// Targets that are no regular file are refused and left as they were, with
// nothing left beside them.
TEST_F(ReplaySave, ATargetThatIsNoRegularFileIsRefusedAndKept) {
    // A folder, a FIFO, a link to a character device and a pair of links pointing at each other,
    // each refused with its own errno.
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0666), 0);
    ASSERT_EQ(symlink("/dev/null", dir.file("to-null").c_str()), 0);
    ASSERT_EQ(symlink("loop-b", dir.file("loop-a").c_str()), 0);
    ASSERT_EQ(symlink("loop-a", dir.file("loop-b").c_str()), 0);
    const auto before = folder(dir);
    const struct {
        const char* name;
        int error;
    } cases[] = {{"folder", EISDIR}, {"fifo", EINVAL}, {"to-null", EINVAL}, {"loop-a", ELOOP},
                 {"missing/x.replay", ENOENT}};
    for (const auto& c : cases) {
        errno = 0;
        // errno is cleared first, so a value left from an earlier call cannot match.
        EXPECT_FALSE(replay_save(dir.file(c.name).c_str(), replay_of(2))) << c.name;
        EXPECT_EQ(errno, c.error) << c.name << ": " << std::strerror(errno);
    }
    // Nothing may be added, removed or changed, not even a temporary file.
    EXPECT_EQ(folder(dir), before);
    struct stat null;
    ASSERT_EQ(stat("/dev/null", &null), 0);
    // /dev/null must still be a character device, not replaced by a regular file.
    EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// A write that fails half-way (the disk full, here a file size limit) leaves
// the old replay and no temporary file; a replay longer than the reader
// takes is never written.
TEST_F(ReplaySave, AFailedWriteLeavesTheOldReplay) {
    fixture::write_file(dir.file("x.replay"), "the old replay\n");
    const auto before = folder(dir);

    Replay too_long = replay_of(1);
    // A set path of REPLAY_MAX_BYTES bytes makes the written text longer than the reader takes, so
    // the save is refused with EFBIG before any file is made.
    too_long.level_set.assign(static_cast<std::size_t>(REPLAY_MAX_BYTES), 'a');
    EXPECT_FALSE(replay_save(dir.file("x.replay").c_str(), too_long));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_EQ(folder(dir), before);

    constexpr rlim_t LIMIT = 4096;  // bytes any file may grow to
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit is lowered and the hard one kept, so the old limit can be restored
    // afterwards.
    const rlimit small{LIMIT, old.rlim_max};
    // Passing RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignored, the
    // write fails with EFBIG instead.
    auto* const old_handler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    errno = 0;
    // 2000 alternating passes write one run line each, at least seven bytes apiece, well past the
    // 4096-byte limit.
    const bool saved = replay_save(dir.file("x.replay").c_str(), replay_of(2000));
    // errno is kept before setrlimit and signal run, since either may change it.
    const int error = errno;
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_FALSE(saved);
    EXPECT_EQ(error, EFBIG) << std::strerror(error);
    EXPECT_EQ(folder(dir), before);
}

// Saves racing to one path: each save succeeds, and a reader never finds
// the file missing, mixed or cut.
TEST_F(ReplaySave, RacingSavesNeverInterleave) {
    constexpr int WRITERS = 4;
    constexpr int SAVES = 100;  // by each writer
    const std::string path = dir.file("race.replay");
    std::vector<Replay> replays;
    std::vector<std::string> texts;
    for (int w = 0; w < WRITERS; ++w) {
        // The four replays hold 500, 1000, 1500 and 2000 updates, so a file mixing two saves would
        // match none of them.
        replays.push_back(replay_of(500 * (w + 1)));  // of different lengths: a mix shows
        texts.push_back(replay_write(replays.back()));
    }
    // The path exists before any writer starts, so a missing file during the race counts as a bad
    // read.
    ASSERT_TRUE(replay_save(path.c_str(), replays[0]));

    std::atomic<int> running{WRITERS};
    std::atomic<int> failed_saves{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w) {
        writers.emplace_back([&, w] {
            for (int i = 0; i < SAVES; ++i) {
                if (!replay_save(path.c_str(), replays[static_cast<std::size_t>(w)])) ++failed_saves;
            }
            --running;
        });
    }
    int reads = 0, bad_reads = 0;
    std::string bad;
    // The reader keeps loading until every writer is done, and at least once even if the writers
    // finish first.
    while (running > 0 || reads == 0) {
        Replay back;
        ReplayError error{};
        ++reads;
        if (!replay_load(path.c_str(), &back, &error)) {
            // Only the first bad read is described; later ones are only counted.
            if (bad_reads++ == 0) bad = std::to_string(error.line) + ": " + error.message;
        } else if (std::find(texts.begin(), texts.end(), replay_write(back)) == texts.end()) {
            if (bad_reads++ == 0) bad = "a replay no writer saved";
        }
    }
    for (std::thread& writer : writers) writer.join();
    EXPECT_EQ(failed_saves, 0);
    EXPECT_EQ(bad_reads, 0) << "of " << reads << " reads; the first: " << bad;
    // Only race.replay may remain, so every save removed or renamed its temporary file.
    EXPECT_EQ(folder(dir).size(), 1u) << "no temporary file is left";
    // The final file must be exactly one writer's text.
    EXPECT_NE(std::find(texts.begin(), texts.end(), fixture::read_file(path)), texts.end());
}

}  // namespace
