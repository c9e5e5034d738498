// Textures: any picture becomes a 256x256 block of drawing-format texels,
// loaded once per name and listed at exit.
#include "video.h"

#include "cache.h"
#include "fixtures.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using fixture::Rgba;

// A w by h image stored row by row, so at(x, y) reads pixels[y * w + x].
struct Picture {
    int w, h;
    std::vector<Rgba> pixels;
    Rgba at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * w + x]; }
};

// Colours that change from pixel to pixel and never pack to texel 0, so a
// texel left unwritten (fresh memory of this size reads as zero) shows.
Picture noise_picture(int w, int h) {
    Picture p{w, h, {}};
    // The seed depends only on w and h. Calling noise_picture again with the same size therefore
    // rebuilds exactly the pixels write_noise saved, and expect_texels relies on that to compare.
    std::uint32_t state = 0x2545f491u * (w + 7 * h);
    for (int i = 0; i < w * h; ++i) {
        // A linear congruential step that wraps modulo 2^32; the colour channels take the high
        // bytes of the state.
        state = state * 1664525u + 1013904223u;
        // OR-ing 8 into blue keeps blue at 8 or more, so b >> 3 is at least 1 and rgb565 of any
        // pixel is never 0.
        p.pixels.push_back({std::uint8_t(state >> 24), std::uint8_t(state >> 16), std::uint8_t(8 | state >> 8), 255});
    }
    return p;
}

// Means truncate through the shift: 255 and 0 average to 127.
Rgba mean2(Rgba a, Rgba b) { return {std::uint8_t((a.r + b.r) >> 1), std::uint8_t((a.g + b.g) >> 1), std::uint8_t((a.b + b.b) >> 1), 255}; }
Rgba mean4(Rgba a, Rgba b, Rgba c, Rgba d) {
    return {std::uint8_t((a.r + b.r + c.r + d.r) >> 2), std::uint8_t((a.g + b.g + c.g + d.g) >> 2),
            std::uint8_t((a.b + b.b + c.b + d.b) >> 2), 255};
}

