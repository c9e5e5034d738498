// The level set and its best-times file: cutting level lines, the best-times
// path, and whole loads of small fixture files (the fixed pictures and sounds
// come from data/ beside the test).
#include "game_world.h"

#include "audio.h"
#include "cache.h"
#include "platform.h"
#include "screens.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using testing::ExitedWithCode;

// ---- Best-times path ------------------------------------------------------

TEST(BestTimesPath, ReplacesTheFileNamesExtension) {
    // The cases show the rule. The text after the last '.' of the final path part is replaced by
    // "hi", and a dot in a folder name or a leading dot does not count. A name already ending in
    // ".hi" gets ".hi" added instead, e.g. "set.hi" becomes "set.hi.hi", so the best-times file
    // never equals the set.
    const struct {
        const char* level_set;
        const char* best_times;
    } cases[] = {
        {"levels/default.txt", "levels/default.hi"},
        {"set", "set.hi"},
        {".set", ".set.hi"},
        {"lv.d/set", "lv.d/set.hi"},
        {"packs.d/easy", "packs.d/easy.hi"},
        {"../levels/set", "../levels/set.hi"},
        {"dir/.set", "dir/.set.hi"},
        {"dir/.set.txt", "dir/.set.hi"},
        {"a.b.txt", "a.b.hi"},
        {"/abs/dir.x/set.lvl", "/abs/dir.x/set.hi"},
        {"set.", "set.hi"},
        {"", ".hi"},
        // A level set named like a best-times file is never its own.
        {"levels/set.hi", "levels/set.hi.hi"},
        {"set.hi", "set.hi.hi"},
        {"set.hi.txt", "set.hi.hi"},
        {"set.hit", "set.hi"},
    };
    for (const auto& c : cases) {
        // The result is heap-allocated and freed by the caller.
        char* path = levels_best_times_path(c.level_set);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, c.best_times) << c.level_set;
        std::free(path);
    }
}

// ---- Loads ---------------------------------------------------------------

struct Record {
    std::uint32_t time;
    // Four bytes copied as given, NULs included, so records can carry bad initials.
    std::string initials;  // four bytes as stored
};

// Each record is eight bytes: the time as a big-endian 32-bit value, then four initials bytes. For
// example, 6543 (0x198F) becomes 00 00 19 8F.
std::string records(const std::vector<Record>& list) {
    std::string out;
    for (const Record& r : list) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(r.time >> shift));
        out += r.initials;
    }
    return out;
}

// Each test runs with video and audio up and a six-cell map and an 8 x 8 grey texture to point its
// level lines at.
class LevelSet : public ::testing::Test {
protected:
    fixture::TempDir dir;
    std::string map, texture;

    void SetUp() override {
        // The threadsafe style re-runs the test binary for each EXPECT_EXIT, so each death-test
        // child starts from a fresh process.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        ASSERT_NE(video_init(0), nullptr);
        audio_init(platform_sound_required);
        map = dir.file("map.png");
        texture = dir.file("texture.png");
        world::write_map(map, std::vector<std::uint32_t>(6, world::FLOOR));
        fixture::write_png_rgb(texture, 8, 8, std::vector<fixture::Rgba>(64, {90, 90, 90, 255}));
    }

    std::string line(const std::string& name, const std::string& author = "Author") const {
        // Builds one level line: name, author, map path and texture path, separated by '|'.
        return name + "|" + author + "|" + map + "|" + texture + "\n";
    }

    // Writes the level set set.txt and returns its path.
    std::string write_set(const std::string& text) const {
        fixture::write_file(dir.file("set.txt"), text);
        return dir.file("set.txt");
    }

    // Returns everything the load printed, for the tests to search.
    std::string load(const std::string& path) {
        fixture::CaptureStdout out;
        game_load_level_set(path.c_str());
        return out.text();
    }
};

