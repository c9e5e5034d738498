// The level set reader shared by the game and gyrotube-check: line ends,
// comments of any length, the faults with their lines, the regular-file
// rule for opening, and the judgement of best-times records.
#include "levelset.h"

#include "fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// One line as the reader returned it, flattened into plain values so that describe can print it
// and any mismatch shows as readable text.
struct Read {
    int line;
    LevelSetFault fault;
    int game_line;
    std::vector<std::string> fields;  // the fields found
};

// fmemopen is given the size explicitly, so the reader sees every byte of text, zero bytes
// included. levelset_next is called while it returns a positive value, and the final 0 shows that
// the text ran out without an error. Null entries in line.fields are dropped, so a faulty line
// lists only the fields found before the fault: "name|author only" gives just ["name"].
std::vector<Read> read_all(const std::string& text) {
    // fmemopen takes a non-const buffer, hence the const_cast; the stream is opened only for
    // reading.
    std::FILE* file = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
    EXPECT_NE(file, nullptr);
    std::vector<Read> lines;
    // The failure is already recorded by EXPECT_NE, so an empty result just ends this case.
    if (!file) return lines;
    LevelSetReader reader = levelset_reader(file);
    LevelSetLine line;
    int got;
    // A negative return would also end the loop, and the EXPECT_EQ below then reports it.
    while ((got = levelset_next(&reader, &line)) > 0) {
        Read r{line.line, line.fault, levelset_game_line(line), {}};
        for (const char* field : line.fields) {
            if (field) r.fields.push_back(field);
        }
        lines.push_back(r);
    }
    EXPECT_EQ(got, 0);
    std::fclose(file);
    return lines;
}

// Each Read becomes "line:fault:game_line" followed by every field in brackets, with the fault
// printed as its number; the brackets keep empty fields and trailing spaces visible, so {1, f, 0,
// {"", ""}} prints as "1:f:0[][]".
std::string describe(const std::vector<Read>& lines) {
    std::string out;
    for (const Read& r : lines) {
        out += std::to_string(r.line) + ":" + std::to_string(r.fault) + ":" + std::to_string(r.game_line);
        for (const std::string& f : r.fields) out += "[" + f + "]";
        out += "\n";
    }
    return out;
}

// The leading space makes this an indented line, which the reader skips; its 600 characters run
// far past the line limit, and its three separators show that a skipped line is never split into
// fields.
const std::string LONG_COMMENT = " " + std::string(600, 'c') + "|x|y|z";

TEST(LevelSetReader, LineEndsCommentsAndFields) {
    const struct {
        std::string text;
        std::vector<Read> expected;
    } cases[] = {
        {"a|b|c|d\n", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}}},
        // A newline, a carriage return, or both end a line.
        {"a|b|c|d\r\ne|f|g|h\n", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}, {2, LEVELSET_SOUND, 0, {"e", "f", "g", "h"}}}},
        {"a|b|c|d\re|f|g|h\r", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}, {2, LEVELSET_SOUND, 0, {"e", "f", "g", "h"}}}},
        {"a|b|c|d\n\re|f|g|h\n", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}, {3, LEVELSET_SOUND, 0, {"e", "f", "g", "h"}}}},
        {"a|b|c|d\r\r\ne|f|g|h\n", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}, {3, LEVELSET_SOUND, 0, {"e", "f", "g", "h"}}}},
        // The texture runs to the line end; fields are not trimmed.
        {"a|b|c|d|e\n", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d|e"}}}},
        {"|||\n", {{1, LEVELSET_SOUND, 0, {"", "", "", ""}}}},
        {"#a | b|c|d \n", {{1, LEVELSET_SOUND, 0, {"#a ", " b", "c", "d "}}}},
        // Blank and indented lines are skipped, however long; they still count.
        {"\n \t\v\f x\n\ta|b|c|d\n" + LONG_COMMENT + "\nz|b|c|d\n", {{5, LEVELSET_SOUND, 0, {"z", "b", "c", "d"}}}},
        {LONG_COMMENT, {}},
        {"   ", {}},
        {"", {}},
        // Faults, with the line where the game stops.
        {"no separators\n", {{1, LEVELSET_NO_NAME_END, 169, {}}}},
        {"name|author only\n", {{1, LEVELSET_NO_AUTHOR_END, 177, {"name"}}}},
        {"name|author|map only\n", {{1, LEVELSET_NO_MAP_END, 185, {"name", "author"}}}},
        {"a|b|c|d\nname|author|map|texture", {{1, LEVELSET_SOUND, 0, {"a", "b", "c", "d"}}, {2, LEVELSET_NO_LINE_END, 193, {"name", "author", "map"}}}},
        {"name|author", {{1, LEVELSET_NO_AUTHOR_END, 177, {"name"}}}},
        // A zero byte: the line is only what comes before it.
        {std::string("a|b|c|d\0x\nz|b|c|d\n", 18), {{1, LEVELSET_NUL_BYTE, 193, {"a", "b", "c"}}, {2, LEVELSET_SOUND, 0, {"z", "b", "c", "d"}}}},
        {std::string("a|b\0|c|d\n", 9), {{1, LEVELSET_NUL_BYTE, 177, {"a"}}}},
        {std::string("\0\n", 2), {{1, LEVELSET_NUL_BYTE, 169, {}}}},
    };
    // Both sides go through describe, so a failure prints the two line lists side by side, along
    // with the raw text.
    for (const auto& c : cases) {
        EXPECT_EQ(describe(read_all(c.text)), describe(c.expected)) << c.text;
    }
}

