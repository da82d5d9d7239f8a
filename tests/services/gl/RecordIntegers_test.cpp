// The whole-number fields of the renderer's, the text's and the animation's records: a
// float where an integer is expected reads as the integer it truncates to, and one that no
// 64-bit integer holds is the JSON library's out_of_range 406 naming the field.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/services/gl/AnimationRecords.h"
#include "engine/services/gl/GraphicsRecords.h"
#include "engine/services/text/TextRecords.h"

namespace {

using nlohmann::json;

// One test parameter: the JSON key and a reader that builds the smallest valid record around a
// number.
struct IntegerField {
    std::string name;
    // Reads a record whose field holds `number`; gives the field as read.
    std::function<std::int64_t(ArchetypeManager&, const json& number)> read;
};

// Makes gtest name the parameter by its field alone.
void PrintTo(const IntegerField& field, std::ostream* out) { *out << field.name; }

std::int64_t readTextureField(ArchetypeManager& archetypes, const char* key, const json& number,
                              unsigned int GL::TextureRead::*field) {
    std::monostate none;
    return GL::readTexture(json{{"Filename", "f.png"}, {key, number}}, archetypes, "T", none).*field;
}

std::int64_t readAnimationField(ArchetypeManager& archetypes, const char* key, const json& number) {
    // Every animation field starts at a valid whole number, and then only the one under test is
    // replaced. State and CurrentFrame are told apart by the key.
    json data = {{"State", 2}, {"CurrentFrame", 0}, {"Speed", 1}, {"CurrentTime", 0}};
    data[key] = number;
    std::monostate none;
    const AnimationComponentRead read = readAnimationComponent(data, archetypes, "A", none);
    return key == std::string("State") ? static_cast<std::int64_t>(read.m_state)
                                       : static_cast<std::int64_t>(read.m_currentFrame);
}

// Layer appears twice, once for materials and once for text. The suite's name generator appends
// the index to tell them apart.
const IntegerField fields[] = {
    {"Layer",
     [](ArchetypeManager& archetypes, const json& number) -> std::int64_t {
         GL::GraphicsContext none;
         return GL::readMaterial(json{{"ProgramName", "P"}, {"Layer", number}}, archetypes, "M", none).m_layer;
     }},
    {"ShaderType",
     [](ArchetypeManager& archetypes, const json& number) -> std::int64_t {
         std::monostate none;
         return GL::readShader(json{{"Filename", "a.vert"}, {"ShaderType", number}}, archetypes, "S", none)
             .m_shaderType;
     }},
    {"Primative",
     [](ArchetypeManager& archetypes, const json& number) -> std::int64_t {
         std::monostate none;
         const json mesh = {{"Name", "M"}, {"Vertices", json::array()}, {"Primative", number}};
         return GL::readCPUMesh(mesh, archetypes, "C", none).m_primitive;
     }},
    {"WrapS", [](ArchetypeManager& a, const json& n) { return readTextureField(a, "WrapS", n, &GL::TextureRead::m_wrapS); }},
    {"WrapT", [](ArchetypeManager& a, const json& n) { return readTextureField(a, "WrapT", n, &GL::TextureRead::m_wrapT); }},
    {"MinFilter",
     [](ArchetypeManager& a, const json& n) { return readTextureField(a, "MinFilter", n, &GL::TextureRead::m_minFilter); }},
    {"MagFilter",
     [](ArchetypeManager& a, const json& n) { return readTextureField(a, "MagFilter", n, &GL::TextureRead::m_magFilter); }},
    {"Layer",
     [](ArchetypeManager& archetypes, const json& number) -> std::int64_t {
         // The text reader is given an empty TextSystem pointer, because only the parsed record is
         // checked.
         std::shared_ptr<TextSystem> none;
         const json text = {{"Font", "f.ttf"}, {"Layer", number}, {"Text", "Hi"}};
         return readTextComponent(text, archetypes, "Text", none).m_layer;
     }},
    {"State", [](ArchetypeManager& a, const json& n) { return readAnimationField(a, "State", n); }},
    {"CurrentFrame", [](ArchetypeManager& a, const json& n) { return readAnimationField(a, "CurrentFrame", n); }},
};

class RecordIntegerTest : public ::testing::TestWithParam<IntegerField> {
protected:
    // The archetype manager is shut down after each read set, so no state carries from one
    // parameter to the next.
    void TearDown() override { m_archetypes.shutdown(); }
    ArchetypeManager m_archetypes;
};

TEST_P(RecordIntegerTest, AFloatReadsAsTheIntegerItTruncatesTo) {
    const IntegerField& field = GetParam();
    // The fraction is truncated toward zero, so -2.5 reads as -2, not -3. It is compared with the
    // read of -2 rather than with a literal, because a negative number in an unsigned field comes
    // back converted; 7.9 is positive, so it can be checked against 7 directly.
    EXPECT_EQ(field.read(m_archetypes, json(-2.5)), field.read(m_archetypes, json(-2)));
    EXPECT_EQ(field.read(m_archetypes, json(-3.5)), field.read(m_archetypes, json(-3)));
    EXPECT_EQ(field.read(m_archetypes, json(7.9)), 7);
}

TEST_P(RecordIntegerTest, AFloatBeyondEveryIntegerIsAnErrorNamingTheField) {
    const IntegerField& field = GetParam();
    // The value 1e20 is past the 64-bit range either way (about 9.2e18). If a read returns instead
    // of throwing, the test fails through ADD_FAILURE. Any other exception type escapes the catch
    // and fails the test too.
    for (const json& number : {json(1e20), json(-1e20)}) {
        try {
            field.read(m_archetypes, number);
            ADD_FAILURE() << field.name << " read " << number.dump();
        } catch (const json::out_of_range& error) {
            EXPECT_EQ(error.id, 406);
            EXPECT_NE(std::string(error.what()).find("\"" + field.name + "\""), std::string::npos) << error.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Records, RecordIntegerTest, ::testing::ValuesIn(fields),
                         [](const ::testing::TestParamInfo<IntegerField>& info) {
                             // Test names become the field name followed by the index, as in
                             // Layer0 and Layer7.
                             return info.param.name + std::to_string(info.index);
                         });

}  // namespace
