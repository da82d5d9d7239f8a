/*
 * Checks how a text record in JSON becomes a TextComponentRead, which keys it requires, and the
 * defaults and alternative forms it accepts. It also checks that TextComponent is in the type
 * registry with no members, and that no component container can default-construct one. The record
 * tests call the reader directly with an empty archetype manager and no text system, so they never
 * reach GL.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/services/text/TextRecords.h"

#include "engine/core/ComponentContainer.h"
#include "engine/core/TypeRegistry.h"

namespace {

using nlohmann::json;

// Reads without a text system: the null shared pointer is enough for parsing, and each call gets a
// fresh, empty archetype manager.
TextComponentRead readText(const json& data) {
    ArchetypeManager archetypes;
    std::shared_ptr<TextSystem> noSystem;
    return readTextComponent(data, archetypes, "TestText", noSystem);
}

// The smallest accepted record, holding the three required keys. Tests copy it and add or erase
// keys.
const json minimal = {{"Font", "Assets/Fonts/GameFont-Regular.ttf"}, {"Layer", 3}, {"Text", "Score"}};

}  // namespace

// Every key except Font, Layer and Text falls back to a default: unit size, opaque white, no
// rotation, centred on both axes.
TEST(TextRecord, OnlyFontLayerAndTextAreRequired) {
    const TextComponentRead read = readText(minimal);
    EXPECT_EQ(read.m_font, "Assets/Fonts/GameFont-Regular.ttf");
    EXPECT_EQ(read.m_layer, 3);
    EXPECT_EQ(read.m_text, "Score");
    EXPECT_EQ(read.m_size, glm::vec2(1.0f, 1.0f));
    EXPECT_EQ(read.m_color, glm::vec4(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(read.m_rotation, 0.0f);
    EXPECT_EQ(read.m_xJustification, Justification::Center);
    EXPECT_EQ(read.m_yJustification, Justification::Center);

    // Each required key is erased in turn from a fresh copy, so each failure comes from that one
    // missing key.
    for (const char* key : {"Font", "Layer", "Text"}) {
        json data = minimal;
        data.erase(key);
        try {
            readText(data);
            ADD_FAILURE() << "read without " << key;
        } catch (const json::out_of_range& error) {
            // In nlohmann::json, id 403 is the out_of_range error that at() raises when a key is
            // not found.
            EXPECT_EQ(error.id, 403);
        }
    }
}

// Size is accepted as an x/y object or a two-element array, and Color as a four-element array or
// an R/G/B/A object; the second half of the test swaps each key to its other form.
TEST(TextRecord, OptionalKeysInBothForms) {
    json data = minimal;
    data["Size"] = {{"x", 0.25}, {"y", 0.5}};
    data["Color"] = {0.1, 0.2, 0.3, 0.4};
    data["Rotation"] = 0.5;
    data["XJustification"] = "Negative";
    data["YJustification"] = "Positive";
    const TextComponentRead read = readText(data);
    EXPECT_EQ(read.m_size, glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(read.m_color, glm::vec4(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(read.m_rotation, 0.5f);
    EXPECT_EQ(read.m_xJustification, Justification::Negative);
    EXPECT_EQ(read.m_yJustification, Justification::Positive);

    // Whole-number JSON values also convert, so {2, 3} gives a size of (2, 3).
    data["Size"] = {2, 3};
    data["Color"] = {{"R", 1}, {"G", 0}, {"B", 0}, {"A", 1}};
    EXPECT_EQ(readText(data).m_size, glm::vec2(2.0f, 3.0f));
    EXPECT_EQ(readText(data).m_color, glm::vec4(1.0f, 0.0f, 0.0f, 1.0f));
}

// Only the exact words "Negative" and "Positive" change the justification. Another word, a number,
// null or a lower-case "center" all leave Center.
TEST(TextRecord, UnknownJustificationsKeepTheCentre) {
    for (const json& value : {json("Left"), json(0), json(nullptr), json("center")}) {
        json data = minimal;
        data["XJustification"] = value;
        data["YJustification"] = value;
        const TextComponentRead read = readText(data);
        EXPECT_EQ(read.m_xJustification, Justification::Center) << value.dump();
        EXPECT_EQ(read.m_yJustification, Justification::Center) << value.dump();
    }
}

// A value of the wrong JSON kind reaches the library's conversion unchanged, so the library's
// type_error comes through.
TEST(TextRecord, WrongKindsRaiseTheLibraryErrors) {
    json data = minimal;
    data["Layer"] = "three";
    EXPECT_THROW(readText(data), json::type_error);
    // A top-level array fails too, since the record must be an object.
    EXPECT_THROW(readText(json::array()), json::type_error);
}

// The registry maps the name "TextComponent" to the type's hash, and that hash to an entry whose
// member list is empty.
TEST(TextComponent, IsRegisteredWithoutMembers) {
    const TypeRegistry& registry = typeRegistry();
    ASSERT_EQ(registry.m_names.count("TextComponent"), 1u);
    EXPECT_EQ(registry.m_names.at("TextComponent"), Core::typeHashOf<TextComponent>());
    ASSERT_EQ(registry.m_types.count(Core::typeHashOf<TextComponent>()), 1u);
    EXPECT_TRUE(registry.m_types.at(Core::typeHashOf<TextComponent>()).m_members.empty());
}

// A text needs the font and the material the "C: Text" make gives it, so no container
// kind makes one by default.
template <class Container>
class TextContainerTest : public ::testing::Test {};
using TextContainerKinds = ::testing::Types<Core::ComponentTable<TextComponent>, Core::ComponentSparseTable<TextComponent>,
                                            Core::ComponentSlotTable<TextComponent>>;
TYPED_TEST_SUITE(TextContainerTest, TextContainerKinds);

// The test runs once for each of the three container kinds listed above.
TYPED_TEST(TextContainerTest, NeverMakesAComponentByDefault) {
    TypeParam table;
    EXPECT_FALSE(table.canDefaultConstruct());
    // emplaceDefault at id 2 is a no-op for this component, so has(2) stays false afterwards.
    table.emplaceDefault(2);
    EXPECT_FALSE(table.has(2));
}
