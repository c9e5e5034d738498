// Level maps: rings from map pictures, the floor colour rule, the width check,
// caching by name, the exit listing; and a level's start that loads them.
#include "cache.h"
#include "fixtures.h"
#include "levels.h"
#include "ride.h"
#include "tunnel.h"

#include <SDL_image.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ::testing::ExitedWithCode;
using ::testing::HasSubstr;
using ::testing::Not;
using fixture::Rgba;

constexpr Rgba WHITE = {255, 255, 255, 255};
constexpr Rgba BLACK = {0, 0, 0, 255};

// Row-major pixels of a 32-wide picture whose row y shows masks[y] (bit t
// set: white at column t, else black).
std::vector<Rgba> picture_of(const std::vector<std::uint32_t>& masks) {
    std::vector<Rgba> pixels;
    for (std::uint32_t mask : masks) {
        for (int t = 0; t < 32; ++t) pixels.push_back((mask >> t & 1u) ? WHITE : BLACK);
    }
    return pixels;
}

// text as a regular expression that matches just itself.
std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out += '\\';
        out += c;
    }
    return out;
}

// Standard output goes to standard error too, so that a death test sees both
// in the order they were written.
void merge_output() {
    std::fflush(stdout);
    dup2(STDERR_FILENO, STDOUT_FILENO);
}

TEST(LevelMap, OneRingPerRowFromTheBottomUp) {
    fixture::TempDir dir;
    std::mt19937 rng(3);
    for (int height : {1, 2, 500}) {
        std::vector<std::uint32_t> rows(height);
        for (auto& r : rows) r = static_cast<std::uint32_t>(rng());
        const std::string path = dir.file("map" + std::to_string(height) + ".png");
        fixture::write_png_rgb(path, 32, height, picture_of(rows));

        const LevelMap* map = tunnel_load_level_map(path.c_str());
        ASSERT_EQ(map->count, height);
        for (int i = 0; i < height; ++i) {
            ASSERT_EQ(map->rings[i], rows[height - 1 - i]) << "height " << height << ", ring " << i;
        }
    }
}

// Bit 7 of red, green or blue makes a floor tile; nothing else counts.
struct Shade {
    Rgba colour;
    bool floor;
};
const Shade SHADES[] = {
    {{128, 0, 0, 255}, true},   {{0, 128, 0, 255}, true},     {{0, 0, 200, 255}, true},
    {{255, 255, 255, 255}, true}, {{127, 127, 127, 255}, false}, {{0, 0, 0, 255}, false},
    {{0, 0, 128, 255}, true},   {{127, 0, 0, 255}, false},    {{1, 127, 64, 255}, false},
    {{200, 10, 10, 255}, true},
};
constexpr int SHADE_COUNT = sizeof(SHADES) / sizeof(SHADES[0]);

std::uint32_t expected_floor_mask() {
    std::uint32_t mask = 0;
    for (int t = 0; t < 32; ++t) {
        if (SHADES[t % SHADE_COUNT].floor) mask |= 1u << t;
    }
    return mask;
}

TEST(LevelMap, FloorIsAnyChannelAt128OrMoreWhateverThePictureFormat) {
    fixture::TempDir dir;
    std::vector<Rgba> opaque;
    std::vector<Rgba> see_through;  // alpha says the opposite of the colour
    std::vector<std::uint8_t> indices;
    std::vector<Rgba> palette;
    for (int t = 0; t < 32; ++t) {
        const Shade& s = SHADES[t % SHADE_COUNT];
        opaque.push_back(s.colour);
        Rgba c = s.colour;
        c.a = s.floor ? 0 : 255;
        see_through.push_back(c);
        indices.push_back(static_cast<std::uint8_t>(t % SHADE_COUNT));
    }
    for (const Shade& s : SHADES) palette.push_back(s.colour);
    fixture::write_png_rgb(dir.file("rgb.png"), 32, 1, opaque);
    fixture::write_png_rgba(dir.file("rgba.png"), 32, 1, see_through);
    fixture::write_png_paletted(dir.file("paletted.png"), 32, 1, indices, palette);

    for (const char* name : {"rgb.png", "rgba.png", "paletted.png"}) {
        const LevelMap* map = tunnel_load_level_map(dir.file(name).c_str());
        ASSERT_EQ(map->count, 1) << name;
        EXPECT_EQ(map->rings[0], expected_floor_mask()) << name;
    }
}

