#include "engine/services/text/Font.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <utility>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"

namespace {

[[noreturn]] void unreadableFont(const std::string& path) {
    logError.log("Font could not be read: ", path);
    throw std::runtime_error("Font could not be read");
}

// Checks, before stb_truetype sees the file, every place its reader would look without
// checking: the table directory, the tables it needs, the fixed-size headers, the glyph
// locations and the character map and kerning entries it searches. stb_truetype trusts
// all of them, so a file cut short or with a damaged header would make it read past the
// end of the file. Reads that would leave their table mark the file broken instead.
class FontFileCheck {
public:
    explicit FontFileCheck(const std::string& file) : m_file(file) {}

    // The offset of the first font in the file for stbtt_InitFont, or nothing when the
    // file cannot be read safely.
    std::optional<int> firstFont() {
        const std::optional<std::uint64_t> start = fontStart();
        if (!start || !readDirectory(*start)) return std::nullopt;
        for (const char* tag : {"cmap", "head", "hhea", "hmtx", "loca", "glyf", "maxp"}) {
            if (m_tables.count(tag) == 0) return std::nullopt;
        }
        checkMetrics();
        checkGlyphLocations();
        checkCharacterMap();
        checkKerning();
        if (m_broken) return std::nullopt;
        return static_cast<int>(*start);
    }

    // Glyph indices at or beyond this are not in the font (a character map may name them).
    int glyphCount() const { return m_glyphCount; }

private:
    struct Range {
        std::uint64_t offset = 0;
        std::uint64_t length = 0;
    };

    void need(Range range, std::uint64_t at, std::uint64_t size) {
        if (at > range.length || size > range.length - at) m_broken = true;
    }
    std::uint32_t read(Range range, std::uint64_t at, int size) {
        need(range, at, static_cast<std::uint64_t>(size));
        if (m_broken) return 0;
        std::uint32_t value = 0;
        for (int i = 0; i < size; ++i) {
            value = value << 8 | static_cast<unsigned char>(m_file[range.offset + at + static_cast<std::uint64_t>(i)]);
        }
        return value;
    }
    std::uint32_t u16(Range range, std::uint64_t at) { return read(range, at, 2); }
    std::uint32_t u32(Range range, std::uint64_t at) { return read(range, at, 4); }
    // The rest of `range` from `at` on: sub-tables are reached through offsets.
    Range from(Range range, std::uint64_t at) {
        need(range, at, 0);
        if (m_broken) return Range{};
        return Range{range.offset + at, range.length - at};
    }

    Range whole() const { return Range{0, m_file.size()}; }
    Range table(const char* tag) const {
        const auto found = m_tables.find(tag);
        return found == m_tables.end() ? Range{} : found->second;
    }

    std::optional<std::uint64_t> fontStart() {
        const std::uint32_t tag = u32(whole(), 0);
        if (m_broken) return std::nullopt;
        // A collection: its first font.
        if (tag == 0x74746366u) {  // "ttcf"
            const std::uint32_t fontCount = u32(whole(), 8);
            const std::uint32_t first = u32(whole(), 12);
            if (m_broken || fontCount == 0) return std::nullopt;
            return first;
        }
        return 0;
    }

    bool readDirectory(std::uint64_t start) {
        // Offsets are handed to stb_truetype as int.
        if (m_file.size() > static_cast<std::uint64_t>(std::numeric_limits<int>::max())) return false;
        const Range font = from(whole(), start);
        const std::uint32_t tableCount = u16(font, 4);
        need(font, 12, 16ull * tableCount);
        for (std::uint32_t i = 0; i < tableCount && !m_broken; ++i) {
            const std::uint64_t record = 12 + 16ull * i;
            std::string tag = m_file.substr(font.offset + record, 4);
            const Range range{u32(font, record + 8), u32(font, record + 12)};
            need(whole(), range.offset, range.length);
            // stb_truetype takes the first record of a tag.
            m_tables.emplace(std::move(tag), range);
        }
        return !m_broken;
    }

