#include "screens.h"

#include "levelset.h"

#include <cstdio>

Sprites* screens_splash;
Sprites* screens_throttler;
Sprites* screens_font;
Sprites* screens_numbers;

namespace {

// The fixed sheets' frames.
constexpr int SPLASH_W = 320, SPLASH_H = 64;  // one full-width banner
constexpr int GAUGE_W = 160, GAUGE_H = 50;    // the throttle gauge, empty above full
constexpr int FONT_W = 8, FONT_H = 8;         // glyphs from the space character
constexpr int DIGIT_W = 18, DIGIT_H = 20;     // "0" to "9", then ":" and ";"

constexpr int HUD_MARGIN = 10;         // left edge of the texts
constexpr int HUD_RIGHT = -11;         // right-aligned texts end 11 pixels from the edge
constexpr int HUD_TOP = 10;            // race time, best time, level line
constexpr int HUD_SECOND_LINE = 26;    // author and initials
constexpr int SPLASH_Y = 56;
constexpr int RETRIES_Y = 198;
constexpr int PROMPT_Y = 214;
constexpr int GAUGE_X = 157;
constexpr int GAUGE_Y = 187;
constexpr int SCREEN_MIDDLE = 160;
constexpr int NAME_ENTRY_Y = 120;      // the name and the grid are laid out below this
constexpr Uint32 BLINK_ON = 0xFFFFFFFF;  // every bit set: white
constexpr Uint32 BLINK_OFF = 0;


// Formatted lines hold whole fields: a level set line has at most 241
// characters before its end, so no field is longer. Text running past the
// screen's right edge is clipped by the blits.
constexpr std::size_t FIELD_CHARS = LEVELSET_LONGEST_LINE;
constexpr std::size_t LEVEL_TEXT = sizeof "Level -2147483648: " + FIELD_CHARS;
constexpr std::size_t AUTHOR_TEXT = sizeof "by " + FIELD_CHARS;
constexpr std::size_t RETRIES_TEXT = sizeof "Retries left: -2147483648\n";

SDL_Rect rect(int x, int y, int w, int h) {
    return SDL_Rect{static_cast<Sint16>(x), static_cast<Sint16>(y), static_cast<Uint16>(w),
                    static_cast<Uint16>(h)};
}


// The sheet holds the empty gauge (frame 0) above the full one (frame 1): the
// full picture fills the gauge from the left, two columns per unit of speed.
void draw_gauge(SDL_Surface* surface, int speed) {
    const int w = 2 * speed;
    if (w > 1) {
        SDL_Rect from = rect(0, 0, w, GAUGE_H);
        SDL_Rect to = rect(GAUGE_X, GAUGE_Y, 0, 0);
        SDL_BlitSurface(screens_throttler->frames[1], &from, surface, &to);
    }
    if (w <= GAUGE_W - 1) {
        SDL_Rect from = rect(w, 0, GAUGE_W - w, GAUGE_H);
        SDL_Rect to = rect(GAUGE_X + w, GAUGE_Y, 0, 0);
        SDL_BlitSurface(screens_throttler->frames[0], &from, surface, &to);
    }
}

void draw_level_lines(SDL_Surface* surface, const Ride& ride, const Level& level) {
    char best[RIDE_TIME_TEXT];
    ride_format_time(best, sizeof best, ride.best_time, '.');
    video_draw_text(screens_font, best, HUD_RIGHT, HUD_TOP, surface);
    if (ride.state != STATE_RUNUP) return;
    video_draw_text(screens_font, ride.best_initials, HUD_RIGHT, HUD_SECOND_LINE, surface);
    char text[LEVEL_TEXT > AUTHOR_TEXT ? LEVEL_TEXT : AUTHOR_TEXT];
    std::snprintf(text, sizeof text, "Level %d: %s", ride.level + 1, level.name);
    video_draw_text(screens_font, text, HUD_MARGIN, HUD_TOP, surface);
    std::snprintf(text, sizeof text, "by %s", level.author);
    video_draw_text(screens_font, text, HUD_MARGIN, HUD_SECOND_LINE, surface);
}

void fill_box(SDL_Surface* surface, int x, int y, int w, int h, Uint32 colour) {
    SDL_Rect box = rect(x, y, w, h);
    SDL_FillRect(surface, &box, colour);
}

// The initials over the letter grid; the highlight boxes blink with the
// countdown, which the entry keeps resetting.
void draw_name_entry(SDL_Surface* surface, const Ride& ride) {
    const int fw = screens_font->frame_w;
    const int fh = screens_font->frame_h;
    const Uint32 blink = ride.countdown % 2 == 0 ? BLINK_ON : BLINK_OFF;

    const int x0 = SCREEN_MIDDLE - (RIDE_INITIALS * fw) / 2;
    fill_box(surface, x0 + ride.name_pos * fw - 2, 2 * fh + NAME_ENTRY_Y - 2, fw + 3, fh + 3, blink);
    video_draw_text(screens_font, ride.name, x0, 2 * fh + NAME_ENTRY_Y, surface);

    const int left = SCREEN_MIDDLE - RIDE_GRID_COLUMNS * fw;
    const int top = 4 * fh + NAME_ENTRY_Y;
    for (int item = 0; item <= RIDE_ITEM_SPACE; ++item) {
        const int x = left + 2 * fw * (item % RIDE_GRID_COLUMNS);
        const int y = top + 2 * fh * (item / RIDE_GRID_COLUMNS);
        if (item == ride.cursor) fill_box(surface, x - 2, y - 2, fw + 3, fh + 3, blink);
        if (item < RIDE_ITEM_SPACE) video_draw_sprite(screens_font, ride_item_character(item), x, y, surface);
    }
    const struct {
        int item;
        const char* text;
        int x;
    } words[] = {{RIDE_ITEM_DEL, "Del", left + 8 * fw}, {RIDE_ITEM_END, "End", left + 12 * fw}};
    const int y = top + 6 * fh;
    for (const auto& word : words) {
        if (ride.cursor == word.item) fill_box(surface, word.x - 2, y - 2, 3 * fw + 3, fh + 3, blink);
        video_draw_text(screens_font, word.text, word.x, y, surface);
    }
}

constexpr int FONT_FIRST = ' ', FONT_LAST = '~';  // the glyphs of the font sheet
constexpr int LONGEST_TIME_CHARS = sizeof "99:59.99" - 1;

// Characters of the font that fit between the left margin and a text
// right-aligned at HUD_RIGHT that is right_chars long.
int chars_before(int right_chars) {
    return (VIDEO_WIDTH + HUD_RIGHT - right_chars * FONT_W - HUD_MARGIN) / FONT_W;
}

}  // namespace