// A picture that is no map stops the game with its fixed text and no system
// error text, whatever errno an earlier call left.
TEST(LevelMap, APictureOfAnotherWidthOrWithoutRowsIsFatalAfterTheLoadingLine) {
    fixture::TempDir dir;
    std::vector<std::string> paths;
    for (int width : {31, 33, 1, 64}) {
        paths.push_back(dir.file("w" + std::to_string(width) + ".png"));
        fixture::write_png_rgb(paths.back(), width, 4, std::vector<Rgba>(width * 4, WHITE));
    }
    // PNG cannot hold a picture with no rows; a TGA header of 32x0 loads.
    const std::string rowless = dir.file("rowless.tga");
    fixture::write_file(rowless, std::string("\0\0\2\0\0\0\0\0\0\0\0\0\x20\0\0\0\x18\0", 18));
    paths.push_back(rowless);
    for (const std::string& path : paths) {
        const std::string message = path == rowless ? "A level map image must have at least one pixel row."
                                                    : "The width of an level map image must be exactly 32 pixels.";
        EXPECT_EXIT(
            {
                merge_output();
                errno = ENOENT;
                tunnel_load_level_map(path.c_str());
            },
            ExitedWithCode(1),
            HasSubstr("Loading level map: " + path + "\n" + program_invocation_name + ":src/tunnel:108: " +
                      message + "\n"))
            << path;
    }
}

TEST(LevelMap, UnreadablePictureIsFatalWithTheLibrarysMessage) {
    fixture::TempDir dir;
    fixture::write_file(dir.file("junk.png"), "this is not a picture\n");
    for (const std::string& path : {dir.file("missing.png"), dir.file("junk.png")}) {
        SDL_Surface* none = IMG_Load(path.c_str());
        ASSERT_EQ(none, nullptr);
        // The library's reason, after the file's name where it lacks it.
        const std::string reason = SDL_GetError();
        ASSERT_FALSE(reason.empty());
        const std::string message = path == dir.file("junk.png") ? path + ": " + reason : reason;
        EXPECT_EXIT(
            {
                merge_output();
                tunnel_load_level_map(path.c_str());
            },
            ExitedWithCode(1),
            HasSubstr("Loading level map: " + path + "\n" + program_invocation_name +
                      ":src/tunnel:106: " + message))
            << path;
    }
}

// The exit handlers still run after a fatal error, and list what was loaded.
TEST(LevelMap, ListingFollowsAFatalError) {
    fixture::TempDir dir;
    const std::string good = dir.file("good.png");
    const std::string wide = dir.file("wide.png");
    fixture::write_png_rgb(good, 32, 3, std::vector<Rgba>(32 * 3, WHITE));
    fixture::write_png_rgb(wide, 40, 3, std::vector<Rgba>(40 * 3, WHITE));
    EXPECT_EXIT(
        {
            merge_output();
            tunnel_load_level_map(good.c_str());
            tunnel_load_level_map(wide.c_str());
        },
        ExitedWithCode(1),
        ::testing::ContainsRegex("src/tunnel:108: [^\n]*\nFree level maps:\n\t" + escaped(good) +
                                 "\n$"));
}

TEST(LevelMap, ExitListsEveryMapOnlyWhenOneWasLoaded) {
    fixture::TempDir dir;
    const std::string path = dir.file("map.png");
    fixture::write_png_rgb(path, 32, 2, std::vector<Rgba>(64, WHITE));
    EXPECT_EXIT(
        {
            merge_output();
            tunnel_load_level_map(path.c_str());
            std::exit(0);
        },
        ExitedWithCode(0), HasSubstr("Free level maps:\n\t" + path + "\n"));
    EXPECT_EXIT(
        {
            merge_output();
            std::exit(0);
        },
        ExitedWithCode(0), Not(HasSubstr("Free level maps:")));
}

