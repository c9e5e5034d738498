// The tests' main: headless SDL drivers unless a test or the caller chose
// others, so every test program runs without a display or a sound card.
#include <gtest/gtest.h>

#include <cstdlib>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A death test's child ends through the game's fatal exit, which leaves what
// it allocated to the system: LeakSanitizer's check of it at exit would find
// nothing that matters, and took most of some tests' time (a second and more
// a child). Every other process is checked as before.
extern "C" int __lsan_is_turned_off() {
    return ::testing::internal::InDeathTestChild() ? 1 : 0;
}
#endif
#endif

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
