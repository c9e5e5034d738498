/*
 * Tests a string-keyed cache whose entries fall into 16 buckets by the sdbm hash of the name.
 * Inserting a name already present adds a newer entry that shadows the older one, rather than
 * replacing it. cache_destroy walks buckets 0 to 15, newest entry first within each, and hands
 * every name and value to an optional release routine. The cache copies names, while values remain
 * the caller's. The global released records those calls, and each test that reads it clears it
 * first.
 */
#include "cache.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Global because a release routine receives only a name and a value.
std::vector<std::string> released;

// Reads the value as a C string, so it suits only the char arrays these tests insert.
void record_release(const char* name, void* value) {
    released.push_back(std::string(name) + "=" + static_cast<const char*>(value));
}

// "a" hashes to 97, which falls in bucket 1 (97 mod 16), and the empty name hashes to 0. The byte
// 0xFF enters as 255, landing in bucket 15.
TEST(Cache, BucketsFollowTheSdbmHash) {
    const struct {
        const char* name;
        unsigned bucket;
    } cases[] = {
        {"", 0}, {"a", 1}, {"abc", 2},
        {"data/crash.wav", 0}, {"data/jump.wav", 1}, {"data/engine.wav", 5},
        {"data/bell.wav", 6}, {"data/sparks.wav", 9},
        {"data/numbers.png", 0}, {"data/splash.png", 7}, {"data/throttler.png", 14},
        {"data/font.png", 15},
        // A byte above 127 counts as unsigned, whatever the sign of char.
        {"\xff", 15},
    };
    for (const auto& c : cases) EXPECT_EQ(cache_bucket(c.name), c.bucket) << c.name;
}

// Lookup compares names byte for byte. Destroying with no release routine leaves the stack arrays
// untouched.
TEST(Cache, LookupFindsWhatWasInsertedUnderTheExactName) {
    Cache* cache = cache_create();
    char font[] = "font";
    char splash[] = "splash";
    EXPECT_EQ(cache_lookup(cache, "data/font.png"), nullptr);
    cache_insert(cache, "data/font.png", font);
    cache_insert(cache, "data/splash.png", splash);
    EXPECT_EQ(cache_lookup(cache, "data/font.png"), font);
    EXPECT_EQ(cache_lookup(cache, "data/splash.png"), splash);
    // Names are not normalised: these are other names.
    EXPECT_EQ(cache_lookup(cache, "./data/font.png"), nullptr);
    EXPECT_EQ(cache_lookup(cache, "DATA/font.png"), nullptr);
    cache_destroy(cache, nullptr);
}

TEST(Cache, KeepsItsOwnCopyOfTheName) {
    Cache* cache = cache_create();
    char name[] = "data/bell.wav";
    char value[] = "bell";
    cache_insert(cache, name, value);
    // Overwriting the caller's buffer after insertion leaves the stored key unchanged, which shows
    // the cache holds its own copy.
    std::strcpy(name, "data/xxxx.wav");
    EXPECT_EQ(cache_lookup(cache, "data/bell.wav"), value);
    cache_destroy(cache, nullptr);
}

TEST(Cache, DestroyVisitsBucketsInOrderNewestFirst) {
    released.clear();
    Cache* cache = cache_create();
    char crash[] = "crash", jump[] = "jump", engine[] = "engine", bell[] = "bell", sparks[] = "sparks";
    // The game loads its sounds in this order.
    cache_insert(cache, "data/engine.wav", engine);
    cache_insert(cache, "data/bell.wav", bell);
    cache_insert(cache, "data/crash.wav", crash);
    cache_insert(cache, "data/sparks.wav", sparks);
    cache_insert(cache, "data/jump.wav", jump);
    // Two names of bucket 0: the newer is listed first.
    char numbers[] = "numbers";
    cache_insert(cache, "data/numbers.png", numbers);
    // The buckets are engine 5, bell 6, crash 0, sparks 9, jump 1 and numbers 0. The walk
    // therefore gives bucket 0 (numbers, then the older crash), then 1, 5, 6 and 9.
    cache_destroy(cache, record_release);
    const std::vector<std::string> expected = {
        "data/numbers.png=numbers", "data/crash.wav=crash", "data/jump.wav=jump",
        "data/engine.wav=engine",   "data/bell.wav=bell",   "data/sparks.wav=sparks"};
    EXPECT_EQ(released, expected);
}

TEST(Cache, DuplicateNamesShadowAndAreBothReleased) {
    released.clear();
    Cache* cache = cache_create();
    char first[] = "first", second[] = "second";
    cache_insert(cache, "level", first);
    // The second insert adds an entry instead of replacing the first, so both names are released,
    // newest first.
    cache_insert(cache, "level", second);
    EXPECT_EQ(cache_lookup(cache, "level"), second);
    cache_destroy(cache, record_release);
    EXPECT_EQ(released, (std::vector<std::string>{"level=second", "level=first"}));
}

TEST(Cache, DestroyWithoutReleaseRoutineLeavesValuesAlone) {
    Cache* cache = cache_create();
    char* value = static_cast<char*>(std::malloc(8));
    std::strcpy(value, "kept");
    cache_insert(cache, "a", value);
    // One value stored under two names would be released twice by a freeing routine; with none, it
    // stays allocated for the test to free once.
    cache_insert(cache, "b", value);
    cache_destroy(cache, nullptr);
    EXPECT_STREQ(value, "kept");  // still ours; the sanitizer build checks nothing leaked besides
    std::free(value);
}

TEST(Cache, StrdupCopies) {
    // Even the empty string gets its own buffer holding just the terminator; every copy is
    // released with std::free.
    char* empty = cache_strdup("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty[0], '\0');
    const char text[] = "Level|author|map|texture";
    char* copy = cache_strdup(text);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, text);
    EXPECT_STREQ(copy, text);
    std::free(empty);
    std::free(copy);
}

}  // namespace