// Cached by the name as given: the same name is one load and one record; two
// spellings of one file are two of each. The listing goes bucket by bucket,
// newest first within a bucket.
TEST(LevelMap, CachedByNameAndListedInCacheOrder) {
    fixture::TempDir dir;
    const std::string plain = dir.file("map.png");
    const std::string dotted = dir.path() + "/./map.png";
    const std::string other = dir.file("other.png");
    fixture::write_png_rgb(plain, 32, 2, picture_of({0x0000FFFFu, 0xF0F0F0F0u}));
    fixture::write_png_rgb(other, 32, 1, picture_of({0x12345678u}));

    fixture::CaptureStdout out;
    const LevelMap* first = tunnel_load_level_map(plain.c_str());
    const LevelMap* again = tunnel_load_level_map(plain.c_str());
    const LevelMap* second_name = tunnel_load_level_map(dotted.c_str());
    const LevelMap* third = tunnel_load_level_map(other.c_str());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, second_name);
    ASSERT_EQ(second_name->count, 2);
    EXPECT_EQ(second_name->rings[0], first->rings[0]);
    EXPECT_EQ(second_name->rings[1], first->rings[1]);
    EXPECT_EQ(third->rings[0], 0x12345678u);

    tunnel_free_level_maps();
    // Loaded in this order; listed by bucket, the later of two in one bucket first.
    std::vector<std::string> loaded = {plain, dotted, other};
    std::vector<std::string> listed;
    for (unsigned bucket = 0; bucket < CACHE_BUCKETS; ++bucket) {
        for (auto it = loaded.rbegin(); it != loaded.rend(); ++it) {
            if (cache_bucket(it->c_str()) == bucket) listed.push_back(*it);
        }
    }
    std::string want;
    for (const std::string& name : loaded) want += "Loading level map: " + name + "\n";
    want += "Free level maps:\n";
    for (const std::string& name : listed) want += "\t" + name + "\n";
    EXPECT_EQ(out.text(), want);
}

// A level's start: the view at the start pose over the level's pictures,
// loaded on the first entry and taken from the caches after.
TEST(TunnelView, ALevelStartResetsTheViewAndPointsAtCachedMapAndTexture) {
    ASSERT_NE(video_init(0), nullptr);
    fixture::TempDir dir;
    std::string map_path = dir.file("map.png");
    std::string texture_path = dir.file("texture.png");
    fixture::write_png_rgb(map_path, 32, 7, std::vector<Rgba>(32 * 7, WHITE));
    fixture::write_png_rgb(texture_path, 16, 16, std::vector<Rgba>(16 * 16, {255, 0, 0, 255}));
    Level level{};
    level.map_path = map_path.data();
    level.texture_path = texture_path.data();
    levels_set = {&level, 1};

    // Starts the level and loads what its entry asks for, as the game does.
    Ride ride{};
    const auto start = [&ride] {
        RideEvents events{};
        ride_start_level(&ride, levels_set, 0, &events);
        for (int i = 0; i < events.count; ++i) {
            if (events.list[i].kind == RIDE_LEVEL_ENTERED) levels_load_pictures(static_cast<int>(events.list[i].value));
        }
        return ride_view(ride, levels_set);
    };

    ride.x = 1;
    ride.y = 2;
    ride.depth = 3;
    ride.rotation = 4;
    TunnelView view{};
    {
        fixture::CaptureStdout out;
        view = start();
        EXPECT_EQ(out.text(), "Loading level map: " + map_path + "\nLoading texture: " +
                                  texture_path + "\n");
    }
    EXPECT_EQ(view.x, 80);
    EXPECT_EQ(view.y, 60);
    EXPECT_EQ(view.depth, 0u - 100u);
    EXPECT_EQ(view.rotation, 0u);
    ASSERT_NE(view.map, nullptr);
    EXPECT_EQ(view.map->count, 7);
    ASSERT_NE(view.texture, nullptr);
    EXPECT_EQ(view.texture->texels[0], 0xF800);

    // Again, after a race moved it: reset, the same records, nothing loaded.
    const TunnelView before = view;
    ride.x = 160;
    ride.y = 0;
    ride.depth = 12345;
    ride.rotation = 999;
    fixture::CaptureStdout out;
    view = start();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(view.x, 80);
    EXPECT_EQ(view.y, 60);
    EXPECT_EQ(view.depth, 0u - 100u);
    EXPECT_EQ(view.rotation, 0u);
    EXPECT_EQ(view.map, before.map);
    EXPECT_EQ(view.texture, before.texture);
    levels_set = {};
}

}  // namespace
