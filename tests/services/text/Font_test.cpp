/*
 * Feeds damaged copies of the game font to FontHandle::acquire and checks that each one is refused
 * with a single fixed message, that the message is logged with the file's path, and that the font
 * cache is left as it was. Small helpers read and write big-endian integers in the byte string and
 * find tables through the TrueType table directory. This lets each damage case change one header
 * field, offset or length in place. Every case runs as its own named test through the parameter
 * generator.
 */
#include "engine/services/text/Font.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine/core/FileReading.h"
#include "engine/core/Logger.h"
#include "tests/services/text/GameFont.h"
#include "tests/support/TempDirectory.h"

namespace {

// Reads the four bytes starting at at as a big-endian unsigned value, the byte order TrueType
// uses; the caller must keep at + 4 within bytes.
std::uint32_t read32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// Stores value big-endian in the two bytes at at, overwriting them; the string is never grown.
void write16(std::string& bytes, std::size_t at, std::uint16_t value) {
    bytes[at] = static_cast<char>(value >> 8);
    bytes[at + 1] = static_cast<char>(value & 0xff);
}

// Splits value into its high and low halves, so the four bytes land in big-endian order.
void write32(std::string& bytes, std::size_t at, std::uint32_t value) {
    write16(bytes, at, static_cast<std::uint16_t>(value >> 16));
    write16(bytes, at + 2, static_cast<std::uint16_t>(value & 0xffff));
}

// Where the directory record of a table starts (its tag, checksum, offset, length).
std::size_t recordOf(const std::string& font, const std::string& tag) {
    // The table count is the big-endian 16-bit field at byte 4; the 16-byte directory records
    // follow the 12-byte header.
    const std::size_t tables = static_cast<unsigned char>(font[4]) << 8 | static_cast<unsigned char>(font[5]);
    for (std::size_t i = 0; i < tables; ++i) {
        if (font.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    }
    // Thrown when the tag is absent, so a damage case that names a missing table fails loudly
    // instead of editing the wrong bytes.
    throw std::logic_error("the game font has no " + tag);
}

// The offset field sits 8 bytes into the record, after the tag and the checksum.
std::size_t tableOf(const std::string& font, const std::string& tag) { return read32(font, recordOf(font, tag) + 8); }

// Reads the whole current log file, so a test can look for the line the font loader wrote.
std::string logText() {
    std::ifstream file(currentLogFilePath());
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

struct DamagedFont {
    const char* name;
    std::function<void(std::string&)> damage;
};

// A truncated download or a damaged header must be refused before the TrueType reader
// follows offsets that lead out of the file.
class DamagedFontTest : public testing::TestWithParam<DamagedFont> {};

TEST_P(DamagedFontTest, IsRefusedWithTheFontErrorNamingTheFile) {
    std::string bytes = readWholeFile(gameFontSource).value();
    GetParam().damage(bytes);
    TestSupport::TempDirectory folder;
    const std::string path = folder.write("GameFont-Regular.ttf", bytes).string();

    // Recording the cache size before the call lets the check below show that a refused font adds
    // no entry, whatever earlier tests left cached.
    const std::size_t cached = FontHandle::Cache::instance().size();
    try {
        FontHandle::acquire(path);
        ADD_FAILURE() << "the damaged font was accepted";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Font could not be read");
    }
    EXPECT_EQ(FontHandle::Cache::instance().size(), cached);
    EXPECT_NE(logText().find("Font could not be read: " + path), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFontTest,
    testing::Values(
        DamagedFont{"CutTo400Bytes", [](std::string& font) { font.resize(400); }},
        DamagedFont{"CutTo4096Bytes", [](std::string& font) { font.resize(4096); }},
        DamagedFont{"CutTo60000Bytes", [](std::string& font) { font.resize(60000); }},
        DamagedFont{"CutInsideTheDirectory", [](std::string& font) { font.resize(100); }},
        DamagedFont{"LastByteMissing", [](std::string& font) { font.pop_back(); }},
        DamagedFont{"TableCountBeyondTheFile", [](std::string& font) { write16(font, 4, 0xffff); }},
        DamagedFont{"GlyphTableStartsPastTheEnd",
                    [](std::string& font) {
                        // Sets the glyph table's offset to exactly the file size, the first byte
                        // past the end.
                        write32(font, recordOf(font, "glyf") + 8, static_cast<std::uint32_t>(font.size()));
                    }},
        DamagedFont{"TableLengthOneTooLong",
                    [](std::string& font) {
                        // Adding one to the length field, 12 bytes into the record, makes this
                        // table reach one byte beyond the end of the file.
                        const std::size_t record = recordOf(font, "DSIG");  // the table that ends the file
                        write32(font, record + 12, read32(font, record + 12) + 1);
                    }},
        DamagedFont{"CharacterMapMissing", [](std::string& font) { font.replace(recordOf(font, "cmap"), 4, "cmaq"); }},
        DamagedFont{"NoLongMetrics", [](std::string& font) { write16(font, tableOf(font, "hhea") + 34, 0); }},
        DamagedFont{"MoreGlyphsThanLocations", [](std::string& font) { write16(font, tableOf(font, "maxp") + 4, 0xffff); }},
        DamagedFont{"GlyphLocationPastTheGlyphTable",
                    [](std::string& font) {
                        // The short location of glyph 1 (in units of two bytes).
                        write16(font, tableOf(font, "loca") + 2, 0xfff0);
                    }},
        DamagedFont{"CharacterSubtablePastTheMap",
                    [](std::string& font) {
                        const std::size_t cmap = tableOf(font, "cmap");
                        // Overwrites the subtable offset of each of the first three encoding
                        // records. Each record is 8 bytes long and follows the map's 4-byte
                        // header, and the offset is its second 4-byte field.
                        for (std::size_t record = cmap + 4; record < cmap + 4 + 8 * 3; record += 8) {
                            write32(font, record + 4, 0x00ffffff);
                        }
                    }},
        DamagedFont{"PositioningLookupsPastTheTable",
                    [](std::string& font) { write16(font, tableOf(font, "GPOS") + 8, 0xfff0); }},
        DamagedFont{"CollectionWhoseFontLiesPastTheEnd",
                    [](std::string& font) {
                        // Prepends a 16-byte header that starts with the collection tag ttcf; both
                        // string constructors take explicit lengths because the bytes contain
                        // zeros.
                        std::string header("ttcf\0\1\0\0\0\0\0\1", 12);
                        header += std::string("\x7f\0\0\0", 4);
                        font = header + font;
                    }}),
    [](const testing::TestParamInfo<DamagedFont>& info) { return info.param.name; });

}  // namespace
