// The game window, its OpenGL context and the frame's draw. Phase 0 opens the window,
// phase 3 polls its events and notices when it is closed, phase 4 draws every enabled
// graphics component as instanced sprites (materials in layer order), phase 5 presents
// the frame and phase 6 closes the window. It also carries what places the world on the
// screen: clip = (world - m_cameraOffset) * m_worldScale.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/core/System.h"
#include "engine/core/TransformSystem.h"
#include "engine/services/gl/DrawPieces.h"
#include "engine/services/gl/GraphicsComponent.h"
#include "engine/services/gl/InstanceBuffer.h"
#include "engine/services/gl/Material.h"
#include "engine/services/gl/SparseTableIndex.h"

struct GLFWwindow;
struct RandomComponent;
struct ColorComponent;

namespace GL {

class GraphicsSystem : public Core::System<GraphicsComponent, RandomComponent, ColorComponent> {
public:
    GraphicsSystem(std::shared_ptr<Core::EntityManager> entityManager, std::shared_ptr<TransformSystem> transformSystem);
    ~GraphicsSystem() override;

    Core::SystemStatus run(Core::Phase phase) override;
    const char* name() const override { return "Graphics System"; }

    // Opens the window and the context (phase 0).
    Core::SystemStatus init();
    // Draws every enabled graphics component and the instances others queued (phase 4):
    // queueInstances, clear, collectAndUpload, drawMaterials.
    Core::SystemStatus renderGraphics();
    // Asked while a frame is uploaded and drawn: once it answers true the rest of the frame
    // is left undrawn, so a run asked to stop ends soon however much the scene holds (see
    // DrawPieces). Empty: every frame is drawn in full.
    void setStopRequest(std::function<bool()> stopRequested) { m_stopRequested = std::move(stopRequested); }
    // How the last frame's draws went in pieces: its waits for the GPU, the next piece's size.
    const DrawPieces& drawPieces() const { return m_drawPieces; }
    // Adds one instance per enabled graphics component to its material: counts them,
    // for collectAndUpload to write straight into the shared buffer.
    void queueInstances();
    // Fixes the draw order, moves every material's instances into the shared buffer and
    // uploads it. A material whose program did not link is skipped, with one Error line.
    // The sprites' records are made here, from the components as they stand, for the
    // sprites queueInstances counted: call the two one after the other. False when the stop
    // request cut the upload short: then draw nothing.
    bool collectAndUpload();
    // One program switch per live material, one instanced draw per mesh it has instances of.
    void drawMaterials();
    // Presents the frame and holds the frame rate at about m_frameRateCap (phase 5).
    void present();
    // Releases every GL object still alive and closes the window (phase 6).
    void shutdown();

    // Switches between a window and fullscreen on the primary monitor; needs the window, and
    // switches nothing once the window is lost (its display gone, or destroyed from outside).
    void setFullscreen(bool on);
    bool isFullscreen() const { return m_fullscreen; }

    std::shared_ptr<TransformSystem> m_transformSystem;
    GLFWwindow* m_window = nullptr;
    InstanceBuffer m_instanceBuffer;
    bool m_fullscreen = false;
    std::set<std::pair<int, ResourceId>> m_drawOrder;
    // Materials already reported as not drawn because their program did not link.
    std::set<ResourceId> m_unlinkedMaterials;
    glm::vec2 m_worldScale{0.375f, 0.6666667f};
    glm::vec2 m_cameraOffset{0.0f, 0.0f};
    std::array<int, 2> m_windowSize{960, 540};
    std::array<int, 2> m_windowedSize{960, 540};
    std::array<int, 2> m_windowedPosition{0, 0};

    // Frames per second the present step holds to when swaps return early (a display
    // that does not wait for its refresh, such as a virtual one); 0 turns the cap off.
    double m_frameRateCap = 60.0;

private:
    // Writes the counted sprites' records into the laid-out buffer memory.
    void writeSprites(InstanceData* records);

    std::chrono::steady_clock::time_point m_lastPresent{};

    // The frame's enabled sprites in walk order, as runs of neighbours that share a
    // batch; after the layout each run knows where its first record goes.
    struct SpriteRun {
        Batch* batch;
        std::uint64_t count;
        std::uint64_t first;
    };
    std::vector<SpriteRun> m_spriteRuns;
    // The counted sprites, run after run, in the first m_spriteCount entries (the vector
    // only grows): the records are made from their components alone.
    std::vector<Core::EntityId> m_spriteIds;
    std::size_t m_spriteCount = 0;
    std::optional<TransformSystem::Reader> m_frameTransforms;
    // The sprites' colours by id, kept while the colour table holds still.
    SparseTableIndex<ColorComponent> m_colorIndex;
    std::function<bool()> m_stopRequested;
    // Kept from frame to frame: the size of the draws' pieces follows the GPU's measured rate.
    DrawPieces m_drawPieces;
};

// Issues one material's draws: program, uniforms, texture, one instanced draw per mesh,
// through the frame's pieces. A material whose program did not link draws nothing; once the
// pieces were stopped nothing is drawn. Either way the material's draw list is emptied.
void drawMaterial(Material& material, InstanceBuffer& buffer, GraphicsSystem& graphics, DrawPieces& pieces);

}  // namespace GL