TEST(LevelSetReader, ALevelLineHoldsAtMost241CharactersAndALongerOneIsReadToItsEnd) {
    for (int length : {241, 242, 243, 5000}) {
        SCOPED_TRACE(length);
        const std::string tail = "|b|c|d";
        // The line is exactly `length` characters: for 241, 235 'n' and the six characters of
        // "|b|c|d".
        const std::string level = std::string(length - tail.size(), 'n') + tail;
        const auto lines = read_all(level + "\nnext|b|c|d\n");
        ASSERT_EQ(lines.size(), 2u);
        if (length == 241) {
            EXPECT_EQ(lines[0].fault, LEVELSET_SOUND);
            // At the limit nothing is cut, and the name keeps all 235 characters.
            EXPECT_EQ(lines[0].fields[0].size(), level.size() - tail.size());
        } else {
            EXPECT_EQ(lines[0].fault, LEVELSET_TOO_LONG);
        }
        EXPECT_EQ(lines[1].line, 2);
        EXPECT_EQ(lines[1].fields[0], "next");
    }
    // Where the game stops for a long line: at the first separator missing
    // from its first 242 characters, else for the missing line end.
    const auto long_name = read_all(std::string(300, 'n') + "|b|c|d\n");
    // With 300 characters before the first separator, the game stops at the same line as it does
    // for "no separators".
    EXPECT_EQ(long_name[0].game_line, 169);
    const auto long_texture = read_all("a|b|c|" + std::string(300, 't') + "\n");
    // With all three separators early, the long texture makes the game stop at the same line as
    // for a missing line end.
    EXPECT_EQ(long_texture[0].game_line, 193);
}

// Opening the pipe or /dev/zero for reading would block or never reach an end, so levelset_open
// must refuse anything that is not a regular file, in every mode it is given.
TEST(LevelSetOpen, OnlyRegularFilesAreOpenedAndNothingBlocks) {
    fixture::TempDir dir;
    fixture::write_file(dir.file("set.txt"), "a|b|c|d\n");
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    ASSERT_EQ(mkdir(dir.file("folder").c_str(), 0700), 0);
    const struct {
        std::string path;
        const char* mode;
        LevelSetOpen result;
    } cases[] = {
        {dir.file("set.txt"), "rb", LEVELSET_OPENED},
        {dir.file("set.txt"), "rb+", LEVELSET_OPENED},
        {dir.file("absent"), "rb", LEVELSET_OPEN_FAILED},
        {dir.file("absent"), "rb+", LEVELSET_OPEN_FAILED},
        {dir.file("pipe"), "rb", LEVELSET_NOT_REGULAR},   // no writer: fopen would wait
        {dir.file("pipe"), "rb+", LEVELSET_NOT_REGULAR},
        {dir.file("pipe"), "wb+", LEVELSET_NOT_REGULAR},
        {dir.file("folder"), "rb", LEVELSET_NOT_REGULAR},
        {"/dev/zero", "rb", LEVELSET_NOT_REGULAR},         // would never end
        {"/dev/null", "wb+", LEVELSET_NOT_REGULAR},
    };
    for (const auto& c : cases) {
        // The pointer starts non-null so that the next check proves a failed open writes null
        // rather than leaving the caller's value; that dummy value is never dereferenced.
        std::FILE* file = reinterpret_cast<std::FILE*>(1);
        EXPECT_EQ(levelset_open(c.path.c_str(), c.mode, &file), c.result) << c.path << " " << c.mode;
        EXPECT_EQ(file != nullptr, c.result == LEVELSET_OPENED) << c.path << " " << c.mode;
        if (file) std::fclose(file);
    }
    // wb+ on a path that does not exist creates it: a new file counts as regular, and the "x" read
    // back shows that the stream writes.
    std::FILE* made = nullptr;
    ASSERT_EQ(levelset_open(dir.file("new.hi").c_str(), "wb+", &made), LEVELSET_OPENED);
    std::fputs("x", made);
    std::fclose(made);
    EXPECT_EQ(fixture::read_file(dir.file("new.hi")), "x");
}

TEST(BestTimesRecords, OnlyATimeWithThreeInitialsAndAZeroIsAccepted) {
    const struct {
        std::string bytes;
        LevelSetRecord judged;
        // The time expected back; the rejected cases expect 0 even when their first four bytes are
        // not zero, as "\x00\x00\x01\x00" shows, so the time is written only when a record is
        // accepted.
        std::uint32_t time;
    } cases[] = {
        {std::string("\x00\x00\x17\x70RUN\x00", 8), LEVELSET_RECORD_ACCEPTED, 6000},
        {std::string("\xff\xff\xff\xff  !\x00", 8), LEVELSET_RECORD_ACCEPTED, 0xFFFFFFFFu},
        {std::string(8, '\0'), LEVELSET_RECORD_EMPTY, 0},
        {std::string("\x00\x00\x00\x00""ABC\x00", 8), LEVELSET_RECORD_ZERO_TIME, 0},
        {std::string("\x00\x00\x00\x00\x00\x00\x00\x01", 8), LEVELSET_RECORD_ZERO_TIME, 0},
        {std::string("\x00\x00\x01\x00""A\x00""C\x00", 8), LEVELSET_RECORD_ZERO_INITIAL, 0},
        {std::string("\x00\x00\x01\x00\x00""BC\x00", 8), LEVELSET_RECORD_ZERO_INITIAL, 0},
        {std::string("\x00\x00\x01\x00""ABCD", 8), LEVELSET_RECORD_NO_TERMINATOR, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t time = 0;
        // The judge reads raw unsigned bytes, so the string's chars are reinterpreted as unsigned
        // char.
        EXPECT_EQ(levelset_judge_record(reinterpret_cast<const unsigned char*>(c.bytes.data()), &time), c.judged);
        EXPECT_EQ(time, c.time);
    }
}

}  // namespace