TEST_F(LevelSet, LoadsLevelsInFileOrderAndCreatesAnEmptyBestTimesFile) {
    // A line that starts with whitespace is a comment, and blank or tab-only lines are skipped.
    const std::string path = write_set("  an indented comment\n\n" + line("One", "Ann") +
                                       "\t\n" + line("Two", "Bob"));
    const std::string out = load(path);
    EXPECT_NE(out.find("Loading level set: " + path + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Using high score file: " + dir.file("set.hi") + "\n"), std::string::npos) << out;
    EXPECT_NE(out.find("level: 1\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("level: 2\n"), std::string::npos) << "an empty file stops the reading at once";
    EXPECT_EQ(out.find("Best times will not be saved!"), std::string::npos);

    // Two levels were read, in file order.
    ASSERT_EQ(levels_set.count, 2);
    EXPECT_STREQ(levels_set.levels[0].name, "One");
    EXPECT_STREQ(levels_set.levels[0].author, "Ann");
    EXPECT_STREQ(levels_set.levels[1].name, "Two");
    EXPECT_STREQ(levels_set.levels[1].author, "Bob");
    EXPECT_EQ(levels_set.levels[1].map_path, map);
    EXPECT_EQ(levels_set.levels[1].texture_path, texture);
    for (int i = 0; i < 2; ++i) {
        // With no records, each level keeps the default best time and initials.
        EXPECT_EQ(levels_set.levels[i].best_time, 599999);
        EXPECT_STREQ(levels_set.levels[i].best_initials, "zil");
    }
    struct stat st;
    ASSERT_EQ(stat(dir.file("set.hi").c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 0);
    ASSERT_NE(levels_best_file, nullptr);
    // The new best-times file stays open at offset 0.
    EXPECT_EQ(std::ftell(levels_best_file), 0);

    EXPECT_EQ(game_ride.state, STATE_TITLE);
    EXPECT_EQ(game_ride.level, 0);
    EXPECT_EQ(game_ride.splash, 0);
    ASSERT_NE(levels_set.levels[game_ride.level].map, nullptr);
    EXPECT_EQ(levels_set.levels[game_ride.level].map->count, 6);
    // depth is unsigned, so 0u - 100u is the value 100 below zero after wraparound.
    EXPECT_EQ(game_ride.depth, 0u - 100u);
    EXPECT_NE(levels_set.levels[game_ride.level].texture, nullptr);
    // The fixed pictures and sounds are loaded along with the first set.
    for (Sprites* s : {screens_splash, screens_throttler, screens_font, screens_numbers}) EXPECT_NE(s, nullptr);
    EXPECT_EQ(screens_font->first, 32);
    EXPECT_EQ(screens_numbers->frame_w, 18);
    for (Sample* s : {game_engine_sound, game_bell_sound, game_crash_sound, game_sparks_sound, game_jump_sound}) {
        EXPECT_NE(s, nullptr);
    }
}

TEST_F(LevelSet, CarriageReturnLineEndsGiveTheSameFields) {
    // The second line has five fields; the fourth field keeps everything after the third
    // separator, "D|E".
    const std::string unix_path = write_set(line("One") + "A|B|C|D|E\n");
    load(unix_path);
    std::vector<std::string> unix_fields;
    for (int i = 0; i < levels_set.count; ++i) {
        for (const char* f : {levels_set.levels[i].name, levels_set.levels[i].author, levels_set.levels[i].map_path,
                              levels_set.levels[i].texture_path}) {
            unix_fields.push_back(f);
        }
    }
    std::string dos = line("One") + "A|B|C|D|E\n";
    // Inserts '\r' before each '\n'; searching again from at + 2 steps past both the inserted '\r'
    // and the '\n'.
    for (std::size_t at = dos.find('\n'); at != std::string::npos; at = dos.find('\n', at + 2)) dos.insert(at, "\r");
    load(write_set(dos));
    std::vector<std::string> dos_fields;
    for (int i = 0; i < levels_set.count; ++i) {
        for (const char* f : {levels_set.levels[i].name, levels_set.levels[i].author, levels_set.levels[i].map_path,
                              levels_set.levels[i].texture_path}) {
            dos_fields.push_back(f);
        }
    }
    EXPECT_EQ(dos_fields, unix_fields);
    EXPECT_EQ(unix_fields.back(), "D|E");
}

TEST_F(LevelSet, LinesOfUpTo241CharactersFit) {
    const std::string head = line("One");
    const std::string tail = "|b|c|d\n";
    for (int length : {241, 242, 243, 1000}) {
        SCOPED_TRACE(length);
        // The tail adds six characters before its newline, so a 241-character line has a
        // 235-character name.
        const std::string name(length - (tail.size() - 1), 'n');
        const std::string path = write_set(head + name + tail);
        if (length == 241) {
            load(path);
            ASSERT_EQ(levels_set.count, 2);
            EXPECT_EQ(std::strlen(levels_set.levels[1].name), name.size());
            EXPECT_STREQ(levels_set.levels[1].texture_path, "d");
        } else {
            // Stopped where the first 242 characters fail: here with every
            // separator but no line end, or with no separator at all.
            EXPECT_EXIT(load(path), ExitedWithCode(1),
                        length < 1000 ? "src/game:193: Invalid level set" : "src/game:169: Invalid level set");
        }
    }
}

TEST_F(LevelSet, InvalidSetsStopAtTheirLinesWithoutASystemErrorText) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "src/game:150: Invalid level set\n"},
        {"\n\n  indented|a|b|c\n\t|x|y|z\n\r\n", "src/game:150: Invalid level set\n"},
        {line("One") + "no separators\n", "src/game:169: Invalid level set\n"},
        {line("One") + "name|author only\n", "src/game:177: Invalid level set\n"},
        {line("One") + "name|author|map only\n", "src/game:185: Invalid level set\n"},
        {line("One") + "name|author|map|texture", "src/game:193: Invalid level set\n"},
        {line("One") + std::string("name|author|map|tex\0ture\n", 25), "src/game:193: Invalid level set\n"},
        {line("One") + std::string("name|author|map\0|texture\n", 25), "src/game:185: Invalid level set\n"},
        // A comment is skipped whole however long; a level line that long is a fault.
        {" " + std::string(400, 'c') + "|x|y|z\n" + line("One"), nullptr},
        {line("One") + std::string(400, 'n') + "|x|y|z\n", "src/game:169: Invalid level set\n"},
        // A carriage return alone ends a line.
        {"One|a|" + map + "|" + texture + "\rTwo|b|" + map + "|" + texture + "\r", nullptr},
        {"One|a|" + map + "|" + texture + "\rTwo\r", "src/game:169: Invalid level set\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string path = write_set(c.text);
        if (!c.message) {
            load(path);
            EXPECT_GE(levels_set.count, 1);
            continue;
        }
        // What an earlier call leaves in errno is no part of the message.
        EXPECT_EXIT((errno = EINVAL, load(path)), ExitedWithCode(1), c.message);
    }
}

TEST_F(LevelSet, OnlyARegularFileIsALevelSet) {
    const std::string pipe = dir.file("set.pipe");
    // A FIFO, a character device and a folder are all rejected; opening the FIFO for reading with
    // no writer would block.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    for (const std::string& path : {pipe, std::string("/dev/zero"), dir.file("folder")}) {
        SCOPED_TRACE(path);
        EXPECT_EXIT(load(path), ExitedWithCode(1), "src/game:146: fopen: not a regular file\n");
    }
}

TEST_F(LevelSet, AMissingLevelSetIsFatalAtFopen) {
    const std::string path = dir.file("absent.txt");
    EXPECT_EXIT(game_load_level_set(path.c_str()), ExitedWithCode(1),
                "src/game:146: fopen: No such file or directory\n");
}

TEST_F(LevelSet, ALevelSetNamedLikeABestTimesFileIsNotOverwritten) {
    const std::string text = line("One");
    fixture::write_file(dir.file("set.hi"), text);
    // The records go to set.hi.hi, so the set's own text is left as it was.
    const std::string out = load(dir.file("set.hi"));
    EXPECT_NE(out.find("Using high score file: " + dir.file("set.hi.hi") + "\n"), std::string::npos) << out;
    EXPECT_EQ(levels_set.count, 1);
    EXPECT_EQ(fixture::read_file(dir.file("set.hi")), text);
}

TEST_F(LevelSet, BestTimesComeFromAcceptedRecordsOnly) {
    std::string set;
    for (const char* name : {"1", "2", "3", "4", "5", "6"}) set += line(name);
    const std::string path = write_set(set);
    // The first record is accepted. The second to fourth fail on time 0, a NUL among the initials
    // or a non-zero fourth byte, and those levels keep the defaults. The fifth is accepted, and
    // the final three bytes cannot fill a record.
    fixture::write_file(dir.file("set.hi"), records({
        {6543, std::string("ABC\0", 4)},
        {0, std::string("ZER\0", 4)},           // time 0
        {1234, std::string("A\0C\0", 4)},       // a zero among the initials
        {1234, std::string("ABCD", 4)},         // a fourth byte that is not zero
        {0xFFFFFFFFu, std::string("  !\0", 4)},
    }) + "xyz");  // and a torn sixth record
    const std::string out = load(path);
    // A "level: n" line is printed for each record read, so all six were tried.
    for (int n = 1; n <= 6; ++n) {
        EXPECT_NE(out.find("level: " + std::to_string(n) + "\n"), std::string::npos) << n;
    }
    EXPECT_EQ(levels_set.levels[0].best_time, 6543);
    EXPECT_STREQ(levels_set.levels[0].best_initials, "ABC");
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(levels_set.levels[i].best_time, 599999) << i;
        EXPECT_STREQ(levels_set.levels[i].best_initials, "zil") << i;
    }
    // The unsigned 0xFFFFFFFF reads back as -1 in best_time.
    EXPECT_EQ(levels_set.levels[4].best_time, -1);
    EXPECT_STREQ(levels_set.levels[4].best_initials, "  !");
    EXPECT_EQ(levels_set.levels[5].best_time, 599999);
    EXPECT_EQ(std::ftell(levels_best_file), 0) << "rewound after reading";
}

TEST_F(LevelSet, AShortBestTimesFileLeavesLaterLevelsAtTheirDefaults) {
    std::string set;
    for (const char* name : {"1", "2", "3", "4", "5"}) set += line(name);
    const std::string path = write_set(set);
    const std::string hi = records({{100, std::string("AAA\0", 4)}, {200, std::string("BBB\0", 4)}});
    fixture::write_file(dir.file("set.hi"), hi);
    const std::string out = load(path);
    EXPECT_NE(out.find("level: 3\n"), std::string::npos);
    // Reading stops at the first short read: the third read is tried and fails, so level 4 is
    // never tried.
    EXPECT_EQ(out.find("level: 4\n"), std::string::npos);
    EXPECT_EQ(levels_set.levels[0].best_time, 100);
    EXPECT_EQ(levels_set.levels[1].best_time, 200);
    EXPECT_STREQ(levels_set.levels[1].best_initials, "BBB");
    for (int i = 2; i < 5; ++i) EXPECT_EQ(levels_set.levels[i].best_time, 599999);
    EXPECT_EQ(fixture::read_file(dir.file("set.hi")), hi) << "opened for update, not truncated";
}

TEST_F(LevelSet, ABestTimesFileThatIsNotARegularFileIsLeftAlone) {
    const std::string path = write_set(line("One"));
    ASSERT_EQ(mkfifo(dir.file("set.hi").c_str(), 0600), 0);  // no writer: an open would wait
    const std::string out = load(path);
    EXPECT_NE(out.find("Not a regular file: " + dir.file("set.hi") + "\nBest times will not be saved!\n"),
              std::string::npos)
        << out;
    // With no file open, no record is read at all.
    EXPECT_EQ(out.find("level: "), std::string::npos);
    EXPECT_EQ(levels_best_file, nullptr);
    EXPECT_EQ(levels_set.count, 1);
    EXPECT_EQ(game_ride.state, STATE_TITLE);
}

TEST_F(LevelSet, ABestTimesFileThatCannotBeWrittenIsStillRead) {
    const std::string path = write_set(line("One") + line("Two"));
    const std::string hi = records({{100, std::string("AAA\0", 4)}, {200, std::string("BBB\0", 4)}});
    fixture::write_file(dir.file("set.hi"), hi);
    ASSERT_EQ(chmod(dir.file("set.hi").c_str(), 0444), 0);
    // The superuser may write anything: the load runs as nobody, in a child.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    EXPECT_EXIT(
        {
            if (geteuid() == 0 && setuid(65534) != 0) std::exit(2);
            const std::string out = load(path);
            const bool read = levels_set.levels[0].best_time == 100 && levels_set.levels[1].best_time == 200 &&
                              std::strcmp(levels_set.levels[1].best_initials, "BBB") == 0;
            const bool warned = out.find("level: 2\nBest times will not be saved!\n") != std::string::npos;
            std::fprintf(stderr, "%s%s", read ? "records read\n" : "", warned ? "warned\n" : out.c_str());
            std::exit(levels_best_file == nullptr ? 0 : 3);
        },
        ExitedWithCode(0), "records read\nwarned\n");
    EXPECT_EQ(fixture::read_file(dir.file("set.hi")), hi);
}

