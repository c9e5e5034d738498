// Two games on one level set, each finishing the same level at the same
// moment: whichever writes last, the better time is the one the records file
// keeps, and a time that does not beat the file's record is never written.
#include "fixtures.h"
#include "levels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string record(std::uint32_t time, const char* initials) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(time >> shift));
    return out + initials + std::string(1, '\0');
}

class Records : public ::testing::Test {
protected:
    fixture::TempDir dir;
    std::string set;

    void SetUp() override {
        set = dir.file("set.txt");
        fixture::write_file(set, "One|Tester|one.png|wall.png\nTwo|Tester|two.png|wall.png\n");
    }

    // A game of its own: loads the set and keeps a record for level 1.
    pid_t game_keeping(int time, const char* initials) {
        const pid_t pid = fork();
        if (pid == 0) {
            fixture::CaptureStdout quiet;
            levels_load(set.c_str(), true);
            _exit(levels_keep_record(1, time, initials) ? 0 : 3);
        }
        return pid;
    }

    static int status_of(pid_t pid) {
        int status = 0;
        waitpid(pid, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
};

TEST_F(Records, OfTwoGamesFinishingTogetherTheBetterTimeStands) {
    for (int round = 0; round < 100; ++round) {
        fixture::write_file(dir.file("set.hi"), record(900, "OLD") + record(5000, "OLD"));
        const int fast = 100 + round, slow = 200 + round;
        // Either may start first; both race for the file.
        const pid_t a = round % 2 ? game_keeping(slow, "SLO") : game_keeping(fast, "FST");
        const pid_t b = round % 2 ? game_keeping(fast, "FST") : game_keeping(slow, "SLO");
        const int status_a = status_of(a), status_b = status_of(b);
        ASSERT_EQ(fixture::read_file(dir.file("set.hi")), record(900, "OLD") + record(fast, "FST"))
            << "round " << round;
        const int slow_status = round % 2 ? status_a : status_b;
        const int fast_status = round % 2 ? status_b : status_a;
        EXPECT_EQ(fast_status, 0) << "round " << round;
        EXPECT_TRUE(slow_status == 0 || slow_status == 3) << "round " << round;
    }
}

TEST_F(Records, ATimeThatDoesNotBeatTheFilesRecordIsNotWrittenAndTheSetTakesTheFiles) {
    fixture::write_file(dir.file("set.hi"), record(900, "OLD") + record(5000, "OLD"));
    fixture::CaptureStdout quiet;
    levels_load(set.c_str(), true);
    // Meanwhile another game keeps 0:40.00 for level 2.
    ASSERT_EQ(status_of(game_keeping(4000, "NEW")), 0);
    EXPECT_FALSE(levels_keep_record(1, 4500, "ME "));
    EXPECT_EQ(levels_set.levels[1].best_time, 4000);
    EXPECT_EQ(std::string(levels_set.levels[1].best_initials, 3), "NEW");
    EXPECT_EQ(fixture::read_file(dir.file("set.hi")), record(900, "OLD") + record(4000, "NEW"));
    EXPECT_TRUE(levels_keep_record(1, 3999, "ME "));
    EXPECT_EQ(fixture::read_file(dir.file("set.hi")), record(900, "OLD") + record(3999, "ME "));
    levels_free();
}

}  // namespace
