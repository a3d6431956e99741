// Painting with cairo and Pango: PNGs of a sample tree in both colour
// schemes (written into a temporary folder), font coverage, and a few pixels
// that show the shadow, the ring and the scheme.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/layout.hpp"
#include "platform/ui/painter.hpp"
#include "platform/ui/pango_measurer.hpp"
#include "platform/ui/render.hpp"
#include "platform/ui/sample_views.hpp"
#include "platform/ui/text_measurer.hpp"
#include "support/temp_dir.hpp"

namespace pb::ui {
namespace {

// The tests look nodes up by kind and position, so the order here matters: the summary comes last
// and casts the last shadow, and the "99+" tab comes first and holds the first ring. With a
// 30-point tab column the width adds up to 30 + 30 + 24 + 340 + 30 = 454 points, which fits the
// 460 that paint_scene offers. The 30 points of padding leave the corner of the canvas showing
// nothing but the window background.
View scene(ColorScheme scheme) {
    return ZStack(Alignment::top_leading,
                  {
                      Color::window_background(),
                      HStack({.alignment = VerticalAlignment::top, .spacing = 24},
                             {
                                 VStack({.spacing = 12}, {samples::resting_tab("99+", 0.4, "40"),
                                                          samples::resting_tab("", 0, "100"),
                                                          Image("calendar").font(Font::title()),
                                                          Image("checkmark.circle.fill")
                                                              .font(Font::title())
                                                              .foreground_style(Color::green())}),
                                 samples::summary(scheme),
                             })
                          .padding(30),
                  })
        .color_scheme(scheme);
}

// Keeps the layout next to its pixels, so a test can look up a node's frame in points and then
// sample the bitmap there. The bitmap stays default-constructed when painting fails.
struct Painted {
    LayoutResult layout;
    Bitmap bitmap;
};

// Lays the scene out in 460 by 420 points and paints it at scale 2. Checks use EXPECT because
// gtest's ASSERT macros only work in functions returning void; the ok() guards then keep value()
// from being called on a failed result.
Painted paint_scene(ColorScheme scheme, const char* file) {
    PangoMeasurer measurer;
    Painted p{layout(scene(scheme), {460, 420}, Environment{}, measurer), {}};
    // No background is passed because the tree brings its own window background, so the corner
    // pixels sampled later come from the colour scheme and not from the painter's options.
    auto bm = paint(p.layout.draws, p.layout.size, {.scale = 2, .background = std::nullopt});
    EXPECT_TRUE(bm.ok()) << (bm.ok() ? "" : bm.error());
    if (bm.ok()) {
        p.bitmap = std::move(bm).value();
        const testing::TempDir pictures;
        const Status written = write_png(p.bitmap, (pictures.path() / file).string());
        EXPECT_TRUE(written.ok()) << (written.ok() ? "" : written.error());
    }
    return p;
}

// Weights the components as they are stored, without undoing any transfer curve, and ignores
// alpha. The weights add up to 1, so white gives 1, black gives 0 and the thresholds in the tests
// can be read as shares of white.
double luminance(const Rgba& c) {
    return 0.2126 * c.r + 0.7152 * c.g + 0.0722 * c.b;
}

// A different weight may resolve to a different face, so coverage is asked for at each weight the
// loop lists. The string mixes Hangul with the look-alike dashes, the minus sign, the middle dot
// and the ellipsis, which are easy to lose when a fallback face is picked.
TEST(Paint, KoreanLatinAndPunctuationHaveGlyphs) {
    PangoMeasurer m;
    for (FontWeight w : {FontWeight::regular, FontWeight::semibold, FontWeight::heavy})
        EXPECT_EQ(m.missing_glyphs("받은 업무 전달 — 답해 주세요 – 9:00 − 3 · Budget…",
                                   ResolvedFont{12, w, {}, true}),
                  0);
}

TEST(Paint, SampleInLightAndDark) {
    const Painted light = paint_scene(ColorScheme::light, "ui_sample_light.png");
    const Painted dark = paint_scene(ColorScheme::dark, "ui_sample_dark.png");
    // The size check is fatal because the samples below index into the bitmap. 460 by 420 points
    // at scale 2 make 920 by 840 pixels.
    ASSERT_EQ(light.bitmap.width, 920);
    ASSERT_EQ(light.bitmap.height, 840);

    // The window background follows the scheme.
    EXPECT_GT(luminance(light.bitmap.at(4, 4)), 0.8);
    EXPECT_LT(luminance(dark.bitmap.at(4, 4)), 0.3);

    // The summary card: find it in the dump and look just under its bottom
    // edge, where only the shadow falls.
    const LayoutNode* card = light.layout.root.find_all("shadow").back();
    // Frames are in points and the bitmap in pixels, hence the factor 2. The card's shadow is
    // moved down by 8 points and blurred by 18, so 6 points below the edge is still well inside
    // it.
    const int below_x = static_cast<int>((card->frame.mid_x()) * 2);
    const int below_y = static_cast<int>((card->frame.max_y() + 6) * 2);
    // The margin of 0.02 is about five steps of an 8-bit channel, so rounding alone cannot make
    // the shadow seem present.
    EXPECT_LT(luminance(light.bitmap.at(below_x, below_y)), luminance(light.bitmap.at(4, 4)) - 0.02);

    // The first tab's ring: its track at twelve o'clock is drawn (light
    // pixels over the dark tab).
    const LayoutNode* ring = light.layout.root.find_all("ZStack")[2];
    // The outline's stroke is 2 points wide and centred on the frame's edge, so it reaches 1
    // point, or 2 pixel rows, into the frame; the second of those rows is read. The progress arc
    // begins at the same spot with a round cap, so its 0.92 white lies over the track here.
    const Rgba top = light.bitmap.at(static_cast<int>(ring->frame.mid_x() * 2),
                                     static_cast<int>(ring->frame.min_y() * 2 + 1));
    EXPECT_GT(luminance(top), 0.4);
}

// Ink of painted text stays inside the frame layout gave it: measuring and
// painting agree on line boxes, baselines, wrapping and alignment.
TEST(Paint, TextInkStaysInItsLaidOutFrame) {
    // The three cases take different paths through line breaking: a single free line, several
    // centred lines, and a line cut by its limit.
    struct Case {
        const char* name;
        View view;
    } cases[] = {
        {"one line", Text("Hg 한글 — 9:41").font(Font::system(20))},
        {"wrapped and centred", Text("받은 업무 전달 — 답해 주세요 and more words")
                                    .font(Font::system(14))
                                    .multiline_text_alignment(TextAlignment::center)
                                    .frame({.width = 120})},
        {"cut at one line",
         Text("A long line that cannot fit").font(Font::system(13)).line_limit(1).frame({.width = 90})},
    };
    for (const Case& c : cases) {
        PangoMeasurer m;
        const LayoutResult r =
            layout(View(c.view).foreground_style(Color::black()), {200, 120}, Environment{}, m);
        // This is the frame of the Text node itself, not the 120 or 90 point wide frame put round
        // it, so ink that strays into the spare room of the outer frame still counts as outside.
        const LayoutNode* text = r.root.find_all("Text").front();
        auto bm = paint(r.draws, r.size, {.scale = 2, .background = Rgba{1, 1, 1, 1}});
        ASSERT_TRUE(bm.ok());
        const Rect f = text->frame;
        int ink = 0, outside = 0;
        for (int y = 0; y < bm->height; ++y)
            for (int x = 0; x < bm->width; ++x) {
                // Black text on white paper makes luminance a test for ink. Pixels lighter than
                // half, such as the faint fringe of antialiasing, count as paper.
                if (luminance(bm->at(x, y)) > 0.5) continue;
                ++ink;
                // Maps the centre of a pixel back to points: x = 21 gives 21.5 / 2 = 10.75. One
                // point of tolerance, which is two pixels, is left on every side for glyphs that
                // overhang their box slightly.
                const double px = (x + 0.5) / 2, py = (y + 0.5) / 2;
                if (px < f.min_x() - 1 || px > f.max_x() + 1 || py < f.min_y() - 1 || py > f.max_y() + 1)
                    ++outside;
            }
        // Without a minimum of ink a blank canvas would pass, since it has nothing outside the
        // frame either.
        EXPECT_GT(ink, 50) << c.name;
        EXPECT_EQ(outside, 0) << c.name;
    }
}

TEST(Paint, PangoKeepsLineLimitsAndWrapsLikeLayoutAsks) {
    PangoMeasurer m;
    TextRun run;
    run.text = "first\nsecond\nthird";
    run.font.size = 10;
    // No width means lines break only at the newlines, and a line limit of 0 means no limit, so
    // all three lines are counted.
    EXPECT_EQ(m.measure(run, std::nullopt, 0).line_count, 3);
    const TextMetrics one = m.measure(run, std::nullopt, 1);
    EXPECT_EQ(one.line_count, 1);
    EXPECT_TRUE(one.truncated);
    run.text = "word word word word word word";
    const TextMetrics wrapped = m.measure(run, 40.0, 0);
    EXPECT_GT(wrapped.line_count, 1);
    EXPECT_LE(wrapped.size.width, 40);
    // Layout relies on every line having the same height, whichever glyphs it holds. Three lines
    // must measure exactly three line heights, with two line heights between the first and the
    // last baseline.
    EXPECT_NEAR(wrapped.size.height, wrapped.line_count * m.font_metrics(run.font).line_height, 1e-9);
    EXPECT_NEAR(wrapped.last_baseline - wrapped.first_baseline,
                (wrapped.line_count - 1) * m.font_metrics(run.font).line_height, 1e-9);

    // A full last line leaves no room for the ellipsis, which must not wrap
    // onto a line past the limit.
    run.text = "aaa\nbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\nccc";
    // How full the second line gets depends on the width, and only some widths leave too little
    // room for the ellipsis, so the test sweeps 61 of them. Steps of 0.5 are exact in binary, so
    // the loop does reach 60.
    for (double width = 30; width <= 60; width += 0.5) {
        const TextMetrics cut = m.measure(run, width, 2);
        EXPECT_EQ(cut.line_count, 2) << width;
        EXPECT_TRUE(cut.truncated) << width;
        EXPECT_LE(cut.size.width, width) << width;
    }
}

TEST(Paint, LongWordsBreakBetweenCharactersWithoutAHyphen) {
    // Offered just the width of its first part, a word too long for the line
    // keeps that part whole on the first line: no hyphen is added after it.
    struct Case {
        // The word has to break right after the first part. The rest, such as "ber" after
        // "Septem", is narrower, so the first line decides the measured width.
        const char* word;
        const char* first;
        double size;
        FontWeight weight;
    } cases[] = {
        {"September", "Septem", 13, FontWeight::semibold},
        {"Remaining", "Remai", 10, FontWeight::regular},
        {"Completion", "Comple", 10, FontWeight::regular},
    };
    PangoMeasurer m;
    for (const Case& c : cases) {
        TextRun run;
        run.font.size = c.size;
        run.font.weight = c.weight;
        run.text = c.first;
        const double first = m.measure(run, std::nullopt, 0).size.width;
        run.text = c.word;
        // The extra 0.01 absorbs rounding, so the part that was just measured fits again. An added
        // hyphen would need more room, push a letter onto the next line and change the width
        // checked below.
        const TextMetrics broken = m.measure(run, first + 0.01, 0);
        EXPECT_EQ(broken.line_count, 2) << c.word;
        EXPECT_NEAR(broken.size.width, first, 0.01) << c.word;
    }
}

TEST(Paint, EmojiDrawInColourAndDigitsStayLatin) {
    PangoMeasurer m;
    ResolvedFont font;
    font.size = 20;
    EXPECT_EQ(m.missing_glyphs("Launch \U0001F680 party \U0001F389", font), 0);
    // Digits keep the Latin face's advances (an emoji face would double them).
    TextRun digits;
    // Ten digits are compared with ten letters of similar width in the same font. The factor 1.2
    // allows for normal differences between faces but not for advances twice as wide.
    digits.font = font;
    digits.text = "0123456789";
    TextRun letters = digits;
    letters.text = "nnnnnnnnnn";
    EXPECT_LT(m.measure(digits, std::nullopt, 0).size.width,
              m.measure(letters, std::nullopt, 0).size.width * 1.2);

    // The foreground is black on purpose: a glyph drawn with the text colour would give only
    // greys, so colour in the pixels must come from the emoji itself.
    const LayoutResult r = layout(Text("\U0001F680").font(Font::system(20)).foreground_style(Color::black()),
                                  {40, 40}, Environment{}, m);
    auto bm = paint(r.draws, r.size, {.scale = 2, .background = Rgba{1, 1, 1, 1}});
    ASSERT_TRUE(bm.ok());
    const Rect f = r.root.find_all("Text").front()->frame;
    int coloured = 0;
    for (int y = static_cast<int>(f.min_y() * 2); y < static_cast<int>(f.max_y() * 2); ++y)
        for (int x = static_cast<int>(f.min_x() * 2); x < static_cast<int>(f.max_x() * 2); ++x) {
            const Rgba p = bm->at(x, y);
            // The spread between the largest and smallest channel is 0 for any grey, black and
            // white included. Above 0.25 the pixel is clearly coloured.
            if (std::max({p.r, p.g, p.b}) - std::min({p.r, p.g, p.b}) > 0.25) ++coloured;
        }
    EXPECT_GT(coloured, 20);
}

TEST(Paint, ShadowsOfFarAndHugeGroups) {
    // No view here holds text, so the fixed-advance measurer is enough and the results do not
    // depend on installed fonts.
    FixedAdvanceMeasurer m;
    const Rgba white{1, 1, 1, 1};
    // A bar far wider than any canvas still casts its shadow where the
    // canvas shows it: 10 points below the bar, here at y 25...35.
    const View wide = Rectangle().fill(Color::black()).frame(20000, 10).shadow(Color::black(), 2, 0, 10);
    const LayoutResult r = layout(wide, {40, 40}, Environment{}, m);
    auto bm = paint(r.draws, r.size, {.scale = 2, .background = white});
    ASSERT_TRUE(bm.ok());
    // Pixel (40, 60) is the point (20, 30), the middle of the shadow band. Pixel (40, 4) is at y =
    // 2, 13 points above the bar that spans 15 to 25, so it must still be white.
    EXPECT_LT(luminance(bm->at(40, 60)), 0.5);
    EXPECT_GT(luminance(bm->at(40, 4)), 0.99);

    // Groups pushed billions of points away or blurred without bound paint
    // nothing of theirs and leave the canvas whole.
    const View far =
        Rectangle().fill(Color::black()).frame(10, 10).shadow(Color::black(), 4, 0, 0).offset(-1e10, 1e10);
    // At scale 2 the offset above comes to 2e10 pixels and this radius to 2e12, far past the
    // roughly 2.1e9 that a 32-bit int holds, so pixel bounds cannot be taken from such values
    // without limiting them first.
    const View blurred = Rectangle().fill(Color::black()).frame(10, 10).shadow(Color::black(), 1e12, 1e12, 0);
    for (const View& v : {far, blurred}) {
        const LayoutResult lr = layout(v, {40, 40}, Environment{}, m);
        auto painted = paint(lr.draws, lr.size, {.scale = 2, .background = white});
        ASSERT_TRUE(painted.ok());
        EXPECT_EQ(painted->width, 80);
    }
}

// Runs clockwise from the top left corner, with y growing downwards, and closes the outline.
Path rect_path(double x, double y, double w, double h) {
    Path p;
    p.move_to({x, y}).line_to({x + w, y}).line_to({x + w, y + h}).line_to({x, y + h}).close();
    return p;
}

// A translucent group is drawn offscreen only as large as what it holds; the
// pixels are those of the same group drawn on a canvas-sized offscreen (a
// group with an invisible shadow takes that path), whatever its children
// draw outside the group's own bounds.
TEST(Paint, TranslucentGroupsPaintWhatTheirChildrenDrawOutsideTheirBounds) {
    const Rgba ink{0.1, 0.3, 0.8, 1};
    // Deliberately small and away from most of what the children draw, so an offscreen sized from
    // these bounds alone would cut them off.
    const Rect bounds{12, 12, 10, 6};
    Path zigzag;
    // Sharp corners carry ink well past the path's points. At (60, 60) the lines meet at about
    // 37.5 degrees, so the mitre is 1 / sin(18.75) = 3.1 line widths long, under the limit of 10,
    // and its tip lies about 10.9 points from the corner instead of half the line width, 3.5.
    zigzag.move_to({20, 60}).line_to({40, 30}).line_to({60, 60}).line_to({62, 30});
    // The stacked combining marks rise above the normal line box, so the ink is taller than the
    // metrics of a plain line suggest.
    const TextRun run{.text = "W\u030A\u0308\u0308\u0308 text past its frame \u00C5\u00C4 \uD55C\uAE00",
                      .font = {.size = 18, .weight = FontWeight::bold}};
    struct Case {
        const char* name;
        DrawList children;
    };
    // Children are flat command lists that the lambda below puts between its own begin and end. In
    // the last case the inner group has no end, so the appended one closes the inner group and the
    // outer group is still open when the list runs out.
    const std::vector<Case> cases = {
        {"a fill far from the bounds, on fractional points",
         {FillCommand{rect_path(130.3, 90.7, 20.2, 9.9), ink}}},
        {"text wider and taller than its frame",
         {TextCommand{.frame = bounds,
                      .run = run,
                      .max_width = std::nullopt,
                      .color = ink,
                      .strikethrough_color = ink}}},
        {"a stroke with sharp mitred joins",
         {StrokeCommand{zigzag, ink, {.line_width = 7, .line_join = LineJoin::miter, .miter_limit = 10}}}},
        {"a symbol that punches its check out",
         {SymbolCommand{.name = "checkmark.circle.fill", .box = {100, 20, 30, 30}, .color = ink}}},
        {"nested clipped and translucent groups",
         {BeginGroupCommand{.bounds = bounds,
                            .opacity = 0.5,
                            .shadow = std::nullopt,
                            .clip = rect_path(0, 0, 120, 70),
                            .rotation = std::nullopt},
          FillCommand{rect_path(90, 40, 60, 60), ink}, EndGroupCommand{}}},
        {"a nested turned group",
         {BeginGroupCommand{.bounds = {150, 20, 30, 30},
                            .shadow = std::nullopt,
                            .clip = std::nullopt,
                            .rotation = Angle::degrees(30)},
          FillCommand{rect_path(140, 10, 50, 50), ink}, EndGroupCommand{}}},
        {"an unclosed group",
         {BeginGroupCommand{.bounds = bounds,
                            .opacity = 0.5,
                            .shadow = std::nullopt,
                            .clip = std::nullopt,
                            .rotation = std::nullopt},
          FillCommand{rect_path(5, 80, 40, 20), ink}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Paints the same children in the same 0.6 group; only the shadow argument differs between
        // the two calls. The check inside is not fatal because the lambda returns a value.
        auto painted = [&](std::optional<ShadowSpec> shadow) {
            DrawList list{BeginGroupCommand{.bounds = bounds,
                                            .opacity = 0.6,
                                            .shadow = shadow,
                                            .clip = std::nullopt,
                                            .rotation = std::nullopt}};
            list.insert(list.end(), c.children.begin(), c.children.end());
            list.emplace_back(EndGroupCommand{});
            auto bm = paint(list, {200, 120}, {.scale = 2, .background = Rgba{1, 1, 1, 1}});
            EXPECT_TRUE(bm.ok());
            return bm.ok() ? std::move(bm).value() : Bitmap{};
        };
        const Bitmap bounded = painted(std::nullopt);
        // The shadow's colour has zero alpha, so it adds no ink but still makes this a group with
        // a shadow.
        const Bitmap whole = painted(ShadowSpec{.color = {0, 0, 0, 0}});
        EXPECT_TRUE(bounded.pixels == whole.pixels) << "the bounded group changed pixels";
        // Two blank or two failed bitmaps would also compare equal. White paper is 0xFF in every
        // byte, so counting other bytes proves that the children were painted.
        const auto drawn = std::count_if(bounded.pixels.begin(), bounded.pixels.end(),
                                         [](std::uint8_t b) { return b != 0xFF; });
        EXPECT_GT(drawn, 100);
    }
}

TEST(Paint, RefusesAbsurdCanvases) {
    // The canvas sizes of this call and the last one are valid, so the failure has to come from
    // writing into a folder that does not exist. The two calls in between have nothing to draw,
    // which leaves the canvas size as the only reason to refuse: one has no width, the other is a
    // million points wide.
    EXPECT_FALSE(render_to_png(Text("x"), {10, 10}, Environment{}, "/nonexistent-dir/x.png").ok());
    EXPECT_FALSE(paint({}, {0, 10}).ok());
    EXPECT_FALSE(paint({}, {1e6, 10}).ok());
    EXPECT_FALSE(paint_to_png({}, {10, 10}, "/nonexistent-dir/x.png").ok());
}

}  // namespace
}  // namespace pb::ui
