// The data records of the renderer's resources and of the drawable component: "Texture",
// "Shader", "Program", "Material", "CPUMesh", "MeshPackage" and "C: Graphics". Records name
// each other by archetype name (a material its texture and program, a program its two
// shaders) and are resolved against the stored read records, so the named archetypes must
// be loaded before the referring instance is made. A name that is missing or names a record
// of another type is a std::runtime_error naming it.
#pragma once

#include <memory>
#include <string>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/Material.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/gl/Shader.h"
#include "engine/services/gl/Texture.h"

class ArchetypeManager;

namespace Core {
class EntityManager;
}

namespace GL {

class GraphicsSystem;

using GraphicsContext = std::shared_ptr<GraphicsSystem>;

TextureRead readTexture(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&);
ShaderRead readShader(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&);
ProgramRead readProgram(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&);
MaterialRead readMaterial(const nlohmann::json& data, ArchetypeManager&, const std::string&, GraphicsContext&);
CPUMeshRead readCPUMesh(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&);
MeshPackageRead readMeshPackage(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&);
GraphicsComponentRead readGraphicsComponent(const nlohmann::json& data, ArchetypeManager&, const std::string&,
                                            GraphicsContext&);

TextureHandle makeTexture(const TextureRead& read, ArchetypeManager&, std::monostate&, std::monostate&);
ShaderHandle makeShader(const ShaderRead& read, ArchetypeManager&, std::monostate&, std::monostate&);
ProgramHandle makeProgram(const ProgramRead& read, ArchetypeManager& archetypes, std::monostate&, std::monostate&);
MaterialHandle makeMaterial(const MaterialRead& read, ArchetypeManager& archetypes, GraphicsContext&, std::monostate&);
GraphicsComponent makeGraphicsComponent(const GraphicsComponentRead& read, ArchetypeManager& archetypes,
                                        GraphicsContext&, std::monostate&);

// The program key a "Program" record describes: its two "Shader" records, vertex first.
ProgramKey makeProgramKey(const ProgramRead& read, ArchetypeManager& archetypes);
// The material key a "Material" record describes, from the stored records it names.
MaterialKey makeMaterialKey(const MaterialRead& read, ArchetypeManager& archetypes);

// Resolves "scene=package object=mesh name" to the mesh; any further "=" belongs to the
// mesh name.
MeshHandle resolveMeshReference(const std::string& reference, ArchetypeManager& archetypes);

// Registers the seven record types and gives "C: Graphics" its container (dense).
void registerGraphicsRecords(ArchetypeManager& archetypes, Core::EntityManager& entities,
                             const std::shared_ptr<GraphicsSystem>& graphics);

// The containers the graphics system binds when it is built: call before making it.
void registerGraphicsContainers(Core::EntityManager& entities);

}  // namespace GL