    void checkMetrics() {
        need(table("head"), 0, 54);  // the glyph location format is at 50
        need(table("maxp"), 0, 6);
        const Range hhea = table("hhea");
        need(hhea, 0, 36);
        m_glyphCount = static_cast<int>(u16(table("maxp"), 4));
        const std::uint64_t longMetrics = u16(hhea, 34);
        if (longMetrics == 0) m_broken = true;
        // Glyphs past the long metrics have only a bearing each.
        const std::uint64_t glyphs = static_cast<std::uint64_t>(m_glyphCount);
        need(table("hmtx"), 0, 4 * longMetrics + 2 * (glyphs > longMetrics ? glyphs - longMetrics : 0));
    }

    void checkGlyphLocations() {
        const std::uint32_t format = u16(table("head"), 50);
        if (m_broken || format > 1) return;  // other formats are never read
        const Range loca = table("loca");
        const std::uint64_t glyf = table("glyf").length;
        const std::uint64_t glyphs = static_cast<std::uint64_t>(m_glyphCount);
        need(loca, 0, (glyphs + 1) * (format == 0 ? 2 : 4));
        std::uint64_t previous = 0;
        for (std::uint64_t glyph = 0; glyph <= glyphs && !m_broken; ++glyph) {
            const std::uint64_t at = format == 0 ? 2ull * u16(loca, glyph * 2) : u32(loca, glyph * 4);
            // Each glyph runs to the next one's start and must hold its 10-byte header.
            if (at > glyf || at < previous || (glyph > 0 && at != previous && at - previous < 10)) m_broken = true;
            previous = at;
        }
    }

    void checkCharacterMap() {
        const Range cmap = table("cmap");
        const std::uint32_t encodings = u16(cmap, 2);
        need(cmap, 4, 8ull * encodings);
        // The last Unicode encoding is the one stb_truetype settles on.
        std::optional<std::uint32_t> chosen;
        for (std::uint32_t i = 0; i < encodings && !m_broken; ++i) {
            const std::uint64_t record = 4 + 8ull * i;
            const std::uint32_t platform = u16(cmap, record);
            const std::uint32_t encoding = u16(cmap, record + 2);
            if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = u32(cmap, record + 4);
        }
        if (!chosen || m_broken) return;  // without one the reader refuses the font itself
        const Range map = from(cmap, *chosen);
        switch (u16(map, 0)) {
        case 0:
            need(map, 0, std::max<std::uint32_t>(u16(map, 2), 6));
            break;
        case 4:
            checkSegmentMap(map);
            break;
        case 6:
            need(map, 10, 2ull * u16(map, 8));
            break;
        case 12:
        case 13:
            need(map, 16, 12ull * u32(map, 12));
            break;
        default:
            m_broken = true;  // formats stb_truetype cannot read stop it with an assertion
        }
    }

    void checkSegmentMap(Range map) {
        const std::uint64_t segments = u16(map, 6) / 2;
        need(map, 14, 2 + 8 * segments);
        // The binary search steps by these two fields; the last segment it can reach is
        // rangeShift + searchRange - 1, which must be one of the segments.
        const std::uint64_t searchRange = u16(map, 8) / 2;
        const std::uint64_t rangeShift = u16(map, 12) / 2;
        if (rangeShift + (searchRange > 0 ? searchRange - 1 : 0) >= segments) m_broken = true;
        // Segments mapped through the glyph array are looked up for the codes 0 to 255.
        for (std::uint64_t i = 0; i < segments && !m_broken; ++i) {
            const std::uint32_t end = u16(map, 14 + 2 * i);
            const std::uint32_t start = u16(map, 16 + 2 * segments + 2 * i);
            const std::uint64_t rangeField = 16 + 6 * segments + 2 * i;
            const std::uint32_t rangeOffset = u16(map, rangeField);
            if (rangeOffset == 0 || start > 255 || end < start) continue;
            const std::uint64_t last = std::min<std::uint32_t>(end, 255) - start;
            need(map, rangeField + rangeOffset + 2 * last, 2);
        }
    }