int screens_longest_name(int level_number) {
    return chars_before(LONGEST_TIME_CHARS) - static_cast<int>(std::snprintf(nullptr, 0, "Level %d: ", level_number));
}

int screens_longest_author() { return chars_before(RIDE_INITIALS) - static_cast<int>(sizeof "by " - 1); }

bool screens_font_has(char c) {
    const int code = static_cast<unsigned char>(c);
    return code >= FONT_FIRST && code <= FONT_LAST;
}

void screens_load() {
    screens_splash = video_load_sprites("data/splash.png", SPLASH_W, SPLASH_H, 0);
    screens_throttler = video_load_sprites("data/throttler.png", GAUGE_W, GAUGE_H, 0);
    screens_font = video_load_sprites("data/font.png", FONT_W, FONT_H, ' ');
    screens_numbers = video_load_sprites("data/numbers.png", DIGIT_W, DIGIT_H, '0');
}

void screens_draw(SDL_Surface* surface, const Ride& ride, const LevelSet& set, const SparkPool& sparks) {
    if (SDL_MUSTLOCK(surface)) SDL_LockSurface(surface);
    tunnel_render(ride_view(ride, set), static_cast<std::uint16_t*>(surface->pixels));
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    sparks_draw(sparks.sparks, SPARKS_POOL, surface);

    if (ride.state != STATE_TITLE) draw_gauge(surface, ride.speed);
    const std::int64_t elapsed = ride_race_ms(ride);
    if (elapsed != 0) {
        char text[RIDE_TIME_TEXT];
        ride_format_time(text, sizeof text, ride_race_time(ride), ';');
        video_draw_text(screens_numbers, text, HUD_MARGIN, HUD_TOP, surface);
    }
    if (ride.state == STATE_RUNUP || ride.state == STATE_RACE || ride.state == STATE_FINISHED) {
        draw_level_lines(surface, ride, set.levels[ride.level]);
    }
    if (ride.splash != SPLASH_NONE) video_draw_sprite(screens_splash, ride.splash, VIDEO_CENTRE, SPLASH_Y, surface);
    if (ride.state == STATE_RUNUP || ride.state == STATE_CRASHED) {
        char text[RETRIES_TEXT];
        std::snprintf(text, sizeof text, "Retries left: %d\n", ride.retries);
        video_draw_text(screens_font, text, HUD_MARGIN, RETRIES_Y, surface);
    }
    switch (ride.state) {
    case STATE_FINISHED:
    case STATE_CRASHED:
        video_draw_text(screens_font, "Press [A] or [B] to continue", HUD_MARGIN, PROMPT_Y, surface);
        break;
    case STATE_TITLE:
        video_draw_text(screens_font, "Press [A] or [B] to start", HUD_MARGIN, PROMPT_Y, surface);
        break;
    case STATE_NAME_ENTRY:
        video_draw_text(screens_font, "New best time!", HUD_MARGIN, PROMPT_Y, surface);
        draw_name_entry(surface, ride);
        break;
    default:
        break;
    }
}
