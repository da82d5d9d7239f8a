/*
 * Tests archetypeInfoBuilder and archetypeTransformBuilder, which wrap typed read, write, make and
 * apply functions behind members that take std::any, together with a context stored in m_context
 * that each call passes back in. The cases cover the accessors into a held value, independent
 * copies from makeCopy, a context and an owning entity reaching the typed functions, errors from
 * empty functions or a missing entity, and a transform that edits an instance in place.
 */
#include "engine/data/ArchetypeInfo.h"
#include "engine/data/ArchetypeManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

struct Counter {
    int m_value = 0;
};

// This read function is for the default context, which is std::monostate; the name argument is
// ignored.
Counter readCounter(const nlohmann::json& data, ArchetypeManager&, const std::string&, std::monostate&)
{
    return Counter{data.get<int>()};
}

TEST(ArchetypeInfo, AccessorsGiveTheHeldValueOrNull)
{
    ArchetypeInfo info = archetypeInfoBuilder<Counter, Counter>(readCounter, writeNothing<Counter>, makeCopy<Counter>);
    std::any empty;
    std::any other = std::string("text");
    std::any held = Counter{4};
    // An empty any and one holding another type both give null; only a held Counter yields a
    // pointer into the any.
    EXPECT_EQ(info.m_readAccessor(empty), nullptr);
    EXPECT_EQ(info.m_readAccessor(other), nullptr);
    ASSERT_EQ(info.m_outAccessor(held), std::any_cast<Counter>(&held));
    EXPECT_EQ(static_cast<Counter*>(info.m_readAccessor(held))->m_value, 4);
    EXPECT_EQ(info.m_readType, typeid(Counter).hash_code());
    // A record type without contexts still carries one: an empty monostate.
    EXPECT_TRUE(std::any_cast<std::monostate>(&info.m_context) != nullptr);
}

TEST(ArchetypeInfo, MakesAreIndependentCopiesOfTheReadValue)
{
    ArchetypeManager manager;
    ArchetypeInfo info = archetypeInfoBuilder<Counter, Counter>(readCounter, writeNothing<Counter>, makeCopy<Counter>);
    std::any read = info.m_read(nlohmann::json(7), manager, "Seven", info.m_context);
    std::any none;
    // The fourth argument is an empty any, as this make function takes nothing beyond its context.
    std::any first = info.m_make(read, manager, info.m_context, none);
    std::any second = info.m_make(read, manager, info.m_context, none);
    std::any_cast<Counter&>(first).m_value = 100;
    EXPECT_EQ(std::any_cast<Counter&>(second).m_value, 7);
    EXPECT_EQ(std::any_cast<Counter&>(read).m_value, 7);
}

TEST(ArchetypeInfo, ContextsReachTheTypedFunctions)
{
    ArchetypeManager manager;
    // total starts at 10 and becomes the context; the make function also takes an EntityId.
    auto total = std::make_shared<int>(10);
    ArchetypeInfo info = archetypeInfoBuilder<Counter, int, std::shared_ptr<int>, Core::EntityId>(
        [](const nlohmann::json& data, ArchetypeManager&, const std::string&, std::shared_ptr<int>& context) {
            return Counter{data.get<int>() + *context};
        },
        writeNothing<Counter, std::shared_ptr<int>>,
        [](const Counter& value, ArchetypeManager&, std::shared_ptr<int>&, Core::EntityId& entity) {
            return value.m_value + static_cast<int>(entity);
        },
        total);
    std::any read = info.m_read(nlohmann::json(1), manager, "One", info.m_context);
    std::any entity = Core::EntityId{5};
    // Reading gives 1 from the data plus the context's 10, which is 11; make then adds the entity
    // 5 for 16.
    EXPECT_EQ(std::any_cast<int>(info.m_make(read, manager, info.m_context, entity)), 16);
    // The registration keeps the context alive.
    EXPECT_EQ(total.use_count(), 2);

    // Made without its entity (a scene node, a direct look-up): a clear error, not a crash.
    std::any noEntity;
    try {
        info.m_make(read, manager, info.m_context, noEntity);
        FAIL() << "made without its entity";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("needs its owning entity"), std::string::npos);
    }
}

TEST(ArchetypeInfo, EmptyTypedFunctionsRaiseBadFunctionCall)
{
    ArchetypeManager manager;
    // Null functions are accepted when building; the error comes only when one is called.
    ArchetypeInfo info = archetypeInfoBuilder<Counter, Counter>(nullptr, nullptr, nullptr);
    std::any none;
    nlohmann::json out;
    std::any value = Counter{};
    EXPECT_THROW(info.m_read(nlohmann::json(1), manager, "x", info.m_context), std::bad_function_call);
    EXPECT_THROW(info.m_write(out, value, manager, "x", info.m_context), std::bad_function_call);
    EXPECT_THROW(info.m_make(value, manager, info.m_context, none), std::bad_function_call);
}

TEST(ArchetypeInfo, TransformChangesTheInstanceInPlace)
{
    ArchetypeManager manager;
    ArchetypeTransformData transform = archetypeTransformBuilder<Counter, Counter>(
        readCounter, writeNothing<Counter>,
        [](const Counter& value, Counter& instance, ArchetypeManager&, std::monostate&) {
            instance.m_value += value.m_value;
        });
    std::any data = transform.m_read(nlohmann::json(3), manager, "Add3", transform.m_context);
    std::any instance = Counter{4};
    // The pointer is taken before apply, so the check below shows the same Counter was changed, 4
    // + 3 = 7, and not replaced.
    const Counter* held = std::any_cast<Counter>(&instance);
    transform.m_apply(data, instance, manager, transform.m_context);
    EXPECT_EQ(held->m_value, 7);

    std::any wrongInstance = std::string("not a counter");
    // An instance of the wrong type throws std::bad_any_cast.
    EXPECT_THROW(transform.m_apply(data, wrongInstance, manager, transform.m_context), std::bad_any_cast);
}

} // namespace
