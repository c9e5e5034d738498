// The tube renderer against a plain per-pixel drawing of the same rule, over
// every pixel of the frame, for views that reach each case of the rule.
#include "tunnel.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// The frame size. A view's x and y choose where this window sits in the larger tube table.
constexpr int W = 320;
constexpr int H = 240;

struct SurfaceDeleter {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A 320x240 RGB565 target with rows 640 bytes apart, every pixel set to a
// value the renderer never has a reason to leave behind.
Surface make_target() {
    // RGB565 with no alpha, the 16-bit words the renderer writes.
    Surface s(SDL_CreateRGBSurface(SDL_SWSURFACE, W, H, 16, 0xF800, 0x07E0, 0x001F, 0));
    EXPECT_TRUE(s);
    // The renderer gets bare pixels and the reference indexes r * W + c, so rows must be packed
    // with no padding.
    EXPECT_EQ(s->pitch, W * 2);
    auto* p = static_cast<std::uint16_t*>(s->pixels);
    // Any pixel the renderer skips keeps 0xA55A and then differs from the reference.
    for (int i = 0; i < W * H; ++i) p[i] = 0xA55A;
    return s;
}

std::vector<std::uint16_t> pixels_of(SDL_Surface* s) {
    const auto* p = static_cast<const std::uint16_t*>(s->pixels);
    return std::vector<std::uint16_t>(p, p + W * H);
}

// Draws the tube of rings and texture onto target through a view at x, y,
// depth and rotation.
void render(int x, int y, std::uint32_t depth, std::uint32_t rotation, std::vector<std::uint32_t>& rings,
            const Texture* texture, SDL_Surface* target) {
    // LevelMap only points into rings, so rings must outlive the call.
    const LevelMap map{rings.data(), static_cast<std::int32_t>(rings.size())};
    tunnel_render(TunnelView{x, y, depth, rotation, texture, &map}, static_cast<std::uint16_t*>(target->pixels));
}

// Floor division of a possibly negative number.
std::int64_t floor_div(std::int64_t n, std::int64_t d) {
    // Integer division truncates toward zero, so an inexact negative quotient is stepped down
    // once: floor_div(-9, 8) is -1 - 1 = -2, while -8 / 8 stays -1.
    std::int64_t q = n / d;
    if (n % d != 0 && n < 0) --q;
    return q;
}

// Always 0..255, also for negative n: mod256(-2) is 254.
std::int64_t mod256(std::int64_t n) { return ((n % 256) + 256) % 256; }

// The frame, one pixel at a time, straight from the rule.
std::vector<std::uint16_t> reference_frame(int x, int y, std::uint32_t depth, std::uint32_t rotation,
                                           const std::vector<std::uint32_t>& rings,
                                           const Texture& texture) {
    const std::int64_t ring_count = static_cast<std::int64_t>(rings.size());
    std::vector<std::uint16_t> frame(W * H);
    for (int r = 0; r < H; ++r) {
        for (int c = 0; c < W; ++c) {
            // Entries are row-major; the view's x and y offset the window into the table.
            const std::uint32_t e = tunnel_table[(y + r) * TUNNEL_TABLE_WIDTH + (x + c)];
            // An entry packs the shade in bits 24..31, the table depth in bits 12..23 and the
            // angle in bits 0..7.
            const int shade = static_cast<int>(e / 16777216);
            const int table_depth = static_cast<int>(e / 4096 % 4096);
            const int table_angle = static_cast<int>(e % 256);
            std::uint16_t out;
            // The wall depth wraps modulo 2^32 and reads as signed.
            std::int64_t p = (std::int64_t{depth} + table_depth - 32) % 4294967296LL;
            // Example: depth 0u - 100u with table depth 48 gives 4294967212. That is past 2^31, so
            // it reads as -84, and floor_div puts it in ring -11.
            if (p >= 2147483648LL) p -= 4294967296LL;
            // Eight depth units per ring; a negative k lies before ring 0.
            const std::int64_t k = floor_div(p, 8);
            // The rotation enters whole into a 64-bit sum, so only its value modulo 256 counts.
            const int a = static_cast<int>(mod256(std::int64_t{table_angle} + rotation));
            // Shade 0 is tested first, so the unlit centre stays black even over a band.
            if (shade == 0) {
                out = 0;
            } else if (k == -1 || k == ring_count) {
                out = (a / 16) % 2 == 1 ? 0xFFFF : 0;
            } else if (k >= 0 && k < ring_count && (rings[k] >> (a / 8)) % 2 == 0) {
                out = 0;
            } else {
                // The texture row comes from the negated depth: p = -84 reads row mod256(82) = 82,
                // at column a.
                const int t = texture.texels[a + 256 * mod256(-2 - p)];
                // Black texels, and every texel at shade 31 and up, pass through unchanged.
                if (t == 0 || shade >= 31) {
                    out = static_cast<std::uint16_t>(t);
                } else {
                    // Each channel is scaled by shade/32 with truncation. White at shade 16 gives
                    // red 31*16/32 = 15, green 63*16/32 = 31 and blue 15, which is 0x7BEF.
                    const int red = t / 2048;
                    const int green = t / 32 % 64;
                    const int blue = t % 32;
                    out = static_cast<std::uint16_t>((red * shade / 32) * 2048 +
                                                     (green * shade / 32) * 32 + blue * shade / 32);
                }
            }
            frame[r * W + c] = out;
        }
    }
    return frame;
}

enum class Masks { Zero, Ones, Random, Alternate };
enum class Texels { Random, BlackAndWhite };

// Alternate leaves even rings all gap and floors odd rings whole. Random draws from rng, so the
// order of calls against make_texture decides the maps.
std::vector<std::uint32_t> make_rings(Masks kind, int count, std::mt19937& rng) {
    std::vector<std::uint32_t> rings(count);
    for (int i = 0; i < count; ++i) {
        switch (kind) {
        case Masks::Zero: rings[i] = 0; break;
        case Masks::Ones: rings[i] = 0xFFFFFFFFu; break;
        case Masks::Random: rings[i] = static_cast<std::uint32_t>(rng()); break;
        case Masks::Alternate: rings[i] = i % 2 ? 0xFFFFFFFFu : 0u; break;
        }
    }
    return rings;
}

std::unique_ptr<Texture> make_texture(Texels kind, std::mt19937& rng) {
    auto texture = std::make_unique<Texture>();
    for (int i = 0; i < TEXTURE_SIZE * TEXTURE_SIZE; ++i) {
        const std::uint32_t roll = rng();
        if (kind == Texels::BlackAndWhite) {
            texture->texels[i] = roll % 2 ? 0xFFFF : 0;
        } else {
            // Mostly any colour, with the two extremes mixed in.
            texture->texels[i] = roll % 16 == 0 ? 0 : roll % 16 == 1 ? 0xFFFF
                                                                     : static_cast<std::uint16_t>(roll >> 8);
        }
    }
    return texture;
}

// One case: the window corner in the table, camera depth and rotation, and how to build its rings
// and texels.
struct View {
    const char* name;
    int x, y;
    std::uint32_t depth;
    std::uint32_t rotation;
    Masks masks;
    int ring_count;
    Texels texels;
};

// Depth that puts ring `ring` (or a band) at table depth d.
constexpr std::uint32_t depth_for(std::int64_t ring, int d) {
    return static_cast<std::uint32_t>(ring * 8 + 32 - d);
}

// Window corners run over x 0..160 and y 0..120. The band views aim at ring -1 or ring ring_count.
// The wrap views start just below 2^31 or 2^32, so adding a table depth carries the sum across.
const View VIEWS[] = {
    {"set-up view", 80, 60, 0u - 100u, 0, Masks::Random, 500, Texels::Random},
    {"window top left", 0, 0, 0u - 100u, 0, Masks::Random, 500, Texels::Random},
    {"window top right", 160, 0, 0u - 100u, 17, Masks::Random, 500, Texels::Random},
    {"window bottom left", 0, 120, 0u - 100u, 200, Masks::Random, 500, Texels::Random},
    {"window bottom right", 160, 120, 400, 3, Masks::Random, 500, Texels::Random},
    {"odd window column", 81, 37, 999, 129, Masks::Random, 500, Texels::Random},
    {"odd window column at the left", 1, 119, 12345, 255, Masks::Random, 500, Texels::Random},
    {"start band far off, in full light", 80, 60, depth_for(-1, 60), 5, Masks::Random, 50, Texels::Random},
    // The band's last depth, 137, is the first one that has dimmed pixels.
    {"start band at the edge of the dimming", 80, 60, depth_for(-1, 130), 3, Masks::Random, 500,
     Texels::BlackAndWhite},
    {"start band near, dimmed", 80, 60, depth_for(-1, 400), 77, Masks::Random, 50, Texels::Random},
    {"start band beside the blank centre", 80, 60, depth_for(-1, 700), 0, Masks::Random, 50,
     Texels::Random},
    // Shade 0 wins over the band: black even where the stripes would be white.
    {"start band in the black disc", 80, 60, depth_for(-1, 772), 0, Masks::Random, 50, Texels::Random},
    {"finish band in full light", 80, 60, depth_for(300, 70), 9, Masks::Random, 300, Texels::Random},
    {"finish band dimmed", 100, 90, depth_for(300, 250), 250, Masks::Random, 300, Texels::Random},
    {"all gaps", 80, 60, 800, 0, Masks::Zero, 1000, Texels::Random},
    {"all floor", 80, 60, 800, 11, Masks::Ones, 1000, Texels::Random},
    {"alternate rings", 55, 70, 801, 31, Masks::Alternate, 1000, Texels::Random},
    {"one ring, both bands on screen", 80, 60, depth_for(0, 300), 64, Masks::Random, 1, Texels::Random},
    {"large map, mid-way", 120, 100, 400000, 99, Masks::Random, 100000, Texels::Random},
    {"beyond the finish, solid tube", 80, 60, depth_for(200, 40), 1, Masks::Zero, 100, Texels::Random},
    {"depth wraps past 2^31", 80, 60, 0x7FFFFF00u, 0, Masks::Random, 1000, Texels::Random},
    {"depth wraps past 2^32", 80, 60, 0xFFFFFE00u, 0, Masks::Random, 1000, Texels::Random},
    {"rotation above 255", 80, 60, 0u - 100u, 256 + 37, Masks::Random, 500, Texels::Random},
    {"rotation near 2^32", 80, 60, 0u - 100u, 0xFFFFFFF0u, Masks::Random, 500, Texels::Random},
    {"black and white texels", 80, 60, 0u - 100u, 0, Masks::Random, 500, Texels::BlackAndWhite},
    {"black and white texels dimmed", 140, 20, depth_for(20, 400), 130, Masks::Ones, 100,
     Texels::BlackAndWhite},
};

class TunnelRenderView : public ::testing::TestWithParam<View> {};

TEST_P(TunnelRenderView, EveryPixelMatchesThePlainDrawing) {
    const View& v = GetParam();
    // Seeded from the view's name, so different views get different rings and texels.
    std::mt19937 rng(std::hash<std::string>{}(v.name));
    std::vector<std::uint32_t> rings = make_rings(v.masks, v.ring_count, rng);
    // The texture is drawn after the rings from the same generator, so its texels also depend on
    // how many rings were drawn.
    const auto texture = make_texture(v.texels, rng);
    const Surface target = make_target();

    render(v.x, v.y, v.depth, v.rotation, rings, texture.get(), target.get());

    const std::vector<std::uint16_t> want =
        reference_frame(v.x, v.y, v.depth, v.rotation, rings, *texture);
    const std::vector<std::uint16_t> got = pixels_of(target.get());
    // Every mismatch is counted, but only the first five are reported.
    int wrong = 0;
    for (int i = 0; i < W * H; ++i) {
        if (got[i] != want[i] && ++wrong <= 5) {
            ADD_FAILURE() << "pixel (" << i % W << ", " << i / W << "): got 0x" << std::hex
                          << got[i] << ", want 0x" << want[i];
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Views, TunnelRenderView, ::testing::ValuesIn(VIEWS),
                         [](const ::testing::TestParamInfo<View>& info) {
                             std::string name;
                             // Characters other than letters and digits are dropped from the test
                             // name.
                             for (const char* p = info.param.name; *p; ++p) {
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             }
                             return name;
                         });

// The designed darkening of a white texel, checked on every pixel of each
// shade, independently of the plain drawing above.
TEST(TunnelRender, WhiteDarkensAsDesigned) {
    auto texture = std::make_unique<Texture>();
    for (auto& t : texture->texels) t = 0xFFFF;
    // Every ring is fully floored and every texel white, so each pixel's colour depends only on
    // its shade.
    std::vector<std::uint32_t> rings(2000, 0xFFFFFFFFu);
    const Surface target = make_target();
    // Rings 500 onwards fill the whole view: no band, no gap.
    render(80, 60, 4000, 0, rings, texture.get(), target.get());

    // Shade 30 truncates to 29, 59, 29, which is 0xEF7D. Shades 31 and 255 keep white, and shade 0
    // is black.
    const struct {
        unsigned shade;
        std::uint16_t colour;
    } cases[] = {{1, 0x0020}, {16, 0x7BEF}, {30, 0xEF7D}, {31, 0xFFFF}, {255, 0xFFFF}, {0, 0}};
    const std::vector<std::uint16_t> got = pixels_of(target.get());
    for (const auto& c : cases) {
        int seen = 0;
        for (int r = 0; r < H; ++r) {
            for (int col = 0; col < W; ++col) {
                // Bits 24..31 of the entry under window corner (80, 60) give this pixel's shade.
                if (tunnel_table[(60 + r) * TUNNEL_TABLE_WIDTH + 80 + col] >> 24 != c.shade) continue;
                ++seen;
                // ASSERT stops at the first wrong pixel instead of reporting thousands.
                ASSERT_EQ(got[r * W + col], c.colour) << "shade " << c.shade << " at (" << col << ", "
                                                      << r << ")";
            }
        }
        // Each listed shade must occur in the window; otherwise its case would check nothing.
        EXPECT_GT(seen, 0) << "no pixel of shade " << c.shade << " in view";
    }
}

// Only the low eight bits of the rotation count.
TEST(TunnelRender, RotationsAWholeTurnApartDrawTheSameFrame) {
    std::mt19937 rng(7);
    std::vector<std::uint32_t> rings = make_rings(Masks::Random, 400, rng);
    const auto texture = make_texture(Texels::Random, rng);
    const Surface a = make_target();
    const Surface b = make_target();
    const Surface c = make_target();
    // 45, 301 and 256045 are all 45 modulo 256.
    render(80, 60, 100, 45, rings, texture.get(), a.get());
    render(80, 60, 100, 45 + 256, rings, texture.get(), b.get());
    render(80, 60, 100, 45 + 256 * 1000, rings, texture.get(), c.get());
    EXPECT_EQ(pixels_of(a.get()), pixels_of(b.get()));
    EXPECT_EQ(pixels_of(a.get()), pixels_of(c.get()));
}

}  // namespace
