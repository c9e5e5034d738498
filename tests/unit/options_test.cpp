/*
 * Tests options_parse by building a C-style argv with "gyrotube" as its first word, catching what
 * the parser writes to its output and error streams in temporary files, and comparing the outcome,
 * the filled Options and both texts. The cases cover level set words and "--", help and version
 * answered on standard output with OPTIONS_EXIT, and bad options answered on standard error with
 * OPTIONS_USAGE and a fixed three-line message. They also cover the replay, ghost, screenshot and
 * stall options and their conflicts. The file names in Options point into argv, so each test keeps
 * that text alive for as long as it reads them.
 */
#include "options.h"
#include "version.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// A stream the parser writes to, read back as text.
struct Stream {
    // tmpfile gives a real FILE* that the parser can print to like any stream, and the standard
    // library removes the file once it is closed.
    std::FILE* file = std::tmpfile();
    ~Stream() { std::fclose(file); }
    // Output may still sit in the stream's buffer, so it is flushed and the stream rewound before
    // the text is read back from the start.
    std::string text() {
        std::fflush(file);
        std::rewind(file);
        std::string s;
        // c is an int, not a char, so that EOF stays distinct from a 0xFF byte.
        for (int c; (c = std::fgetc(file)) != EOF;) s += static_cast<char>(c);
        return s;
    }
};

// The outcome, the options and both streams' texts of one options_parse call, gathered so that a
// case can check them together.
struct Parsed {
    OptionsOutcome outcome;
    Options options;
    std::string out, err;
};

// The words come by value, so the program name is added to a copy; argv holds pointers into those
// strings plus a final null, as main receives it, and argc counts the words without the null.
Parsed parse(std::vector<std::string> words) {
    words.insert(words.begin(), "gyrotube");
    std::vector<char*> argv;
    // The non-const data() of std::string gives the char* that the char** argv needs.
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    Stream out, err;
    Parsed p{};
    // The level set starts out non-null, so a case that expects null proves the parser clears it
    // itself rather than leaving the caller's value.
    p.options.level_set = "left over";
    p.outcome = options_parse(static_cast<int>(words.size()), argv.data(), &p.options, out.file, err.file);
    p.out = out.text();
    p.err = err.text();
    // The level set points into argv, which ends here: keep its text.
    static std::string level_set;
    if (p.options.level_set) {
        level_set = p.options.level_set;
        p.options.level_set = level_set.c_str();
    }
    return p;
}

// The line that opens the help text and is the second line of every usage error.
const std::string USAGE_LINE = "Usage: gyrotube [OPTION]... [LEVELSET]\n";

// Only the first word that is not an option is taken, so "ignored.txt" is dropped; after "--" even
// "-odd.txt", "--help" or a second "--" is a plain word, and an empty word is a level set too.
TEST(Options, LevelSetWordsAndTheEndOfOptions) {
    struct Case {
        std::vector<std::string> words;
        const char* level_set;  // null: the default
    } cases[] = {
        {{}, nullptr},
        {{"mine.txt"}, "mine.txt"},
        {{"/abs/set.txt", "ignored.txt"}, "/abs/set.txt"},
        {{"--", "-odd.txt"}, "-odd.txt"},
        {{"set.txt", "--", "--help"}, "set.txt"},
        {{"--", "--"}, "--"},
        {{""}, ""},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(p.outcome, OPTIONS_RUN);
        if (c.level_set) {
            ASSERT_NE(p.options.level_set, nullptr);
            EXPECT_STREQ(p.options.level_set, c.level_set);
        } else {
            // Here the "left over" value set in parse must have been replaced by null.
            EXPECT_EQ(p.options.level_set, nullptr) << "cleared before reading";
        }
        EXPECT_EQ(p.out, "");
        EXPECT_EQ(p.err, "");
    }
}

// --version is answered even after a level set word, and --help is answered before "-x" is looked
// at, so neither gives a usage error.
TEST(Options, HelpAndVersionAnswerOnStandardOutput) {
    const Parsed version = parse({"set.txt", "--version"});
    EXPECT_EQ(version.outcome, OPTIONS_EXIT);
    EXPECT_EQ(version.out, std::string("gyrotube ") + GYROTUBE_VERSION + "\n");
    EXPECT_EQ(version.err, "");

    const Parsed help = parse({"--help", "-x"});
    EXPECT_EQ(help.outcome, OPTIONS_EXIT) << "answered before the next word is read";
    EXPECT_EQ(help.err, "");
    // rfind with a start of 0 matches only at position 0, so this checks that the help text begins
    // with the usage line.
    EXPECT_EQ(help.out.rfind(USAGE_LINE, 0), 0u) << help.out;
    for (const char* text : {"levels/default.txt", "Escape", "2 for a usage error"}) {
        EXPECT_NE(help.out.find(text), std::string::npos) << text << " in\n" << help.out;
    }
    // One line per option, its explanation in a column of its own.
    std::istringstream lines(help.out);
    std::vector<std::string> option_lines;
    for (std::string line; std::getline(lines, line);) {
        // Every help line is 79 characters at most, wrapped or not.
        EXPECT_LE(line.size(), 79u) << line;
        if (line.rfind("  --", 0) == 0) option_lines.push_back(line);
    }
    ASSERT_GE(option_lines.size(), 2u) << help.out;
    // The explanation's column is the first non-space after the first double space found from
    // index 2, past the two-space indent: in "  --help     show", that gap follows "--help". Every
    // option line must put its explanation in the same column as the first one.
    auto explanation = [](const std::string& line) { return line.find_first_not_of(' ', line.find("  ", 2)); };
    for (const std::string& line : option_lines) EXPECT_EQ(explanation(line), explanation(option_lines[0])) << line;
    EXPECT_NE(help.out.find("  --help "), std::string::npos);
    EXPECT_NE(help.out.find("  --version "), std::string::npos);
    // The testing aids come last, under a heading of their own.
    const std::size_t testing = help.out.find("\nTesting options:\n");
    ASSERT_NE(testing, std::string::npos) << help.out;
    for (const char* option : {"  --shot N:FILE ", "  --no-stall-pause "}) {
        EXPECT_GT(help.out.find(option), testing) << option;
    }
    for (const char* option : {"  --level N ", "  --headless ", "  --help "}) {
        EXPECT_LT(help.out.find(option), testing) << option;
    }
}

