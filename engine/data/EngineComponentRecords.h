// The JSON records of the engine-level components. Each component type is both the read
// record and the made value; every instance is a copy of the archetype.
//
//   "C: Transform"       {"Position": vec2, "Scale": vec2, "Rotation": radians}   all required
//   "C: SubTexture"      {"UV_1": vec2, "UV_2": vec2, "Index": u16vec2, "Padding": vec2 (optional)}
//   "C: Name"            "the name"
//   "C: DeriveComponent" ["Position", "Rotation", "Scale"] (mask rebuilt from the names listed)
//                        or {"Position": bool, "Rotation": bool, "Scale": bool} (missing = taken);
//                        anything else takes all three
//   "C: Color"           [r, g, b, a] or {"R", "G", "B", "A"}
//
// vec2 is [x, y] or {"x", "y"}. Errors are the JSON library's own exceptions.
#pragma once

#include "engine/core/SubTexture.h"
#include "engine/core/Transform.h"
#include "engine/data/ColorComponent.h"
#include "engine/data/NameComponent.h"

#include <string>
#include <variant>

#include <nlohmann/json.hpp>

class ArchetypeManager;

Transform readTransform(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                        std::monostate& context);
SubTexture readSubTexture(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                          std::monostate& context);
NameComponent readNameComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                std::monostate& context);
DeriveComponent readDeriveComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                    std::monostate& context);
ColorComponent readColorComponent(const nlohmann::json& data, ArchetypeManager& manager, const std::string& name,
                                  std::monostate& context);
