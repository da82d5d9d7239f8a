/*
 * These tests check the shared resource cache through its handles. Acquiring a key builds the
 * resource once and counts one reference per handle. Copying or assigning a handle adjusts those
 * counts, the last release destroys the resource, and a later acquire gets a fresh, larger id. A
 * builder that throws leaves no entry. The second half checks which fields make texture and
 * material keys equal, and whether equal keys hash alike.
 */
#include "engine/services/gl/ResourceCache.h"

#include <gtest/gtest.h>

#include <limits>

#include <stdexcept>
#include <string>

#include "engine/services/gl/Material.h"
#include "engine/services/gl/Texture.h"
#include "engine/services/gl/TextureData.h"

namespace {

// A resource kind of its own so the counts are not disturbed by any other test.
struct Counted {
    // Each construction and destruction bumps static counters, so the tests can see when the cache
    // builds or frees an instance.
    explicit Counted(const std::string& key) : m_key(key) { ++built; }
    ~Counted() { ++destroyed; }
    std::string m_key;
    static int built;
    static int destroyed;
};
int Counted::built = 0;
int Counted::destroyed = 0;

using CountedHandle = ResourceHandle<Counted, std::string>;
using CountedCache = ResourceCache<Counted, std::string>;

class ResourceCacheTest : public ::testing::Test {
protected:
    // The cache is one shared instance, so the counters and the builder are reset each time;
    // otherwise a builder swapped in by one test would still be in place for the next.
    void SetUp() override {
        Counted::built = 0;
        Counted::destroyed = 0;
        CountedCache::instance().resetBuilder();
    }
};

TEST_F(ResourceCacheTest, OneKeyIsBuiltOnceAndCounted) {
    // The second acquire of "a" finds the first entry, so both handles share one id and one built
    // instance, counted twice.
    CountedHandle first = CountedHandle::acquire("a");
    CountedHandle second = CountedHandle::acquire("a");
    EXPECT_EQ(first.id(), second.id());
    EXPECT_EQ(CountedCache::instance().count(first.id()), 2);
    EXPECT_EQ(Counted::built, 1);
    EXPECT_EQ(first.get().m_key, "a");
    EXPECT_EQ(second.getKey(), "a");
}

TEST_F(ResourceCacheTest, LastReleaseDestroysAndReacquireGetsANewLargerId) {
    ResourceId oldId = 0;
    {
        CountedHandle first = CountedHandle::acquire("b");
        CountedHandle copy = first;
        oldId = first.id();
        EXPECT_EQ(CountedCache::instance().count(oldId), 2);
    }
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_FALSE(CountedCache::instance().contains(oldId));
    EXPECT_EQ(CountedCache::instance().find("b"), 0u);

    CountedHandle again = CountedHandle::acquire("b");
    EXPECT_GT(again.id(), oldId);
    EXPECT_EQ(Counted::built, 2);
}

TEST_F(ResourceCacheTest, CopiesAssignmentsAndMovesKeepTheCountRight) {
    CountedHandle a = CountedHandle::acquire("c");
    CountedHandle b = CountedHandle::acquire("d");
    const ResourceId c = a.id();
    const ResourceId d = b.id();

    const CountedHandle& alsoA = a;
    a = alsoA;  // self-assignment keeps the count
    EXPECT_EQ(CountedCache::instance().count(c), 1);

    a = b;  // "c" loses its only reference, "d" gains one
    EXPECT_FALSE(CountedCache::instance().contains(c));
    EXPECT_EQ(CountedCache::instance().count(d), 2);

    CountedHandle moved(std::move(b));  // moving copies: the source keeps its reference
    EXPECT_EQ(CountedCache::instance().count(d), 3);
    EXPECT_EQ(b.id(), d);
}

TEST_F(ResourceCacheTest, AFailedBuildLeavesNoTraceAndIsRetried) {
    // The replacement builder throws; acquire passes the exception on and records nothing for "e".
    // After resetBuilder, the default builder makes the instance from the key.
    CountedCache::instance().setBuilder([](const std::string&) -> std::unique_ptr<Counted> {
        throw std::runtime_error("cannot build");
    });
    EXPECT_THROW(CountedHandle::acquire("e"), std::runtime_error);
    EXPECT_EQ(CountedCache::instance().find("e"), 0u);

    CountedCache::instance().resetBuilder();
    CountedHandle built = CountedHandle::acquire("e");
    EXPECT_EQ(CountedCache::instance().count(built.id()), 1);
}

TEST_F(ResourceCacheTest, AnEmptyHandleRefersToNothing) {
    // A default handle refers to no entry: get() throws runtime_error, and release() has nothing
    // to drop.
    CountedHandle empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_THROW(empty.get(), std::runtime_error);
    empty.release();  // harmless
}

// Key identity: what makes two keys name one resource.
TEST(TextureKeyTest, FileKeysDifferByNameSamplingAndBorder) {
    // File keys compare the name, wrap settings and border colour. A NaN border makes a key
    // unequal even to itself, since NaN never compares equal.
    GL::TextureRead plain{"floor.png"};
    GL::TextureRead same{"floor.png"};
    GL::TextureRead otherBorder{"floor.png"};
    otherBorder.m_borderColor = {1.0f, 0.0f, 0.0f, 1.0f};
    GL::TextureRead otherWrap{"floor.png"};
    otherWrap.m_wrapS = 33071;

    EXPECT_EQ(GL::TextureKey(plain), GL::TextureKey(same));
    EXPECT_EQ(GL::hashTextureKey(plain), GL::hashTextureKey(same));
    EXPECT_NE(GL::TextureKey(plain), GL::TextureKey(otherBorder));
    EXPECT_NE(GL::TextureKey(plain), GL::TextureKey(otherWrap));

    GL::TextureRead nan{"floor.png"};
    nan.m_borderColor.x = std::numeric_limits<float>::quiet_NaN();
    EXPECT_NE(GL::TextureKey(nan), GL::TextureKey(nan));
}

TEST(TextureKeyTest, DataKeysIgnoreSizeFormatAndLayers) {
    // Data keys compare only the data handle, so width, height and layer count do not separate
    // them. The count of 3 is the registration handle plus the copies held in a and b.
    GL::TextureDataHandle pixels = GL::registerTextureData(std::vector<unsigned char>(16, 0));
    GL::TextureDataKey a;
    a.m_data = pixels;
    a.m_width = 4;
    a.m_layers = 1;
    GL::TextureDataKey b = a;
    b.m_width = 2;
    b.m_height = 8;
    b.m_layers = 256;
    EXPECT_EQ(GL::TextureKey(a), GL::TextureKey(b));
    EXPECT_EQ(GL::hashTextureKey(a), GL::hashTextureKey(b));
    // Every key copy holds the buffer: two keys plus the registration.
    using DataCache = ResourceCache<GL::TextureData, unsigned long long>;
    EXPECT_EQ(DataCache::instance().count(pixels.id()), 3);

    GL::TextureDataHandle otherPixels = GL::registerTextureData(std::vector<unsigned char>(16, 0));
    GL::TextureDataKey c = a;
    c.m_data = otherPixels;
    // A later registration gets a larger id, and a key over other pixels differs even when the
    // bytes are the same. A data key never equals a file key.
    EXPECT_GT(otherPixels.id(), pixels.id());
    EXPECT_NE(GL::TextureKey(a), GL::TextureKey(c));
    EXPECT_NE(GL::TextureKey(a), GL::TextureKey(GL::TextureRead{"floor.png"}));
}

TEST(MaterialKeyTest, LayerAndTexturePresenceMakeDifferentMaterials) {
    const GL::ProgramKey program{{"a.vert", GL::glVertexShader}, {"a.frag", GL::glFragmentShader}};
    // Material keys hold an optional texture key, the program key and a layer. Changing either the
    // layer or whether a texture is present gives a different key.
    const GL::MaterialKey base{std::nullopt, program, 1};
    GL::MaterialKey otherLayer = base;
    otherLayer.m_layer = 2;
    GL::MaterialKey textured = base;
    textured.m_texture = GL::TextureKey(GL::TextureRead{"floor.png"});

    const GL::MaterialKey same{std::nullopt, program, 1};
    EXPECT_EQ(base, same);
    EXPECT_EQ(GL::hashMaterialKey(base), GL::hashMaterialKey(same));
    EXPECT_NE(base, otherLayer);
    EXPECT_NE(base, textured);
}

}  // namespace
