#include "engine/services/gl/SpriteRecordWriter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

enum class Kind { Dense, Sparse, Slots, None };

template <class T>
void addContainer(Core::EntityManager& entities, Kind kind) {
    if (kind == Kind::Dense) entities.addTable(std::make_shared<Core::ComponentTable<T>>());
    if (kind == Kind::Sparse) entities.addTable(std::make_shared<Core::ComponentSparseTable<T>>());
    if (kind == Kind::Slots) entities.addTable(std::make_shared<Core::ComponentSlotTable<T>>());
}

// Which containers a world has and how often an entity carries each component
// (out of 8; 0 leaves the container empty).
struct Layout {
    std::string name;
    Kind transforms, parents, derives, subTextures, randoms, colors;
    int transformShare, parentShare, subTextureShare, randomShare, colorShare;
};

// Random entities with the layout's components. Parents come from earlier entities, or
// from later ones and the entity itself (a cycle), as a scene may have them.
struct World {
    explicit World(const Layout& layout, unsigned seed) : random(seed) {
        addContainer<Transform>(*entities, layout.transforms);
        addContainer<ParentComponent>(*entities, layout.parents);
        addContainer<DeriveComponent>(*entities, layout.derives);
        addContainer<SubTexture>(*entities, layout.subTextures);
        addContainer<RandomComponent>(*entities, layout.randoms);
        addContainer<ColorComponent>(*entities, layout.colors);
        transforms = std::make_shared<TransformSystem>(entities);

        std::uniform_real_distribution<float> value(-3.0f, 3.0f);
        const auto chance = [&](int share) { return static_cast<int>(random() % 8) < share; };
        for (int index = 0; index < 700; ++index) ids.push_back(entities->createEntity());
        for (const Core::EntityId id : ids) {
            if (chance(layout.transformShare)) {
                entities->getTable<Transform>()->set(id, Transform{{value(random), value(random)},
                                                                   {value(random), value(random)}, value(random)});
            }
            if (chance(layout.parentShare)) {
                entities->getTable<ParentComponent>()->set(id, ParentComponent(ids[random() % ids.size()]));
                if (random() % 2 == 0) {
                    entities->getTable<DeriveComponent>()->set(id, DeriveComponent{static_cast<char>(random() % 8)});
                }
            }
            if (chance(layout.subTextureShare)) {
                SubTexture sub;
                sub.m_uv1 = {value(random), value(random)};
                sub.m_uv2 = {value(random), value(random)};
                sub.m_padding = {value(random), value(random)};
                sub.index = {static_cast<std::uint16_t>(random() % 9), static_cast<std::uint16_t>(random() % 9)};
                entities->getTable<SubTexture>()->set(id, sub);
            }
            if (chance(layout.randomShare)) {
                entities->getTable<RandomComponent>()->set(id, RandomComponent(static_cast<std::uint32_t>(random())));
            }
            if (chance(layout.colorShare)) {
                entities->getTable<ColorComponent>()->set(
                    id, ColorComponent(glm::vec4(value(random), value(random), value(random), value(random))));
            }
        }
    }

    template <class T>
    const T* component(Core::EntityId id) const {
        const auto table = entities->findTable(Core::typeHashOf<T>());
        if (!table) return nullptr;
        const auto found = std::as_const(static_cast<const Core::ComponentContainer<T>&>(*table)).get(id);
        return found ? *found : nullptr;
    }

    // The record the plain way: the transform system's three queries and each
    // component asked for through its container's interface.
    GL::InstanceData reference(Core::EntityId id) const {
        GL::InstanceData instance;
        const glm::vec2 position = transforms->getWorldPosition(id);
        const glm::vec2 scale = transforms->getWorldScale(id);
        instance.x = position.x;
        instance.y = position.y;
        instance.rotation = transforms->getWorldRotation(id);
        instance.scaleX = scale.x;
        instance.scaleY = scale.y;
        if (const SubTexture* sub = component<SubTexture>(id)) {
            const glm::vec2 step = sub->m_uv2 - sub->m_uv1 + sub->m_padding;
            instance.u0 = sub->m_uv1.x + step.x * static_cast<float>(sub->index.x);
            instance.u1 = sub->m_uv2.x + step.x * static_cast<float>(sub->index.x);
            instance.v0 = sub->m_uv1.y + step.y * static_cast<float>(sub->index.y);
            instance.v1 = sub->m_uv2.y + step.y * static_cast<float>(sub->index.y);
        }
        if (const RandomComponent* value = component<RandomComponent>(id)) instance.random = value->m_value;
        if (const ColorComponent* color = component<ColorComponent>(id)) {
            instance.r = color->r;
            instance.g = color->g;
            instance.b = color->b;
            instance.a = color->a;
        }
        return instance;
    }

    std::mt19937 random;
    std::shared_ptr<Core::EntityManager> entities = std::make_shared<Core::EntityManager>();
    std::shared_ptr<TransformSystem> transforms;
    std::vector<Core::EntityId> ids;
};

