// The compact track form of the level maps: every piece, offsets that wrap
// round the tube, repeats, hand-drawn blocks, the faults a level author makes
// with the line they are on, and a track whose expansion is a hand-typed map.
#include "track.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using content::track_expand;
using Lines = std::vector<std::string>;

// A ring with floor on tiles first..last, wrapping past 31 when first > last.
std::string span(int first, int last) {
    // Each ring is 32 tiles, and both ends must be tiles 0..31. t walks upward from first modulo
    // 32, so span(30, 1) floors tiles 30, 31, 0 and 1.
    std::string row(32, '.');
    // The check comes after the write, so first == last floors exactly one tile and span(1, 0)
    // floors the whole ring.
    for (int t = first;; t = (t + 1) % 32) {
        row[t] = '#';
        if (t == last) break;
    }
    return row;
}
const std::string WHOLE(32, '#'), NONE(32, '.');

// Ring k of the expanded rows (the last row is ring 0).
const std::string& ring(const Lines& rows, std::size_t k) { return rows.at(rows.size() - 1 - k); }

// One expansion case: a label that becomes the test name, the track lines, and the rings expected
// from the start onward.
struct PieceCase {
    const char* what;
    Lines source;
    Lines rings;  // ring 0 first
};

// Test names show the case, not its bytes.
void PrintTo(const PieceCase& c, std::ostream* os) { *os << c.what; }

class TrackPieces : public ::testing::TestWithParam<PieceCase> {};

TEST_P(TrackPieces, ExpandRingByRing) {
    const PieceCase& c = GetParam();
    const Lines rows = track_expand(c.source, "t.track");
    // ASSERT rather than EXPECT: with differing counts the loop below would index c.rings past its
    // end.
    ASSERT_EQ(rows.size(), c.rings.size());
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(ring(rows, k), c.rings[k]) << "ring " << k;
}