// Keeps the top 5, 6 and 5 bits of red, green and blue; {248, 252, 0} packs to 0xffe0.
std::uint16_t rgb565(Rgba c) { return std::uint16_t((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }

using Texel = std::function<Rgba(const Picture&, int u, int v)>;

// Checks all TEXTURE_SIZE x TEXTURE_SIZE texels but reports only the first five mismatches, so one
// broken row does not flood the output.
void expect_texels(const Texture* t, const Picture& src, const Texel& want) {
    int wrong = 0;
    for (int v = 0; v < TEXTURE_SIZE; ++v) {
        for (int u = 0; u < TEXTURE_SIZE; ++u) {
            const std::uint16_t expected = rgb565(want(src, u, v));
            // Texels are laid out row by row, with v selecting the row.
            const std::uint16_t got = t->texels[v * TEXTURE_SIZE + u];
            if (got != expected && ++wrong <= 5) {
                ADD_FAILURE() << "texel (" << u << "," << v << "): want " << std::hex << expected << ", got " << got;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// Each test opens the display itself, once: video_set_mode must be chosen
// before.
class VideoTexture : public testing::Test {
protected:
    std::string write_noise(const std::string& name, int w, int h) {
        const std::string path = dir.file(name);
        fixture::write_png_rgb(path, w, h, noise_picture(w, h).pixels);
        return path;
    }
    fixture::TempDir dir;
};

TEST_F(VideoTexture, AnyPictureFillsTheWholeBlock) {
    struct Case {
        const char* name;
        int w, h;
        Texel want;
    };
    const std::vector<Case> cases = {
        {"256x256 copied unchanged", 256, 256, [](const Picture& p, int u, int v) { return p.at(u, v); }},
        {"512x512: 2x2 means", 512, 512,
         [](const Picture& p, int u, int v) {
             // Texel (0, 0) averages source columns 0 and 1 of rows 0 and 1.
             return mean4(p.at(2 * u, 2 * v), p.at(2 * u + 1, 2 * v), p.at(2 * u, 2 * v + 1), p.at(2 * u + 1, 2 * v + 1));
         }},
        {"128x128: 2x2 blocks", 128, 128, [](const Picture& p, int u, int v) { return p.at(u / 2, v / 2); }},
        {"320x200: stretched, means across, rows repeated", 320, 200,
         [](const Picture& p, int u, int v) {
             // Steps 320/256 and 200/256 are exact in 16.16.
             return mean2(p.at(u * 320 / 256, v * 200 / 256), p.at((2 * u + 1) * 320 / 512, v * 200 / 256));
         }},
    };
    // Each test calls video_init once, before any texture is loaded.
    ASSERT_TRUE(video_init(0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_noise(std::string(c.name) + ".png", c.w, c.h);
        const Texture* t = video_load_texture(path.c_str());
        ASSERT_TRUE(t);
        expect_texels(t, noise_picture(c.w, c.h), c.want);
    }
}

TEST_F(VideoTexture, TexelsAreInTheDrawingFormatOnADisplayOfAnotherDepth) {
    // Forces a 32-bit display. video_init must then hand back video_shadow, and the texels must
    // still pack as RGB565.
    video_set_mode = [](int w, int h, int, Uint32 flags) { return SDL_SetVideoMode(w, h, 32, flags); };
    ASSERT_EQ(video_init(0), video_shadow);
    const std::string path = write_noise("t.png", 256, 256);
    const Texture* t = video_load_texture(path.c_str());
    expect_texels(t, noise_picture(256, 256), [](const Picture& p, int u, int v) { return p.at(u, v); });
}

TEST_F(VideoTexture, ATextureIsLoadedOncePerName) {
    ASSERT_TRUE(video_init(0));
    const std::string a = write_noise("a.png", 16, 16), b = write_noise("b.png", 16, 16);
    fixture::CaptureStdout out;
    Texture* first = video_load_texture(a.c_str());
    // Loading the same name again returns the cached texture without printing, so the output holds
    // only one line for a.
    Texture* again = video_load_texture(a.c_str());
    Texture* other = video_load_texture(b.c_str());
    EXPECT_EQ(first, again);
    EXPECT_NE(first, other);
    EXPECT_EQ(out.text(), "Loading texture: " + a + "\nLoading texture: " + b + "\n");
}

// For u = 1, the 320x200 case samples columns 320 / 256 = 1 and 3 * 320 / 512 = 1. For v = 1 it
// reads row 200 / 256 = 0, which is why rows repeat.
std::string listing(std::vector<std::string> loaded) {
    // By bucket, newest first: the order in which the cache is torn down.
    std::reverse(loaded.begin(), loaded.end());
    // A stable sort keeps the newest-first order among names that share a bucket.
    std::stable_sort(loaded.begin(), loaded.end(), [](const std::string& x, const std::string& y) {
        return cache_bucket(x.c_str()) < cache_bucket(y.c_str());
    });
    std::string out = "Free textures:\n";
    for (const std::string& n : loaded) out += "\t" + n + "\n";
    return out;
}

// Runs body in a child process that then exits normally; returns what the
// child printed, exit handlers included.
std::string output_of_child(const std::function<void()>& body) {
    fixture::CaptureStdout out;
    const pid_t child = fork();
    // The child exits through std::exit, so its atexit handlers run and print into the captured
    // stdout before the parent reads it.
    if (child == 0) {
        body();
        std::exit(0);
    }
    int status = -1;
    // A status of 0 means the child exited normally with code 0.
    waitpid(child, &status, 0);
    EXPECT_EQ(status, 0);
    return out.text();
}

TEST_F(VideoTexture, FreeingListsEveryTexture) {
    std::vector<std::string> names;
    for (const char* n : {"a.png", "b.png", "c.png", "d.png", "e.png"}) names.push_back(write_noise(n, 4, 4));
    ASSERT_TRUE(video_init(0));
    for (const std::string& n : names) video_load_texture(n.c_str());
    fixture::CaptureStdout out;
    video_free_textures();
    EXPECT_EQ(out.text(), listing(names));
}

TEST_F(VideoTexture, TheListingRunsAtExitOnlyOnceATextureWasLoaded) {
    ASSERT_TRUE(video_init(0));
    const std::string a = write_noise("a.png", 4, 4), b = write_noise("b.png", 4, 4);
    EXPECT_EQ(output_of_child([&] {
                  // Exit handlers run in reverse order of registration. This handler comes before
                  // the first load, so it prints after the texture listing.
                  std::atexit([] { std::puts("earlier handler"); });
                  video_load_texture(a.c_str());
                  video_load_texture(b.c_str());
              }),
              "Loading texture: " + a + "\nLoading texture: " + b + "\n" + listing({a, b}) + "earlier handler\n");
    // A child that loads no texture prints nothing, which shows the listing handler is registered
    // only by a load.
    EXPECT_EQ(output_of_child([] {}), "");
}

}  // namespace