const Layout layouts[] = {
    {"the game's containers", Kind::Dense, Kind::Dense, Kind::Sparse, Kind::Dense, Kind::Dense, Kind::Sparse, 7, 3, 3, 4, 4},
    {"every component on every entity", Kind::Dense, Kind::Dense, Kind::Sparse, Kind::Dense, Kind::Dense, Kind::Sparse, 8, 8, 8, 8, 8},
    {"sparse containers", Kind::Sparse, Kind::Sparse, Kind::Sparse, Kind::Sparse, Kind::Sparse, Kind::Sparse, 6, 2, 3, 4, 5},
    {"slot tables", Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, 6, 2, 3, 4, 5},
    {"empty dense containers", Kind::Dense, Kind::Dense, Kind::Dense, Kind::Dense, Kind::Dense, Kind::Dense, 7, 0, 0, 0, 0},
    {"empty sparse containers", Kind::Dense, Kind::Sparse, Kind::Sparse, Kind::Sparse, Kind::Sparse, Kind::Sparse, 7, 0, 0, 0, 0},
    {"empty slot tables", Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, Kind::Slots, 7, 0, 0, 0, 0},
    {"no random or colour containers", Kind::Dense, Kind::Dense, Kind::Sparse, Kind::Dense, Kind::None, Kind::None, 7, 3, 3, 0, 0},
    {"colours alone", Kind::Dense, Kind::Dense, Kind::Sparse, Kind::Dense, Kind::Dense, Kind::Sparse, 0, 0, 0, 0, 5},
    {"colours in a dense table", Kind::Dense, Kind::Dense, Kind::Sparse, Kind::Dense, Kind::Dense, Kind::Dense, 7, 3, 3, 4, 5},
};

// The game's container kinds with every set of them holding components and the others
// empty: parents, atlas cells, random values, colours.
std::vector<Layout> everySetOfComponents() {
    std::vector<Layout> result;
    for (int held = 0; held < 16; ++held) {
        const auto share = [held](int bit) { return (held & bit) != 0 ? 4 : 0; };
        result.push_back(Layout{"components held: " + std::to_string(held), Kind::Dense, Kind::Dense, Kind::Sparse,
                                Kind::Dense, Kind::Dense, Kind::Sparse, 7, share(1), share(2), share(4), share(8)});
    }
    return result;
}

// The writer's records against the plain path's for ids[0..count).
void expectPlainRecords(const World& world, const GL::SpriteRecordWriter& writer, const std::vector<Core::EntityId>& ids) {
    std::vector<GL::InstanceData> written(ids.size());
    writer.write(ids.data(), ids.size(), written.data());
    for (std::size_t index = 0; index < ids.size(); ++index) {
        const GL::InstanceData expected = world.reference(ids[index]);
        ASSERT_EQ(std::memcmp(&written[index], &expected, sizeof(GL::InstanceData)), 0)
            << "record " << index << ", entity " << ids[index];
    }
}

// The colour table when it is a sparse one, else null.
const Core::ComponentSparseTable<ColorComponent>* sparseColours(const World& world) {
    const auto table = world.entities->findTable(Core::typeHashOf<ColorComponent>());
    return dynamic_cast<const Core::ComponentSparseTable<ColorComponent>*>(table.get());
}

// The colour index as the renderer has it after the colours held still for a frame:
// one writer made with it before. With `indexed` false, no index at all.
void prepareIndex(const World& world, const TransformSystem::Reader& reader, GL::SparseTableIndex<ColorComponent>& index,
                  bool indexed) {
    if (!indexed) return;
    const GL::SpriteRecordWriter earlierFrame(*world.entities, reader, &index);
    const auto* colours = sparseColours(world);
    const GL::SpriteRecordWriter thisFrame(*world.entities, reader, &index);
    // Every layout here has its ids close together: a sparse colour table is indexed.
    ASSERT_EQ(colours != nullptr && index.current(*colours), colours != nullptr);
}

// Every layout and container kind gives the bytes of the plain path, with colours
// found in the map or through the index: ids in walk order and shuffled with repeats,
// runs of any length, nothing written past the end.
TEST(SpriteRecordWriter, WritesTheBytesOfThePlainPathForEveryContainerLayout) {
    for (const auto& [layout, indexed] : [] {
             std::vector<std::pair<Layout, bool>> cases;
             for (const Layout& layout : layouts) {
                 cases.emplace_back(layout, false);
                 cases.emplace_back(layout, true);
             }
             return cases;
         }()) {
        SCOPED_TRACE(layout.name + (indexed ? ", colours through the index" : ""));
        World world(layout, 29);
        std::vector<Core::EntityId> shuffled;
        for (int index = 0; index < 500; ++index) shuffled.push_back(world.ids[world.random() % world.ids.size()]);
        shuffled.push_back(world.ids.back() + 5);  // an id no entity has

        const TransformSystem::Reader reader = world.transforms->reader();
        GL::SparseTableIndex<ColorComponent> colourIndex;
        prepareIndex(world, reader, colourIndex, indexed);
        const GL::SpriteRecordWriter writer(*world.entities, reader, indexed ? &colourIndex : nullptr);
        for (const std::vector<Core::EntityId>* ids : {&world.ids, &shuffled}) {
            for (const std::size_t count : {ids->size(), std::size_t{1}, std::size_t{0}}) {
                std::vector<GL::InstanceData> expected;
                for (std::size_t index = 0; index < count; ++index) expected.push_back(world.reference((*ids)[index]));
                GL::InstanceData fence;
                fence.x = 12345.0f;
                std::vector<GL::InstanceData> written(count + 1, fence);
                writer.write(ids->data(), count, written.data());
                for (std::size_t index = 0; index < count; ++index) {
                    ASSERT_EQ(std::memcmp(&written[index], &expected[index], sizeof(GL::InstanceData)), 0)
                        << "record " << index << " of " << count << ", entity " << (*ids)[index];
                }
                EXPECT_EQ(std::memcmp(&written[count], &fence, sizeof(GL::InstanceData)), 0) << "written past the end";
            }
        }
    }
}