// Lanes centre on tile 16 and start at 16 - w/2, so width 4 is tiles 14..17 and width 5 is 14..18.
// Offsets add to that start and wrap: at 16 gives span(30, 1), and at -17 gives span(29, 0). taper
// 3 26 from the full 32 narrows two tiles a ring: 30, 28, 26. A hole sits inside the lane the same
// way, so with width 10 (tiles 11..20), hole 1 3 -3 opens tiles 12..14.
INSTANTIATE_TEST_SUITE_P(
    Track, TrackPieces,
    ::testing::Values(
        PieceCase{"floor and gap", {"floor 2", "gap 1", "floor 1"}, {WHOLE, WHOLE, NONE, WHOLE}},
        PieceCase{"a lane is the whole ring until narrowed", {"lane 1", "width 4", "lane 1"}, {WHOLE, span(14, 17)}},
        PieceCase{"odd widths lean right", {"width 5", "lane 1", "width 1", "lane 1"}, {span(14, 18), span(16, 16)}},
        PieceCase{"at, move and wrapping round the tube",
                  {"width 4", "at 3", "lane 1", "move -5", "lane 1", "at 16", "lane 1", "at -17", "lane 1"},
                  {span(17, 20), span(12, 15), span(30, 1), span(29, 0)}},
        PieceCase{"drift ends on its offset, which stays",
                  {"width 2", "drift 4 4", "lane 1", "drift 2 -1"},
                  {span(16, 17), span(17, 18), span(18, 19), span(19, 20), span(19, 20), span(18, 19),
                   span(18, 19)}},
        PieceCase{"a wave swings both ways and comes back",
                  {"width 2", "wave 8 4 1", "lane 1"},
                  {span(15, 16), span(18, 19), span(19, 20), span(18, 19), span(15, 16), span(12, 13),
                   span(11, 12), span(12, 13), span(15, 16)}},
        PieceCase{"taper narrows and the width stays", {"taper 3 26", "lane 1"},
                  {span(1, 30), span(2, 29), span(3, 28), span(3, 28)}},
        PieceCase{"edge cuts one side of the lane",
                  {"width 6", "edge 1 left 2", "edge 1 right 1", "lane 1"},
                  {span(15, 18), span(13, 17), span(13, 18)}},
        PieceCase{"a hole in the lane, centred or set aside",
                  {"width 10", "hole 1 2", "hole 1 3 -3", "at 4", "hole 1 32"},
                  {"...........####..####...........", "...........#...######...........", NONE}},
        PieceCase{"a drawing reads like the picture, last row first",
                  {"draw", "#...............................", "  ; a comment inside", ".#..............................",
                   "end", "gap 1"},
                  {".#..............................", "#...............................", NONE}},
        PieceCase{"repeats nest, comments and blank lines are skipped",
                  {"; two hops", "width 4", "repeat 2  ; outer", "  lane 1", "", "  repeat 2", "    gap 1", "  end",
                   "  move 1", "end"},
                  {span(14, 17), NONE, NONE, span(15, 18), NONE, NONE}}),
    [](const ::testing::TestParamInfo<PieceCase>& info) {
        // Test names may hold only letters, digits and underscores, so every other character of
        // the label becomes '_'.
        std::string name = info.param.what;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

// A track that must fail, with the exact message expected: the file name passed in, then the
// 1-based source line.
struct FaultCase {
    Lines source;
    std::string message;
};

TEST(Track, MalformedSourcesNameTheirLine) {
    const FaultCase cases[] = {
        {{"floor 10", "swerve 3"}, "t.track:2: unknown piece 'swerve'"},
        {{"lane"}, "t.track:1: 'lane' takes 1 number"},
        {{"floor 10", "", "gap 3x"}, "t.track:3: '3x' is not a whole number"},
        {{"gap 0"}, "t.track:1: 'gap': 0 is not in 1..100000"},
        {{"width 33"}, "t.track:1: 'width': 33 is not in 1..32"},
        {{"width 4", "edge 3 left 4"}, "t.track:2: 'edge': 4 is not in 1..3"},
        {{"edge 3 up 1"}, "t.track:1: 'edge' cuts the 'left' or the 'right' edge"},
        {{"hole 3"}, "t.track:1: 'hole' takes 2 or 3 numbers"},
        {{"floor 5", "repeat 2", "lane 3"}, "t.track:2: no 'end' closes this block"},
        {{"floor 5", "end"}, "t.track:2: 'end' without a 'repeat' or 'draw' to close"},
        {{"draw", "#####"}, "t.track:2: a drawn ring is 32 tiles of '#' (floor) and '.' (gap)"},
        {{"draw", "end"}, "t.track:1: a drawing needs at least one ring"},
        {{"repeat 1000", "repeat 1000", "floor 1", "end", "end"}, "t.track:3: the track grows past 100000 rings"},
    };
    for (const FaultCase& c : cases) {
        try {
            track_expand(c.source, "t.track");
            // All cases share one loop, so a case that does not throw adds a failure and the loop
            // goes on to the rest.
            ADD_FAILURE() << "no error, expected: " << c.message;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(e.what(), c.message);
        }
    }
}

// A short level written both ways: the track and the map drawn by hand.
TEST(Track, ExpansionEqualsTheHandTypedMap) {
    // Traced: floor 2 gives two full rings, and lane 2 at width 8 gives tiles 12..19. edge 1 right
    // 2 trims one ring to 12..17, then come two gaps. The repeat steps to offsets 3 and 6 (15..22,
    // 18..25). The two-tile hole at offset 1 in that lane opens 22..23. taper 2 4 gives widths 6
    // and 4, and drift 2 -2 ends at offset 4, tiles 18..21.
    const Lines track = {
        "floor 2",       "width 8", "lane 2",  "edge 1 right 2", "gap 2", "repeat 2",
        "  move 3",      "  lane 1", "end",     "hole 2 2 1",    "taper 2 4", "drift 2 -2",
    };
    const Lines map = {
        "..................####..........",  // finish
        "...................####.........",
        "....................####........",
        "...................######.......",
        "..................####..##......",
        "..................####..##......",
        "..................########......",
        "...............########.........",
        "................................",
        "................................",
        "............######..............",
        "............########............",
        "............########............",
        "################################",
        "################################",  // ring 0, the start
    };
    // The map is written top row first, which is the last ring, so the whole vector compares
    // directly with the expansion.
    EXPECT_EQ(track_expand(track, "t.track"), map);
}

}  // namespace