TEST_F(LevelSet, ReloadFreesTheOldSetAndKeepsTheFixedResources) {
    load(write_set(line("One") + line("Two")));
    Sprites* font = screens_font;
    game_ride.state = STATE_RACE;
    game_ride.level = 1;
    fixture::write_file(dir.file("other.txt"), line("Three"));
    const std::string out = load(dir.file("other.txt"));
    // The old set is freed before anything else is printed.
    EXPECT_EQ(out.find("Free level set.\n"), 0u) << out;
    // Fonts, sprites and samples from the first load are reused, not loaded again.
    EXPECT_EQ(out.find("Loading sprites"), std::string::npos) << out;
    EXPECT_EQ(out.find("Loading sample"), std::string::npos) << out;
    EXPECT_EQ(screens_font, font);
    ASSERT_EQ(levels_set.count, 1);
    EXPECT_STREQ(levels_set.levels[0].name, "Three");
    EXPECT_EQ(game_ride.state, STATE_TITLE);
    EXPECT_EQ(game_ride.level, 0);

    fixture::CaptureStdout capture;
    // Freeing empties the set and closes the best-times file.
    levels_free();
    EXPECT_EQ(capture.text(), "Free level set.\n");
    EXPECT_EQ(levels_set.levels, nullptr);
    EXPECT_EQ(levels_set.count, 0);
    EXPECT_EQ(levels_best_file, nullptr);
}