TEST(SpriteRecordWriter, WritesTheBytesOfThePlainPathForEverySetOfHeldComponents) {
    for (const Layout& layout : everySetOfComponents()) {
        for (const bool indexed : {false, true}) {
            SCOPED_TRACE(layout.name + (indexed ? ", colours through the index" : ""));
            World world(layout, 31);
            const TransformSystem::Reader reader = world.transforms->reader();
            GL::SparseTableIndex<ColorComponent> colourIndex;
            prepareIndex(world, reader, colourIndex, indexed);
            const GL::SpriteRecordWriter writer(*world.entities, reader, indexed ? &colourIndex : nullptr);
            expectPlainRecords(world, writer, world.ids);
        }
    }
}

// Colours set after the writer was made, enough to spread the colour map over more
// buckets, and colours removed, are read as they stand when the records are written.
TEST(SpriteRecordWriter, ReadsColoursChangedAfterItWasMade) {
    World world(layouts[0], 37);
    const TransformSystem::Reader reader = world.transforms->reader();
    const GL::SpriteRecordWriter writer(*world.entities, reader);
    auto colors = world.entities->getTable<ColorComponent>();
    for (std::size_t index = 0; index < world.ids.size(); index += 2) colors->remove(world.ids[index]);
    for (std::size_t index = 1; index < world.ids.size(); index += 2) {
        colors->set(world.ids[index], ColorComponent(glm::vec4(0.1f * static_cast<float>(index % 10), 0.5f, 0.25f, 1.0f)));
    }
    for (int index = 0; index < 1000; ++index) colors->set(world.entities->createEntity(), ColorComponent());
    expectPlainRecords(world, writer, world.ids);
}

// Frames of a renderer that keeps its colour index: colours set in place are read
// through it as they stand; colours added or removed, before or after a writer was
// made, are read from the map until the table has held still again.
TEST(SpriteRecordWriter, ReadsColoursThroughAKeptIndexAsTheyStand) {
    World world(layouts[0], 41);
    const TransformSystem::Reader reader = world.transforms->reader();
    auto colors = world.entities->getTable<ColorComponent>();
    const auto& table = *sparseColours(world);
    GL::SparseTableIndex<ColorComponent> colourIndex;
    prepareIndex(world, reader, colourIndex, true);
    std::mt19937 random(43);
    const auto someId = [&] { return world.ids[random() % world.ids.size()]; };
    const auto recolour = [&] {
        for (int index = 0; index < 50; ++index) {
            if (const auto colour = colors->get(someId())) **colour = ColorComponent(glm::vec4(0.5f, 0.25f, 0.125f, 1.0f));
        }
    };
    struct Frame {
        const char* name;
        std::function<void()> change;
        // Whether the writer reads the colours through the index.
        bool indexed;
    };
    const Frame frames[] = {
        {"colours set in place", recolour, true},
        {"nothing changed", [] {}, true},
        {"colours removed", [&] { for (int index = 0; index < 30; ++index) colors->remove(someId()); }, false},
        {"colours held still again", recolour, true},
        {"colours added", [&] { for (int index = 0; index < 30; ++index) colors->set(someId(), ColorComponent()); }, false},
        {"colours held still once more", [] {}, true},
        {"the table cleared", [&] { colors->clear(); }, false},
        {"an empty table held still", [] {}, true},
        {"colours back", [&] { for (const Core::EntityId id : world.ids) colors->set(id, ColorComponent()); }, false},
        {"every colour held still", recolour, true},
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.name);
        frame.change();
        const GL::SpriteRecordWriter writer(*world.entities, reader, &colourIndex);
        EXPECT_EQ(colourIndex.current(table), frame.indexed);
        expectPlainRecords(world, writer, world.ids);
    }
    // A colour added after the writer was made leaves the index behind for the rest of
    // the frame.
    const GL::SpriteRecordWriter writer(*world.entities, reader, &colourIndex);
    ASSERT_TRUE(colourIndex.current(table));
    colors->remove(world.ids[3]);
    colors->set(world.entities->createEntity(), ColorComponent(glm::vec4(0.75f)));
    expectPlainRecords(world, writer, world.ids);
    colors->set(world.ids[3], ColorComponent(glm::vec4(0.25f)));
    expectPlainRecords(world, writer, world.ids);
}

}  // namespace