    void checkKerning() {
        // The positioning table is used instead of the kerning table when both are there.
        if (m_tables.count("GPOS") != 0) {
            checkPairPositioning(table("GPOS"));
            return;
        }
        if (m_tables.count("kern") == 0) return;
        const Range kern = table("kern");
        if (u16(kern, 2) == 0 || u16(kern, 8) != 1) return;
        need(kern, 18, 6ull * u16(kern, 10));
    }

    void checkPairPositioning(Range gpos) {
        if (u16(gpos, 0) != 1 || u16(gpos, 2) != 0) return;
        const Range lookups = from(gpos, u16(gpos, 8));
        const std::uint32_t lookupCount = u16(lookups, 0);
        for (std::uint32_t i = 0; i < lookupCount && !m_broken; ++i) {
            const Range lookup = from(lookups, u16(lookups, 2 + 2ull * i));
            const std::uint32_t subtables = u16(lookup, 4);
            if (u16(lookup, 0) != 2) continue;  // only pair adjustments are read
            for (std::uint32_t s = 0; s < subtables && !m_broken; ++s) checkPairAdjustment(from(lookup, u16(lookup, 6 + 2ull * s)));
        }
    }

    void checkPairAdjustment(Range table) {
        const std::uint32_t format = u16(table, 0);
        const std::uint64_t coverageEnd = coverageCount(from(table, u16(table, 2)));
        if (m_broken || coverageEnd == 0 || u16(table, 4) != 4 || u16(table, 6) != 0) return;
        if (format == 1) {
            // The pair set of a covered glyph is looked up before its index is compared
            // with the number of pair sets.
            for (std::uint64_t index = 0; index < coverageEnd && !m_broken; ++index) {
                const Range pairs = from(table, u16(table, 10 + 2 * index));
                need(pairs, 2, 4ull * u16(pairs, 0));
            }
        } else if (format == 2) {
            checkClassDefinition(from(table, u16(table, 8)));
            checkClassDefinition(from(table, u16(table, 10)));
            need(table, 16, 2ull * u16(table, 12) * u16(table, 14));
        }
    }

    // One past the largest index a coverage table can give; 0 for formats never matched.
    std::uint64_t coverageCount(Range coverage) {
        const std::uint32_t format = u16(coverage, 0);
        const std::uint64_t count = u16(coverage, 2);
        if (format == 1) {
            need(coverage, 4, 2 * count);
            return count;
        }
        if (format != 2) return 0;
        need(coverage, 4, 6 * count);
        std::uint64_t end = 0;
        for (std::uint64_t i = 0; i < count && !m_broken; ++i) {
            const std::uint64_t record = 4 + 6 * i;
            const std::uint32_t first = u16(coverage, record);
            const std::uint32_t last = u16(coverage, record + 2);
            if (last >= first) end = std::max<std::uint64_t>(end, u16(coverage, record + 4) + (last - first) + 1);
        }
        return end;
    }

    void checkClassDefinition(Range classes) {
        const std::uint32_t format = u16(classes, 0);
        if (format == 1) need(classes, 6, 2ull * u16(classes, 4));
        if (format == 2) need(classes, 4, 6ull * u16(classes, 2));
    }

    const std::string& m_file;
    std::map<std::string, Range> m_tables;
    int m_glyphCount = 0;
    bool m_broken = false;
};

struct GlyphBox {
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
};

}  // namespace

