/*
 * Reads the "C: Text" record's JSON into a TextComponentRead, then builds a TextComponent from it
 * by acquiring the named font and a material keyed on that font's glyph atlas, the text system's
 * program and the layer. readTextComponent takes the required keys with at() and leaves the read
 * struct's defaults in place for absent optional ones. makeTextComponent needs the text system,
 * which registerTextRecords binds as the record's context. registerTextContainers creates the
 * component table the text system later walks. TextComponent's type metadata is registered with no
 * members during static initialization.
 */
#include "engine/services/text/TextRecords.h"

#include "engine/core/JsonHelpers.h"
#include "engine/core/TypeRegistry.h"
#include "engine/data/ArchetypeInfo.h"

#include <stdexcept>
#include <utility>

namespace {

// Registered without members, here where every program with text links it.
[[maybe_unused]] const bool textComponentRegistered = registerTypeMetaData<TextComponent>("TextComponent", {});

constexpr unsigned int glClampToEdge = 33071;  // GL_CLAMP_TO_EDGE

// A missing key, a non-string value or a name justificationFromName does not recognise all leave
// the justification untouched, so the read struct's default survives.
void readJustification(const nlohmann::json& data, const char* key, Justification& justification) {
    const auto found = data.find(key);
    if (found == data.end() || !found->is_string()) return;
    if (const auto named = justificationFromName(found->get<std::string>())) justification = *named;
}

}  // namespace

TextComponentRead readTextComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                    std::shared_ptr<TextSystem>&) {
    TextComponentRead read;
    read.m_font = data.at("Font").get<std::string>();
    read.m_layer = readJsonInteger<int>(data.at("Layer"), "a text's \"Layer\"");
    read.m_text = data.at("Text").get<std::string>();
    // Optional keys are checked with contains, so an absent key keeps the default; a present key
    // of the wrong kind still throws from get.
    if (data.contains("Size")) read.m_size = data.at("Size").get<glm::vec2>();
    readJustification(data, "XJustification", read.m_xJustification);
    readJustification(data, "YJustification", read.m_yJustification);
    if (data.contains("Color")) read.m_color = data.at("Color").get<glm::vec4>();
    if (data.contains("Rotation")) read.m_rotation = data.at("Rotation").get<float>();
    return read;
}

// Texts whose font atlas, program and layer match produce equal keys, which is what lets them
// share one material through MaterialHandle::acquire.
GL::MaterialKey textMaterialKey(const Font& font, const GL::ProgramKey& program, int layer) {
    GL::TextureDataKey atlas;
    atlas.m_data = font.m_atlasData;
    atlas.m_width = font.m_cellWidth;
    atlas.m_height = font.m_cellHeight;
    atlas.m_format = GL::glRed;
    atlas.m_internalFormat = GL::glR8;
    // One array layer per glyph, each cell width by cell height, so a glyph instance picks its
    // layer rather than a region of a larger sheet.
    atlas.m_layers = Font::glyphCount;
    atlas.m_array = true;
    // Clamped, not repeated: a glyph lies against the left edge of its cell, and with
    // repeat the linear filter at a quad's right edge would blend that ink back in,
    // leaving a speck after such glyphs.
    atlas.m_wrapS = glClampToEdge;
    atlas.m_wrapT = glClampToEdge;
    atlas.m_minFilter = GL::glLinearMipmapLinear;
    atlas.m_magFilter = GL::glLinearMipmapLinear;
    atlas.m_borderColor = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);

    GL::MaterialKey key;
    key.m_texture = GL::TextureKey(std::move(atlas));
    key.m_program = program;
    key.m_layer = layer;
    return key;
}

TextComponent makeTextComponent(const TextComponentRead& read, ArchetypeManager&,
                                std::shared_ptr<TextSystem>& textSystem, std::monostate&) {
    // Checked before anything is acquired, so a record registered with a null text system fails
    // without touching the font or material caches.
    if (!textSystem) throw std::runtime_error("\"C: Text\" was registered without a text system");
    // The program first: without it the font's atlas would be built for nothing.
    const GL::ProgramKey& program = textSystem->textProgram();
    FontHandle font = FontHandle::acquire(read.m_font);
    // The key is built from the font handle just acquired, so the font must stay alive in the
    // component alongside the material that refers to its atlas.
    GL::MaterialHandle material = GL::MaterialHandle::acquire(textMaterialKey(font.get(), program, read.m_layer));
    TextComponent text(std::move(font), std::move(material));
    text.m_color = read.m_color;
    text.m_text = read.m_text;
    text.m_size = read.m_size;
    text.m_xJustification = read.m_xJustification;
    text.m_yJustification = read.m_yJustification;
    text.m_rotation = read.m_rotation;
    text.m_dirty = true;
    return text;
}

void registerTextContainers(Core::EntityManager& entities) {
    // The text system walks this table in render, so it has to exist before the system is made.
    entities.getOrCreateTable<Core::ComponentTable<TextComponent>>();
}

void registerTextRecords(ArchetypeManager& manager, std::shared_ptr<TextSystem> textSystem) {
    // The text system is moved in as the context that makeTextComponent later receives by
    // reference; writeNothing is passed as the writer.
    manager.registerType("C: Text", archetypeInfoBuilder<TextComponentRead, TextComponent, std::shared_ptr<TextSystem>>(
                                        readTextComponent, writeNothing<TextComponentRead, std::shared_ptr<TextSystem>>,
                                        makeTextComponent, std::move(textSystem)));
}