// The desktop keeps the best times of the game's own level sets in the
// player's folder; the handheld keeps them relative to the working folder.
#ifdef GYROTUBE_CONSOLE
constexpr bool PLAYER_FOLDER = false;
#else
// Picks which expected path the tests below check.
constexpr bool PLAYER_FOLDER = true;
#endif

TEST_F(LevelSet, ARelativeSetIsFoundBesideTheGameAndItsBestTimesInThePlayersFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    // Points the player's data folder into the test folder.
    fixture::ScopedEnv xdg("XDG_DATA_HOME", dir.file("player").c_str());
    if (!PLAYER_FOLDER) {
        // Without a player's folder the file is made under levels/ in the working folder, which
        // must exist.
        ASSERT_EQ(mkdir(dir.file("levels").c_str(), 0755), 0);
    }
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    // The relative set is found beside the test program, not in the changed working folder.
    const std::string out = load("levels/default.txt");
    ASSERT_EQ(chdir(cwd.c_str()), 0);
    const std::string best = PLAYER_FOLDER ? dir.file("player/gyrotube/levels/default.hi") : "levels/default.hi";
    EXPECT_NE(out.find("Loading level set: levels/default.txt\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Using high score file: " + best + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Best times will not be saved!"), std::string::npos) << out;
    EXPECT_GE(levels_set.count, 1);
    struct stat st;
    EXPECT_EQ(stat(dir.file(PLAYER_FOLDER ? "player/gyrotube/levels/default.hi" : "levels/default.hi").c_str(), &st),
              0)
        << "made on first use";
    if (PLAYER_FOLDER) {
        // Nothing under levels/ is created in the working folder.
        EXPECT_NE(stat(dir.file("levels").c_str(), &st), 0) << "nothing written in the working folder";
    }
}

TEST(BestTimesFile, ThePlayersFolderForRelativeSetsBesideAbsoluteOnes) {
    const struct {
        const char* xdg_data_home;  // null: unset, with HOME unset too
        const char* level_set;
        const char* in_player_folder;  // the file where the platform has a player's folder
        const char* as_named;          // the file where it has none
    } cases[] = {
        {"/players", "levels/default.txt", "/players/gyrotube/levels/default.hi", "levels/default.hi"},
        {"/players", "set", "/players/gyrotube/set.hi", "set.hi"},
        {"/players", "/abs/dir.x/set.lvl", "/abs/dir.x/set.hi", "/abs/dir.x/set.hi"},
        {nullptr, "levels/default.txt", "levels/default.hi", "levels/default.hi"},
        {nullptr, "/abs/set.txt", "/abs/set.hi", "/abs/set.hi"},
        // One set, one file, however it is spelled.
        {"/players", "./levels/default.txt", "/players/gyrotube/levels/default.hi", "levels/default.hi"},
        {"/players", "levels//./default.txt", "/players/gyrotube/levels/default.hi", "levels/default.hi"},
        {"/players", "data/../levels/default.txt", "/players/gyrotube/levels/default.hi", "levels/default.hi"},
    };
    // With HOME unset too, a null XDG_DATA_HOME leaves no player's folder, so the file is the
    // set's own name with .hi.
    fixture::ScopedEnv home("HOME", nullptr);
    for (const auto& c : cases) {
        fixture::ScopedEnv xdg("XDG_DATA_HOME", c.xdg_data_home);
        char* path = levels_best_times_file(c.level_set, false);
        ASSERT_NE(path, nullptr);
        EXPECT_STREQ(path, PLAYER_FOLDER ? c.in_player_folder : c.as_named) << c.level_set;
        std::free(path);
    }
}

// A relative name that climbs out of the game's folder is the set at the
// absolute path it leads to: its records beside it, never above the
// player's folder, and no folders made on the way.
TEST(BestTimesFile, ARelativeNameThatClimbsOutIsTakenAsTheAbsolutePath) {
    fixture::ScopedEnv xdg("XDG_DATA_HOME", "/players");
    // data_path("") returns the game's folder with a trailing slash.
    std::string game = data_path("");
    game.pop_back();  // the trailing "/"
    // The folder above the game's folder, where every climbing name below lands.
    const std::string above = game.substr(0, game.rfind('/'));
    for (const char* name : {"../mine/set.txt", "levels/../../mine/set.txt", "./../mine/./set.txt"}) {
        char* path = levels_best_times_file(name, true);
        ASSERT_NE(path, nullptr);
        // Each spelling climbs one level out of the game's folder to reach mine/set.txt.
        EXPECT_EQ(std::string(path), above + "/mine/set.hi") << name;
        std::free(path);
    }
    struct stat st;
    EXPECT_NE(stat("/players", &st), 0) << "no folder made for a set outside the game's folder";
}

}  // namespace
