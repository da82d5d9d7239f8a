// Puts text on the screen through the sprite renderer: in phase 4, before the graphics
// system draws, every text component is laid out again if it is dirty and each of its
// glyphs becomes one instance of the text mesh in the component's material.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

#include "engine/core/System.h"
#include "engine/core/TransformSystem.h"
#include "engine/data/ArchetypeManager.h"
#include "engine/services/gl/GraphicsSystem.h"
#include "engine/services/gl/Mesh.h"
#include "engine/services/gl/Program.h"
#include "engine/services/text/TextComponent.h"

class TextSystem : public Core::System<TextComponent> {
public:
    // Where the text mesh and program come from.
    static constexpr const char* meshPackageReference = "baseScene.json=BasicMeshPackage";
    static constexpr const char* meshName = "BasicMesh";
    static constexpr const char* programArchetype = "TextProgram";

    TextSystem(std::shared_ptr<Core::EntityManager> entities, std::shared_ptr<GL::GraphicsSystem> graphics,
               std::shared_ptr<TransformSystem> transforms, std::shared_ptr<ArchetypeManager> archetypes);

    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "TextSystem"; }

    // Phase 4: queues the glyph instances of every text component.
    void render();
    // Asked every stopPollTexts texts while they are laid out and queued: once it answers
    // true the frame's other texts are left out, so a run asked to stop ends soon however many
    // texts the scene holds. Empty: every text is queued.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    static constexpr std::size_t stopPollTexts = 256;

    // The text program's key. Resolved in phase 1, or here on first use when a text is
    // made earlier (a scene loaded before phase 1); throws the archetype manager's error
    // when "TextProgram" is not loaded.
    const GL::ProgramKey& textProgram();
    // The glyph quad; resolved like textProgram.
    const GL::MeshHandle& textMesh();

private:
    void resolveTextMesh();
    void resolveTextProgram();

    std::shared_ptr<GL::GraphicsSystem> m_graphicsSystem;
    std::optional<GL::MeshHandle> m_textMesh;
    std::optional<GL::ProgramKey> m_textProgram;
    std::shared_ptr<ArchetypeManager> m_archetypeManager;
    std::shared_ptr<TransformSystem> m_transformSystem;
    bool m_reportedMissingMesh = false;
    std::function<bool()> m_stopRequested;
};
