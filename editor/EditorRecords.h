// The editor build's record types: its own readers where its data differs from the
// game's ("C: Graphics", "Material", "C: Animation", "C: HoverComponent", the customer
// and inventory records, "FoodStation"), and the engine's and game's records where they
// are the same. registerEditorRecords registers the editor's forms first, so they win
// over the engine's records of the same names registered after them.
#pragma once

#include <memory>

#include <nlohmann/json.hpp>

#include "editor/EditorComponents.h"
#include "editor/EditorRenderer.h"
#include "engine/data/AnimationComponent.h"
#include "engine/services/gl/AnimationRecords.h"

class ArchetypeManager;
class SoundSystem;
namespace Core {
class EntityManager;
}

namespace Editor {

// Errors are the JSON library's: a missing key out_of_range 403, a wrong kind type_error
// 302. "ID" and "State" must be numbers (booleans are refused); a state outside 0 to 2 is
// a std::runtime_error naming it.
HoverComponent readHoverComponent(const nlohmann::json& data);
AnimationComponentRead readAnimationComponent(const nlohmann::json& data);
CustomerComponent readCustomerComponent(const nlohmann::json& data);
InventoryComponent readInventoryComponent(const nlohmann::json& data);
EditorGL::MaterialRead readMaterial(const nlohmann::json& data);
EditorGL::GraphicsComponentRead readGraphicsComponent(const nlohmann::json& data);

// Resolves the references; the new material is registered with the renderer.
std::shared_ptr<EditorGL::Material> makeMaterial(const EditorGL::MaterialRead& read, ArchetypeManager& archetypes,
                                                 EditorGL::GraphicsSystem& graphics);
EditorGL::GraphicsComponent makeGraphicsComponent(const EditorGL::GraphicsComponentRead& read,
                                                  ArchetypeManager& archetypes);

struct RecordContexts {
    std::shared_ptr<Core::EntityManager> entities;
    std::shared_ptr<EditorGL::GraphicsSystem> graphics;
    std::shared_ptr<SoundSystem> sound;
};

// Every record type and transform of the editor build. The containers must exist first.
void registerEditorRecords(ArchetypeManager& archetypes, const RecordContexts& contexts);

}  // namespace Editor