Font::Font(const std::string& path) : m_fileData(readWholeFile(path).value_or(std::string())) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(m_fileData.data());
    FontFileCheck check(m_fileData);
    const std::optional<int> offset = check.firstFont();
    if (!offset || !stbtt_InitFont(&m_fontInfo, bytes, *offset)) {
        unreadableFont(path);
    }
    // A character map may name glyphs the font does not have; they are drawn as the
    // missing glyph, whose metrics the checks above covered.
    const auto glyphOf = [&](int character) {
        const int glyph = stbtt_FindGlyphIndex(&m_fontInfo, character);
        return glyph >= 0 && glyph < check.glyphCount() ? glyph : 0;
    };

    stbtt_GetFontVMetrics(&m_fontInfo, &m_ascent, &m_descent, &m_lineGap);
    if (m_ascent - m_descent <= 0) unreadableFont(path);
    m_scale = rasterHeight / static_cast<float>(m_ascent - m_descent);

    // The baseline sits on row `top` of every layer; `bottom` is how far below it the
    // lowest descender reaches (normally negative).
    const int top = static_cast<int>(static_cast<float>(m_ascent) * m_scale) + 1;
    const int bottom = static_cast<int>(static_cast<float>(m_descent) * m_scale) + 1;
    std::cout << top << "\n" << bottom << "\n";

    std::array<GlyphBox, glyphCount> boxes{};
    std::array<int, glyphCount> advances{};
    std::array<int, glyphCount> bearings{};
    int tallest = 0;
    for (int c = 0; c < glyphCount; ++c) {
        const int glyph = glyphOf(c);
        stbtt_GetGlyphHMetrics(&m_fontInfo, glyph, &advances[c], &bearings[c]);
        GlyphBox& box = boxes[c];
        stbtt_GetGlyphBitmapBox(&m_fontInfo, glyph, m_scale, m_scale, &box.x0, &box.y0, &box.x1, &box.y1);
        m_cellWidth = std::max(m_cellWidth, std::abs(box.x1 - box.x0));
        tallest = std::max(tallest, std::abs(box.y1 - box.y0));
    }
    m_cellHeight = tallest - bottom;
    if (m_cellWidth <= 0 || m_cellHeight <= 0) unreadableFont(path);
    m_aspect = static_cast<float>(m_cellWidth) / static_cast<float>(m_cellHeight);

    const std::size_t layerSize = static_cast<std::size_t>(m_cellWidth) * static_cast<std::size_t>(m_cellHeight);
    std::vector<unsigned char> atlas(layerSize * glyphCount, 0);
    std::vector<unsigned char> bitmap;
    for (int c = 0; c < glyphCount; ++c) {
        const GlyphBox& box = boxes[c];
        const int width = box.x1 - box.x0;
        const int height = box.y1 - box.y0;
        if (width > 0 && height > 0) {
            bitmap.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            stbtt_MakeGlyphBitmap(&m_fontInfo, bitmap.data(), width, height, width, m_scale, m_scale,
                                  glyphOf(c));
            unsigned char* layer = atlas.data() + layerSize * static_cast<std::size_t>(c);
            for (int row = 0; row < height; ++row) {
                const int targetRow = top + box.y0 + row;
                if (targetRow < 0 || targetRow >= m_cellHeight) continue;
                std::copy_n(bitmap.data() + static_cast<std::size_t>(row) * width, width,
                            layer + static_cast<std::size_t>(targetRow) * m_cellWidth);
            }
        }
        const float toCells = m_scale / static_cast<float>(m_cellWidth);
        m_glyphs[c] = FontGlyph{0.0f, 0.0f, 1.0f, 1.0f, static_cast<float>(advances[c]) * toCells,
                                static_cast<float>(bearings[c]) * toCells};
    }
    m_kernScale = m_scale / static_cast<float>(m_cellWidth);
    m_atlasData = GL::registerTextureData(std::move(atlas));
}

int Font::kerning(unsigned char left, unsigned char right) const {
    return stbtt_GetCodepointKernAdvance(&m_fontInfo, left, right);
}

const unsigned char* Font::layerPixels(int layer) const {
    const std::size_t layerSize = static_cast<std::size_t>(m_cellWidth) * static_cast<std::size_t>(m_cellHeight);
    return m_atlasData.get().m_pixels.data() + layerSize * static_cast<std::size_t>(layer);
}