// Options are read in order, so the first bad word decides the message; names must match whole,
// and options that take no argument reject any "=", even an empty one.
TEST(Options, AnyOtherDashWordIsAUsageErrorOnStandardError) {
    struct Case {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"-x"}, "unknown option '-x'"},
        {{"-"}, "unknown option '-'"},
        {{"set.txt", "--level-set"}, "unknown option '--level-set'"},
        {{"--hel"}, "unknown option '--hel'"},  // no abbreviations
        {{"--versions"}, "unknown option '--versions'"},
        {{"-x", "--help"}, "unknown option '-x'"},  // read in order
        {{"--help=all"}, "no argument allowed in '--help=all'"},
        {{"--version="}, "no argument allowed in '--version='"},
    };
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(p.outcome, OPTIONS_USAGE);
        EXPECT_EQ(p.out, "");
        // The exact error text: "gyrotube: " and the reason, then the usage line, then the pointer
        // to --help, while nothing reaches standard output.
        EXPECT_EQ(p.err, std::string("gyrotube: ") + c.reason + "\n" + USAGE_LINE +
                             "Try 'gyrotube --help' for more information.\n");
    }
    // The exit status for a usage error is fixed at 2, which matches what the help text promises.
    EXPECT_EQ(OPTIONS_USAGE_STATUS, 2);
}

