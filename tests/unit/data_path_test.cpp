/*
 * Checks data_path, which maps a data file name to a path. An absolute name comes back as given,
 * and a relative one is joined to the canonical folder of the running program. Once a first call
 * has been made, a later chdir does not move that base. Every relative result shares one buffer,
 * which grows to fit long names.
 */
#include "cache.h"
#include "fixtures.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <libgen.h>
#include <string>
#include <unistd.h>

namespace {

// The canonical folder of this test program, with a trailing slash.
std::string executable_folder() {
    char link[PATH_MAX + 1];
    // readlink writes no terminator and returns -1 on failure; clamping the index to 0 keeps link
    // a terminated string, and reading at most PATH_MAX leaves room for it.
    const ssize_t n = readlink("/proc/self/exe", link, PATH_MAX);
    link[n > 0 ? n : 0] = '\0';
    // realpath with a null buffer allocates the result, which is why it is released with std::free
    // below.
    char* canonical = realpath(dirname(link), nullptr);
    std::string folder = std::string(canonical) + "/";
    std::free(canonical);
    return folder;
}

TEST(DataPath, AbsoluteNamesPassThroughUntouched) {
    const char* name = "/usr/share/levels/set.txt";
    EXPECT_EQ(data_path(name), name);
}

TEST(DataPath, RelativeNamesResolveBesideTheExecutable) {
    const std::string folder = executable_folder();
    const char* first = data_path("data/font.png");
    EXPECT_EQ(std::string(first), folder + "data/font.png");
    const char* second = data_path("levels/default.txt");
    // Pointer equality shows the second call overwrote the first result in place, so a caller must
    // copy a result before the next call.
    EXPECT_EQ(second, first) << "one shared buffer";
    EXPECT_EQ(std::string(second), folder + "levels/default.txt");
    EXPECT_EQ(std::string(data_path("")), folder);
}

TEST(DataPath, WorkingDirectoryChangesDoNotMoveTheBase) {
    const std::string folder = executable_folder();
    // This first call fixes the base before the working folder changes.
    data_path("x");
    fixture::TempDir elsewhere;
    ASSERT_EQ(chdir(elsewhere.path().c_str()), 0);
    EXPECT_EQ(std::string(data_path("data/bell.wav")), folder + "data/bell.wav");
}

TEST(DataPath, LongNamesGetABufferThatFits) {
    const std::string folder = executable_folder();
    // The result is over 6000 characters, longer than PATH_MAX on Linux, so a fixed buffer of that
    // size could not hold it.
    const std::string name = std::string(6000, 'a') + "/font.png";
    const char* resolved = data_path(name.c_str());
    EXPECT_EQ(std::string(resolved), folder + name);
    // Opening it fails with the system's own reason.
    EXPECT_EQ(std::fopen(resolved, "rb"), nullptr);
    EXPECT_EQ(errno, ENAMETOOLONG);
    // Short names still come out whole afterwards.
    EXPECT_EQ(std::string(data_path("data/jump.wav")), folder + "data/jump.wav");
}

}  // namespace
