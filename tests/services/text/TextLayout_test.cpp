/*
 * Checks the game font's glyph atlas and the text layout built on it. The tests cover how
 * layOutText places each byte in cell units, how updateTextLayout honours a TextComponent's dirty
 * flag, and how appendGlyphInstances turns laid-out glyphs into draw instances. The whole suite
 * shares one loaded font. The helpers recompute pen advances straight from stb_truetype metrics,
 * so expected positions come independently of the layout code. A last test loads unreadable files
 * and checks the cache is left untouched.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/services/text/Font.h"
#include "engine/services/text/TextLayout.h"
#include "tests/services/text/GameFont.h"
#include "tests/support/TempDirectory.h"

namespace {

class TextLayoutTest : public ::testing::Test {
protected:
    // Rasterising 256 glyphs at 400 pixels is the slow part; the suite shares one font.
    static void SetUpTestSuite() { s_font = new FontHandle(FontHandle::acquire(gameFontSource)); }
    // Deletes the shared handle and clears the pointer, so nothing after the suite reaches a freed
    // font.
    static void TearDownTestSuite() {
        delete s_font;
        s_font = nullptr;
    }

    // Valid only between SetUpTestSuite and TearDownTestSuite, while s_font is set.
    static const Font& font() { return s_font->get(); }

    // The pen advance of a byte pair, straight from the font's units: the advance in cell
    // heights, the kerning in cell widths.
    static float advance(unsigned char left, unsigned char right) {
        int advanceWidth = 0;
        int bearing = 0;
        stbtt_GetCodepointHMetrics(&font().m_fontInfo, left, &advanceWidth, &bearing);
        const int kern = stbtt_GetCodepointKernAdvance(&font().m_fontInfo, left, right);
        // For example, an advance of 1000 units at a scale of 0.32 in a cell 400 pixels high
        // contributes 1000 * 0.32 / 400 = 0.8.
        return static_cast<float>(advanceWidth) * font().m_scale / static_cast<float>(font().m_cellHeight) +
               static_cast<float>(kern) * font().m_scale / static_cast<float>(font().m_cellWidth);
    }

    static float lineWidth(const std::string& line) {
        float width = 0.0f;
        // Each byte is kerned against the byte after it, and the last byte against '\0', so the
        // sum includes the final glyph's full advance.
        for (std::size_t i = 0; i < line.size(); ++i) {
            width += advance(static_cast<unsigned char>(line[i]),
                             static_cast<unsigned char>(i + 1 < line.size() ? line[i + 1] : '\0'));
        }
        return width;
    }

    static TextComponent textOf(const std::string& text) {
        // The component is built on the shared font with a default second argument; it starts
        // dirty, as DirtyFlagDecidesWhenTheLayoutIsRedone checks.
        TextComponent component(*s_font, {});
        component.m_text = text;
        return component;
    }

    static FontHandle* s_font;
};

// The static member needs this definition outside the class; it stays null until SetUpTestSuite
// runs.
FontHandle* TextLayoutTest::s_font = nullptr;

constexpr float tolerance = 1e-4f;

}  // namespace

TEST_F(TextLayoutTest, FontCellsAndScalesFollowTheRasterHeight) {
    const Font& f = font();
    EXPECT_GT(f.m_ascent, 0);
    EXPECT_LT(f.m_descent, 0);
    // The scale maps the font's full span from ascent to descent onto 400 raster pixels; with an
    // ascent of 1000 and a descent of -250 it is 400 / 1250 = 0.32.
    EXPECT_FLOAT_EQ(f.m_scale, 400.0f / static_cast<float>(f.m_ascent - f.m_descent));
    EXPECT_GT(f.m_cellWidth, 0);
    EXPECT_GT(f.m_cellHeight, 400);  // room below the baseline is added to the tallest glyph
    EXPECT_FLOAT_EQ(f.m_aspect, static_cast<float>(f.m_cellWidth) / static_cast<float>(f.m_cellHeight));
    EXPECT_FLOAT_EQ(f.m_kernScale, f.m_scale / static_cast<float>(f.m_cellWidth));
    // Every glyph spans its layer's full width in u, because each byte has a layer of its own.
    for (const FontGlyph& glyph : f.m_glyphs) {
        EXPECT_EQ(glyph.u0, 0.0f);
        EXPECT_EQ(glyph.u1, 1.0f);
    }
    // One byte per pixel and one cell-sized layer for each of the 256 byte values.
    ASSERT_EQ(f.m_atlasData.get().m_pixels.size(),
              static_cast<std::size_t>(f.m_cellWidth) * static_cast<std::size_t>(f.m_cellHeight) * 256u);
}

TEST_F(TextLayoutTest, AtlasHoldsEachByteInItsOwnLayerOnOneBaseline) {
    const Font& f = font();
    // Returns the first and last rows of a byte's layer that hold a pixel above 128, or -1 for
    // both when the layer has none.
    const auto inkRows = [&](unsigned char byte) {
        const unsigned char* layer = f.layerPixels(byte);
        int first = -1;
        int last = -1;
        for (int row = 0; row < f.m_cellHeight; ++row) {
            const unsigned char* begin = layer + static_cast<std::size_t>(row) * f.m_cellWidth;
            if (std::any_of(begin, begin + f.m_cellWidth, [](unsigned char c) { return c > 128; })) {
                if (first < 0) first = row;
                last = row;
            }
        }
        return std::make_pair(first, last);
    };
    EXPECT_EQ(inkRows(' ').first, -1);  // a space has no ink
    const auto capital = inkRows('H');
    const auto lower = inkRows('x');
    const auto descender = inkRows('p');
    ASSERT_GE(capital.first, 0);
    EXPECT_NEAR(capital.second, lower.second, 3);   // both sit on the baseline
    EXPECT_LT(capital.first, lower.first);          // a capital is taller
    EXPECT_GT(descender.second, capital.second + 20);  // p reaches below it
    EXPECT_GE(inkRows(200).first, 0);               // Latin-1 bytes have glyphs too (È)
}

TEST_F(TextLayoutTest, OneLineIsJustifiedAgainstItsWidth) {
    const std::string text = "Tavora";
    const float width = lineWidth(text);
    // Positive x justification starts the line at the anchor, Negative ends it there and Center
    // puts its middle there, so the three layouts differ by the whole line width or half of it,
    // and a single line stays at y = 0.
    const auto positive = layOutText(font(), text, Justification::Positive, Justification::Positive);
    const auto negative = layOutText(font(), text, Justification::Negative, Justification::Positive);
    const auto center = layOutText(font(), text, Justification::Center, Justification::Positive);
    ASSERT_EQ(positive.size(), text.size());

    const FontGlyph& first = font().m_glyphs['T'];
    EXPECT_NEAR(positive[0].x, (0.5f + first.bearing) * font().m_aspect, tolerance);  // starts at the anchor
    for (std::size_t i = 0; i < text.size(); ++i) {
        EXPECT_NEAR(negative[i].x, positive[i].x - width, tolerance);
        EXPECT_NEAR(center[i].x, positive[i].x - width / 2.0f, tolerance);
        EXPECT_EQ(positive[i].y, 0.0f);
    }
}

TEST_F(TextLayoutTest, KerningPullsPairsTogether) {
    const int kern = stbtt_GetCodepointKernAdvance(&font().m_fontInfo, 'A', 'V');
    ASSERT_LT(kern, 0) << "the game font kerns A and V";
    const auto kerned = layOutText(font(), "AV", Justification::Positive, Justification::Positive);
    const FontGlyph& a = font().m_glyphs['A'];
    const FontGlyph& v = font().m_glyphs['V'];
    // Without kerning, the step from A to V is A's advance plus the change in bearing, both scaled
    // by the aspect; the negative kerning value times kernScale then shortens that step.
    const float unkernedStep = a.advance * font().m_aspect + (v.bearing - a.bearing) * font().m_aspect;
    const float kernStep = static_cast<float>(kern) * font().m_kernScale;
    EXPECT_NEAR(kerned[1].x - kerned[0].x, unkernedStep + kernStep, tolerance);
    EXPECT_LT(kerned[1].x - kerned[0].x, unkernedStep);
}

TEST_F(TextLayoutTest, LinesStackDownwardsAndTheBlockIsJustifiedVertically) {
    const struct {
        Justification y;
        float first;
        float second;
    } cases[] = {{Justification::Center, 0.5f, -0.5f},
                 {Justification::Positive, 0.0f, -1.0f},
                 {Justification::Negative, 1.0f, 0.0f}};
    for (const auto& expected : cases) {
        // In ab\ncd index 2 is the newline, so indices 0 and 1 are on the first line and 3 and 4
        // on the second. Lines are one unit apart, and the three justifications put the block's
        // middle, its top line or its bottom line on y = 0.
        const auto positions = layOutText(font(), "ab\ncd", Justification::Positive, expected.y);
        EXPECT_NEAR(positions[0].y, expected.first, tolerance);
        EXPECT_NEAR(positions[1].y, expected.first, tolerance);
        EXPECT_NEAR(positions[3].y, expected.second, tolerance);
        EXPECT_NEAR(positions[4].y, expected.second, tolerance);
    }
}

TEST_F(TextLayoutTest, EachLineIsJustifiedByItsOwnWidth) {
    // Index 0 is the lone H, index 1 the newline, and indices 2 to 4 the three Hs of the second
    // line.
    const auto right = layOutText(font(), "H\nHHH", Justification::Negative, Justification::Positive);
    // Both lines end at the anchor, so their last glyphs line up.
    EXPECT_NEAR(right[0].x, right[4].x, tolerance);
    const auto left = layOutText(font(), "H\nHHH", Justification::Positive, Justification::Positive);
    EXPECT_NEAR(left[0].x, left[2].x, tolerance);  // both start at the anchor
    // Switching from right to left justification shifts the longer line by exactly its own width.
    EXPECT_NEAR(left[4].x - right[4].x, lineWidth("HHH"), tolerance);
}

TEST_F(TextLayoutTest, DirtyFlagDecidesWhenTheLayoutIsRedone) {
    TextComponent text = textOf("Hi");
    ASSERT_TRUE(text.m_dirty);
    updateTextLayout(text);
    EXPECT_FALSE(text.m_dirty);
    ASSERT_EQ(text.m_glyphPositions.size(), 2u);
    const float firstLayout = text.m_glyphPositions[0].x;

    text.m_text = "Hello";  // a writer that forgot the flag: the old layout stays
    updateTextLayout(text);
    EXPECT_EQ(text.m_glyphPositions.size(), 2u);

    text.m_dirty = true;
    updateTextLayout(text);
    EXPECT_EQ(text.m_glyphPositions.size(), 5u);
    EXPECT_NE(text.m_glyphPositions[0].x, firstLayout);  // centred on a longer line

    text.m_xJustification = Justification::Positive;
    text.m_dirty = true;
    updateTextLayout(text);
    // With the flag set again, Positive justification puts the first H back at the anchor, the
    // same start that OneLineIsJustifiedAgainstItsWidth checks.
    EXPECT_NEAR(text.m_glyphPositions[0].x, (0.5f + font().m_glyphs['H'].bearing) * font().m_aspect, tolerance);
}

TEST_F(TextLayoutTest, CopiesStartWithoutLayoutAndAssignmentsKeepIt) {
    TextComponent text = textOf("Hi");
    updateTextLayout(text);
    // Copy construction keeps the font but drops the layout and marks the copy dirty, so the first
    // update lays it out again.
    const TextComponent copy(text);
    EXPECT_TRUE(copy.m_dirty);
    EXPECT_TRUE(copy.m_glyphPositions.empty());
    EXPECT_EQ(copy.m_font, text.m_font);

    TextComponent assigned(*s_font, {});
    // Assignment, unlike copying, carries over both the positions and the clean flag.
    assigned = text;
    EXPECT_FALSE(assigned.m_dirty);
    EXPECT_EQ(assigned.m_glyphPositions, text.m_glyphPositions);
}

TEST_F(TextLayoutTest, GlyphInstancesCarryLayerScaleColourAndPlace) {
    // The second line holds byte 200; in the positions, index 0 is a, index 1 the newline and
    // index 2 that byte.
    TextComponent text = textOf(std::string("a\n") + static_cast<char>(200));
    text.m_size = glm::vec2(0.5f, 0.25f);
    text.m_color = glm::vec4(0.1f, 0.2f, 0.3f, 0.4f);
    updateTextLayout(text);
    std::vector<InstanceData> instances;
    appendGlyphInstances(text, font(), glm::vec2(2.0f, -1.0f), instances);

    ASSERT_EQ(instances.size(), 2u);  // "\n" draws nothing
    // u0 and u1 carry the byte's atlas layer and the layer after it, not a fraction of one
    // texture.
    EXPECT_EQ(instances[0].u0, static_cast<float>('a'));
    EXPECT_EQ(instances[0].u1, static_cast<float>('a') + 1.0f);
    EXPECT_EQ(instances[1].u0, 200.0f);
    EXPECT_EQ(instances[1].v0, 0.0f);
    EXPECT_EQ(instances[1].v1, 1.0f);
    for (std::size_t i = 0; i < 2; ++i) {
        const glm::vec2 offset = text.m_glyphPositions[i == 0 ? 0 : 2];
        // Each instance sits at the anchor plus its offset scaled by size.x, here 2 + 0.5 * x.
        EXPECT_NEAR(instances[i].x, 2.0f + 0.5f * offset.x, tolerance);
        EXPECT_NEAR(instances[i].y, -1.0f + 0.5f * offset.y, tolerance);  // y offsets scale by size.x too
        // The glyph quad is size.x times the aspect wide and size.y high.
        EXPECT_NEAR(instances[i].scaleX, 0.5f * font().m_aspect, tolerance);
        EXPECT_EQ(instances[i].scaleY, 0.25f);
        EXPECT_EQ(instances[i].random, 0u);
        EXPECT_EQ(instances[i].a, 0.4f);
        EXPECT_EQ(instances[i].r, 0.1f);
    }

    // An empty text lays out no positions and appends nothing to the vector.
    std::vector<InstanceData> none;
    TextComponent empty = textOf("");
    updateTextLayout(empty);
    appendGlyphInstances(empty, font(), glm::vec2(0.0f), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(TextLayoutTest, RotatedTextTurnsAboutItsAnchor) {
    TextComponent text = textOf("HH");
    text.m_xJustification = Justification::Positive;
    // acos(-1) is pi, so this is a quarter turn.
    text.m_rotation = std::acos(-1.0f) / 2.0f;
    updateTextLayout(text);
    std::vector<InstanceData> instances;
    const glm::vec2 anchor(3.0f, 1.0f);
    appendGlyphInstances(text, font(), anchor, instances);
    ASSERT_EQ(instances.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const glm::vec2 offset = text.m_glyphPositions[i];
        // A quarter turn maps the offset (x, y) to (-y, x) around the anchor, wherever the anchor is.
        EXPECT_NEAR(instances[i].x, anchor.x - offset.y, tolerance);
        EXPECT_NEAR(instances[i].y, anchor.y + offset.x, tolerance);
        EXPECT_FLOAT_EQ(instances[i].rotation, text.m_rotation);
    }
}

TEST_F(TextLayoutTest, StaleLayoutShorterThanTheTextDrawsOnlyWhatWasLaidOut) {
    TextComponent text = textOf("Hi");
    updateTextLayout(text);
    text.m_text = "Hello";  // changed without the flag
    std::vector<InstanceData> instances;
    // Only the two laid-out positions are drawn, although the text now has five bytes.
    appendGlyphInstances(text, font(), glm::vec2(0.0f), instances);
    EXPECT_EQ(instances.size(), 2u);
}

TEST(FontLoading, UnreadableFilesFailClearlyAndLeaveNothingCached) {
    TestSupport::TempDirectory folder;
    // Three cases: a path that does not exist, a zero-length file, and 2048 bytes of 'x' that are
    // not a font.
    const std::string missing = (folder.path() / "NoSuchFont.ttf").string();
    const std::string empty = folder.write("Empty.ttf", "").string();
    const std::string garbage = folder.write("Garbage.ttf", std::string(2048, 'x')).string();
    for (const std::string& path : {missing, empty, garbage}) {
        const std::size_t cached = FontHandle::Cache::instance().size();
        try {
            FontHandle::acquire(path);
            ADD_FAILURE() << path << " was accepted as a font";
        } catch (const std::runtime_error& error) {
            EXPECT_STREQ(error.what(), "Font could not be read");
        }
        EXPECT_EQ(FontHandle::Cache::instance().size(), cached);
        // The refused path has no cache entry, and find reports 0 for it.
        EXPECT_EQ(FontHandle::Cache::instance().find(path), 0u);
    }
}