// These argv arrays are built by hand rather than through parse, because record, play, ghost and
// the screenshot files point straight into argv and must stay readable through the whole test;
// argc counts the words before the null.
TEST(Options, ReplayOptions) {
    // The file names point into argv: it lives as long as the options here.
    char* record_words[] = {const_cast<char*>("gyrotube"), const_cast<char*>("--level"), const_cast<char*>("3"),
                            const_cast<char*>("set.txt"), const_cast<char*>("--record=ride.replay"), nullptr};
    Options record{};
    EXPECT_EQ(options_parse(5, record_words, &record, stdout, stderr), OPTIONS_RUN);
    EXPECT_EQ(record.level, 3);
    EXPECT_STREQ(record.record, "ride.replay");
    EXPECT_STREQ(record.level_set, "set.txt");
    // Without --play the play list stays empty.
    EXPECT_TRUE(record.play.empty());
    EXPECT_FALSE(record.headless);

    char* play_words[] = {const_cast<char*>("gyrotube"), const_cast<char*>("--play"), const_cast<char*>("a.replay"),
                          const_cast<char*>("--headless"), const_cast<char*>("--play"), const_cast<char*>("b.replay"),
                          nullptr};
    Options play{};
    // --play may be given more than once and keeps its files in order, unlike the options that are
    // errors when given twice; --headless comes with it.
    EXPECT_EQ(options_parse(6, play_words, &play, stdout, stderr), OPTIONS_RUN);
    ASSERT_EQ(play.play.size(), 2u);
    EXPECT_STREQ(play.play[0], "a.replay");
    EXPECT_STREQ(play.play[1], "b.replay");
    EXPECT_TRUE(play.headless);
    // A played replay brings its own level set, so none is taken, and no ghost option is set
    // unless asked for.
    EXPECT_EQ(play.level_set, nullptr);
    EXPECT_EQ(play.ghost, nullptr);
    EXPECT_FALSE(play.no_ghost);

    char* ghost_words[] = {const_cast<char*>("gyrotube"), const_cast<char*>("--play"), const_cast<char*>("a.replay"),
                           const_cast<char*>("--ghost=friend.replay"), nullptr};
    Options ghost{};
    EXPECT_EQ(options_parse(4, ghost_words, &ghost, stdout, stderr), OPTIONS_RUN);
    EXPECT_STREQ(ghost.ghost, "friend.replay");
    EXPECT_FALSE(ghost.no_ghost);
    char* alone_words[] = {const_cast<char*>("gyrotube"), const_cast<char*>("--no-ghost"), const_cast<char*>("set.txt"),
                           nullptr};
    Options alone{};
    EXPECT_EQ(options_parse(3, alone_words, &alone, stdout, stderr), OPTIONS_RUN);
    EXPECT_TRUE(alone.no_ghost);
    EXPECT_STREQ(alone.level_set, "set.txt");
    // These checks look back at the play options: without --shot or --no-stall-pause, their
    // defaults are empty and false.
    EXPECT_TRUE(play.screenshots.empty());
    EXPECT_FALSE(play.no_stall_pause);
    const Parsed stalls = parse({"--no-stall-pause", "set.txt"});
    EXPECT_EQ(stalls.outcome, OPTIONS_RUN);
    EXPECT_TRUE(stalls.options.no_stall_pause);
    EXPECT_STREQ(stalls.options.level_set, "set.txt");

    // --shot goes with any other options, live or played, and keeps its
    // order; the file is all after the first colon.
    char* shot_words[] = {const_cast<char*>("gyrotube"), const_cast<char*>("--shot"), const_cast<char*>("40:a:b.bmp"),
                          const_cast<char*>("--play"), const_cast<char*>("a.replay"),
                          const_cast<char*>("--shot=7:/tmp/x.bmp"), nullptr};
    // The separate-word and "=" forms mix freely: "40:a:b.bmp" splits at its first colon into
    // update 40 and file "a:b.bmp".
    Options shot{};
    EXPECT_EQ(options_parse(6, shot_words, &shot, stdout, stderr), OPTIONS_RUN);
    ASSERT_EQ(shot.screenshots.size(), 2u);
    EXPECT_EQ(shot.screenshots[0].update, 40);
    EXPECT_STREQ(shot.screenshots[0].file, "a:b.bmp");
    EXPECT_EQ(shot.screenshots[1].update, 7);
    EXPECT_STREQ(shot.screenshots[1].file, "/tmp/x.bmp");

    // The level must be a whole positive number with nothing after it, and a huge one is refused
    // too. --play refuses a level set, --level or --record in either order, and --shot needs an
    // unsigned positive update, a colon and a non-empty file.
    struct Case {
        std::vector<std::string> words;
        const char* reason;
    } cases[] = {
        {{"--level", "0"}, "not a level number: '0'"},
        {{"--level", "-2"}, "not a level number: '-2'"},
        {{"--level", "2x"}, "not a level number: '2x'"},
        {{"--level", "99999999999"}, "not a level number: '99999999999'"},
        {{"--level"}, "missing argument to '--level'"},
        {{"--headless"}, "--headless plays a replay: give '--play FILE'"},
        {{"--play", "a.replay", "set.txt"}, "--play takes its level set and level from the replay: 'a.replay'"},
        {{"--play", "a.replay", "--level", "2"}, "--play takes its level set and level from the replay: 'a.replay'"},
        {{"--record", "r", "--play", "a"}, "--play takes its level set and level from the replay: 'a'"},
        {{"--ghost"}, "missing argument to '--ghost'"},
        {{"--no-ghost=x"}, "no argument allowed in '--no-ghost=x'"},
        {{"--no-stall-pause=1"}, "no argument allowed in '--no-stall-pause=1'"},
        {{"--ghost", "g", "--no-ghost"}, "--ghost races a ghost, so it excludes '--no-ghost'"},
        {{"--no-ghost", "--ghost=g"}, "--ghost races a ghost, so it excludes '--no-ghost'"},
        {{"--shot", "0:a.bmp"}, "not an update and a file (N:FILE): '0:a.bmp'"},
        {{"--shot", "12"}, "not an update and a file (N:FILE): '12'"},
        {{"--shot", "12:"}, "not an update and a file (N:FILE): '12:'"},
        {{"--shot", ":a.bmp"}, "not an update and a file (N:FILE): ':a.bmp'"},
        {{"--shot", "+3:a.bmp"}, "not an update and a file (N:FILE): '+3:a.bmp'"},
        {{"--shot", "99999999999:a.bmp"}, "not an update and a file (N:FILE): '99999999999:a.bmp'"},
        {{"--shot"}, "missing argument to '--shot'"},
        // Given twice, not "the last wins": the player meant one of them.
        {{"--level", "1", "--level", "2"}, "an option given twice: '--level'"},
        {{"--record=a.replay", "--record", "b.replay"}, "an option given twice: '--record'"},
        {{"--play", "a", "--ghost", "g", "--ghost=h"}, "an option given twice: '--ghost=h'"},
        {{"--play", "a", "--headless", "--headless"}, "an option given twice: '--headless'"},
    };
    // Only the error text is compared here, since the outcome already shows that the run was
    // refused.
    for (const Case& c : cases) {
        const Parsed p = parse(c.words);
        SCOPED_TRACE(::testing::PrintToString(c.words));
        EXPECT_EQ(p.outcome, OPTIONS_USAGE);
        EXPECT_EQ(p.err, std::string("gyrotube: ") + c.reason + "\n" + USAGE_LINE +
                             "Try 'gyrotube --help' for more information.\n");
    }
}

}  // namespace
