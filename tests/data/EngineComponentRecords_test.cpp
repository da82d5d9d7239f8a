/*
 * Checks the JSON readers for engine component records. A parameterized suite feeds derive
 * specifications in array, object, string and null form to readDeriveComponent and compares the
 * resulting m_derive mask. One further test reads transform, sub-texture, name and color records,
 * checking their fields and the nlohmann exceptions that missing keys or wrong shapes raise. Every
 * reader gets a manager, a label and an empty std::monostate context.
 */
#include "engine/data/EngineComponentRecords.h"

#include "engine/data/ArchetypeManager.h"

#include <gtest/gtest.h>

namespace {

// The cases imply Scale, Position and Rotation are bits 1, 2 and 4. An array sets only the names
// it lists and skips non-strings and wrong case. An object starts from all three (7) and clears
// each name set to false.
struct DeriveCase {
    const char* json;
    int mask;  // -1: type_error 302
};

// Lets gtest print a failing case as its JSON text.
void PrintTo(const DeriveCase& derive, std::ostream* out)
{
    *out << derive.json;
}

class DeriveComponentRecord : public ::testing::TestWithParam<DeriveCase> {};

TEST_P(DeriveComponentRecord, ReadsItsMask)
{
    ArchetypeManager manager;
    std::monostate none;
    const nlohmann::json data = nlohmann::json::parse(GetParam().json);
    if (GetParam().mask < 0) {
        EXPECT_THROW(readDeriveComponent(data, manager, "Derive", none), nlohmann::json::type_error);
        return;
    }
    EXPECT_EQ(readDeriveComponent(data, manager, "Derive", none).m_derive, GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Forms, DeriveComponentRecord,
                         ::testing::Values(DeriveCase{"[]", 0}, DeriveCase{R"(["Position", "Rotation"])", 6},
                                           DeriveCase{R"(["Scale", 5, "scale"])", 1}, DeriveCase{"{}", 7},
                                           DeriveCase{R"({"Scale": false})", 6},
                                           DeriveCase{R"({"Position": true, "Rotation": false})", 3},
                                           DeriveCase{R"({"Position": 0})", -1}, DeriveCase{R"("Position")", 7},
                                           DeriveCase{"null", 7}));

TEST(EngineComponentRecords, ReadTheirKeysAndRejectMissingOnes)
{
    ArchetypeManager manager;
    std::monostate none;
    auto json = [](const char* text) { return nlohmann::json::parse(text); };

    // Position may be an {x, y} object and Scale an array; the unknown "Extra" key is ignored.
    const Transform transform =
        readTransform(json(R"({"Position": {"x": 1, "y": 2}, "Scale": [3, 4], "Rotation": 0.5, "Extra": 1})"),
                      manager, "T", none);
    EXPECT_EQ(transform.m_pos, glm::vec2(1.0f, 2.0f));
    EXPECT_EQ(transform.m_scale, glm::vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(transform.m_rotation, 0.5f);
    // A missing Rotation key raises out_of_range, and an array in place of the object raises
    // type_error.
    EXPECT_THROW(readTransform(json(R"({"Position": [0, 0], "Scale": [1, 1]})"), manager, "T", none),
                 nlohmann::json::out_of_range);
    EXPECT_THROW(readTransform(json(R"([[0, 0], [1, 1], 0])"), manager, "T", none), nlohmann::json::type_error);

    const SubTexture cell =
        readSubTexture(json(R"({"UV_1": [0, 0], "UV_2": [0.25, 0.5], "Index": [1, 0]})"), manager, "S", none);
    EXPECT_EQ(cell.m_uv2, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(cell.index, glm::u16vec2(1, 0));
    // Padding is optional and defaults to zero.
    EXPECT_EQ(cell.m_padding, glm::vec2(0.0f, 0.0f));
    EXPECT_EQ(readSubTexture(json(R"({"UV_1": [0, 0], "UV_2": [1, 1], "Index": [0, 0], "Padding": [0.1, 0.2]})"),
                             manager, "S", none)
                  .m_padding,
              glm::vec2(0.1f, 0.2f));
    EXPECT_THROW(readSubTexture(json(R"({"UV_1": [0, 0], "UV_2": [0.25, 0.5]})"), manager, "S", none),
                 nlohmann::json::out_of_range);

    EXPECT_EQ(readNameComponent(json(R"("")"), manager, "N", none).name, "");
    EXPECT_THROW(readNameComponent(json("42"), manager, "N", none), nlohmann::json::type_error);

    EXPECT_EQ(glm::vec4(readColorComponent(json("[1, 0, 0, 1]"), manager, "C", none)), glm::vec4(1, 0, 0, 1));
    // The alpha channel is required: an object without "A" raises out_of_range.
    EXPECT_THROW(readColorComponent(json(R"({"R": 1, "G": 1, "B": 1})"), manager, "C", none),
                 nlohmann::json::out_of_range);
    // A default ColorComponent is opaque white.
    EXPECT_EQ(glm::vec4(ColorComponent{}), glm::vec4(1, 1, 1, 1));
}

} // namespace
