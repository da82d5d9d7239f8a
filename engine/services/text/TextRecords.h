// The "C: Text" record: how data describes a text component, and how one is made from
// it with the text system's program and the font's glyph atlas.
//
//   "Text": {"Font": "Assets/Fonts/GameFont-Regular.ttf", "Layer": 5, "Text": "Score",
//            "Size": [0.2, 0.2], "Color": [1, 1, 1, 1], "Rotation": 0,
//            "XJustification": "Negative", "YJustification": "Center"}
#pragma once

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/data/ArchetypeManager.h"
#include "engine/services/text/TextComponent.h"
#include "engine/services/text/TextSystem.h"

// "Font", "Layer" and "Text" are required (the JSON library's out_of_range 403 when
// missing). "Size" (1, 1), "Color" (1, 1, 1, 1), "Rotation" 0 and both justifications
// "Center" are the defaults; a justification that is not one of the three names keeps
// its default.
TextComponentRead readTextComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                    std::shared_ptr<TextSystem>& textSystem);

// The key of the material every text on this font and layer shares: the font's atlas as
// a one-channel 256-layer array texture, the text program, the layer.
GL::MaterialKey textMaterialKey(const Font& font, const GL::ProgramKey& program, int layer);

// Acquires the font (std::runtime_error "Font could not be read" for a bad file) and the
// text material; the layout is left dirty for the first draw.
TextComponent makeTextComponent(const TextComponentRead& read, ArchetypeManager& manager,
                                std::shared_ptr<TextSystem>& textSystem, std::monostate& instance);

// The TextComponent container (dense), which the text system binds: call before making it.
void registerTextContainers(Core::EntityManager& entities);

// Registers "C: Text" with the text system as its context.
void registerTextRecords(ArchetypeManager& manager, std::shared_ptr<TextSystem> textSystem);
