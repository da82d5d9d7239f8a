/*
 * Switches the texture, shader and program caches between their normal builders and builders that
 * call each resource's WithoutGL constructor, and remembers the setting for usingStandInResources.
 */
#include "engine/services/gl/StandInResources.h"

#include <memory>

#include "engine/services/gl/Program.h"
#include "engine/services/gl/Shader.h"
#include "engine/services/gl/Texture.h"

namespace GL {

namespace {

// A function-local static, so the flag is set up on first use whatever the order of static
// initialisation.
bool& standInsOn() {
    static bool on = false;
    return on;
}

template <typename Handle, typename Resource, typename Key>
void useStandInBuilder(bool on) {
    auto& cache = Handle::Cache::instance();
    if (on) {
        cache.setBuilder([](const Key& key) { return std::make_unique<Resource>(key, WithoutGL{}); });
    } else {
        cache.resetBuilder();
    }
}

}  // namespace

void useStandInResources(bool on) {
    standInsOn() = on;
    useStandInBuilder<TextureHandle, Texture, TextureKey>(on);
    useStandInBuilder<ShaderHandle, Shader, ShaderRead>(on);
    useStandInBuilder<ProgramHandle, Program, ProgramKey>(on);
}

bool usingStandInResources() { return standInsOn(); }

}  // namespace GL
