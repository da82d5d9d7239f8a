/*
 * Exercises the collision message queue. Posts keep one message per unordered entity pair, posts
 * inside bursts must queue exactly what plain posts queue, and frame start drops only fully
 * handled messages while the game clock runs. Per-entity lookups return pointers into the queue in
 * queue order. The tests read m_messages and the result counters directly. The fixture sets the
 * process-wide frameTime to a measured 0.016 and empties timeChannels, restoring both afterwards,
 * since frame-start removal depends on them.
 */
#include "engine/core/MessageSystem.h"

#include <memory>
#include <random>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/TimeChannels.h"

namespace {

// Names are built from the ids, so a test can tell which post's copy was kept (for example, "A5").
Message collision(Core::EntityId a, Core::EntityId b, std::int32_t kind = 0) {
    Message message;
    message.entityA = a;
    message.entityB = b;
    message.kind = kind;
    message.nameA = "A" + std::to_string(a);
    message.nameB = "B" + std::to_string(b);
    return message;
}

// Posted messages start with both flags set; clearing both makes a message removable at the next
// frame start.
void markHandled(Message& message) {
    message.pendingA = false;
    message.pendingB = false;
}

// Lists entityA in queue order, so removal and order can be checked in one comparison.
std::vector<Core::EntityId> firstEntities(const MessageSystem& queue) {
    std::vector<Core::EntityId> ids;
    for (const Message& message : queue.m_messages) {
        ids.push_back(message.entityA);
    }
    return ids;
}

// The frame clock is process-wide; each test runs with a measured frame and restores the globals.
class MessageSystemTest : public ::testing::Test {
protected:
    // The globals are saved in the initializer list before the body overwrites them.
    MessageSystemTest() : m_savedFrameTime(frameTime), m_savedChannels(timeChannels) {
        frameTime = 0.016;
        timeChannels.clear();
    }
    ~MessageSystemTest() override {
        frameTime = m_savedFrameTime;
        timeChannels = m_savedChannels;
    }

    MessageSystem m_queue{std::make_shared<Core::EntityManager>()};

private:
    double m_savedFrameTime;
    std::vector<TimeChannel> m_savedChannels;
};

}  // namespace

TEST_F(MessageSystemTest, StartsEmptyWithZeroResults) {
    EXPECT_TRUE(m_queue.m_messages.empty());
    EXPECT_EQ(m_queue.m_grade, 0);
    EXPECT_EQ(m_queue.m_ordersCompleted, 0);
    EXPECT_EQ(m_queue.m_itemsDelivered, 0);
    EXPECT_EQ(m_queue.m_highestStreak, 0);
    EXPECT_STREQ(m_queue.name(), "Message System");
}

// (9,5) is the same pair as (5,9), and the first post wins, so kind stays 0 and kinds 3 and 4 are
// dropped. (5,7) is a new pair, so two messages remain.
TEST_F(MessageSystemTest, APairIsQueuedOnceInEitherOrder) {
    m_queue.post(collision(5, 9, 0));
    m_queue.post(collision(9, 5, 3));
    m_queue.post(collision(5, 9, 4));
    m_queue.post(collision(5, 7));

    ASSERT_EQ(m_queue.m_messages.size(), 2u);
    EXPECT_EQ(m_queue.m_messages[0].entityA, 5u);
    EXPECT_EQ(m_queue.m_messages[0].entityB, 9u);
    EXPECT_EQ(m_queue.m_messages[0].kind, 0);
    EXPECT_EQ(m_queue.m_messages[0].nameA, "A5");
    EXPECT_TRUE(m_queue.m_messages[0].pendingA && m_queue.m_messages[0].pendingB);
    EXPECT_EQ(m_queue.m_messages[1].entityB, 7u);
}

// Posts inside a burst keep the queue exactly as posts outside one do, whatever was
// queued before the burst, and an inner burst leaves the outer one open.
TEST_F(MessageSystemTest, PostsInABurstQueueWhatPlainPostsQueue) {
    // Few entities (mostly repeated pairs), and many (the burst's set grows while open).
    struct Case {
        Core::EntityId entities;
        std::size_t postCount;
    };
    // 12 entities give 78 unordered pairs (self pairs included), so most of the 400 posts repeat.
    // 3000 entities make most of the 2400 posts distinct.
    for (const Case& test : {Case{12, 400}, Case{3000, 2400}}) {
        SCOPED_TRACE(test.entities);
        // A fixed seed for each case, and both queues receive the same list of posts.
        std::mt19937 random(3);
        std::vector<std::pair<Core::EntityId, Core::EntityId>> posts;
        for (std::size_t index = 0; index < test.postCount; ++index) {
            posts.emplace_back(random() % test.entities, random() % test.entities);
        }
        MessageSystem plain{std::make_shared<Core::EntityManager>()};
        MessageSystem bursts{std::make_shared<Core::EntityManager>()};
        const auto message = [&posts](std::size_t index) {
            return collision(posts[index].first, posts[index].second, static_cast<std::int32_t>(index));
        };
        for (std::size_t index = 0; index < posts.size(); ++index) {
            plain.post(message(index));
        }
        // The burst spans indexes 100 to 249 of 400 and 600 to 1499 of 2400, so posts come before,
        // inside and after it.
        const std::size_t burstStart = posts.size() / 4;
        const std::size_t burstEnd = posts.size() * 5 / 8;
        for (std::size_t index = 0; index < burstStart; ++index) {
            bursts.post(message(index));
        }
        {
            const MessageSystem::PostBurst burst(bursts);
            for (std::size_t index = burstStart; index < burstEnd; ++index) {
                // An inner burst opens and closes around every post while the outer one stays
                // open.
                const MessageSystem::PostBurst inner(bursts);
                bursts.post(message(index));
            }
        }
        for (std::size_t index = burstEnd; index < posts.size(); ++index) {
            bursts.post(message(index));
        }
        ASSERT_EQ(bursts.m_messages.size(), plain.m_messages.size());
        for (std::size_t index = 0; index < plain.m_messages.size(); ++index) {
            EXPECT_EQ(bursts.m_messages[index].entityA, plain.m_messages[index].entityA) << index;
            EXPECT_EQ(bursts.m_messages[index].entityB, plain.m_messages[index].entityB) << index;
            EXPECT_EQ(bursts.m_messages[index].kind, plain.m_messages[index].kind) << index;
        }
    }
}

// A burst whose caller never posts a pair queued before it opened (that caller looks them
// up itself): posts of new pairs, a few of them again or reversed, queue what plain posts
// queue, over several bursts of growing and shrinking size, and a burst opened inside one
// drops the queued pairs again.
TEST_F(MessageSystemTest, ABurstWithoutTheQueuedPairsDropsPairsPostedTwiceWithinIt) {
    std::mt19937 random(5);
    MessageSystem plain{std::make_shared<Core::EntityManager>()};
    // Linear scan of plain's queue in both orders. The batch being built is not yet in plain, so
    // random pairs may still repeat within it.
    const auto isQueued = [&plain](Core::EntityId a, Core::EntityId b) {
        for (const Message& queued : plain.m_messages) {
            if ((queued.entityA == a && queued.entityB == b) || (queued.entityA == b && queued.entityB == a)) {
                return true;
            }
        }
        return false;
    };
    for (const std::size_t postCount : {300u, 2000u, 40u, 700u}) {
        SCOPED_TRACE(postCount);
        std::vector<std::pair<Core::EntityId, Core::EntityId>> posts;
        while (posts.size() < postCount) {
            const Core::EntityId a = random() % 400;
            const Core::EntityId b = random() % 400;
            // Pairs already queued are skipped, keeping the precondition of NoQueuedPairs. About
            // one in four pairs is repeated at once, as given or reversed, and the batch may
            // exceed postCount by one.
            if (isQueued(a, b)) {
                continue;
            }
            posts.emplace_back(a, b);
            if (random() % 4 == 0) {
                posts.push_back(random() % 2 == 0 ? std::make_pair(a, b) : std::make_pair(b, a));
            }
        }
        // Snapshot of the pairs queued by earlier rounds, used to post them again inside the inner
        // burst.
        const std::vector<Message> before = plain.m_messages;
        {
            const MessageSystem::PostBurst burst(m_queue, MessageSystem::PostBurst::NoQueuedPairs{});
            for (std::size_t index = 0; index < posts.size(); ++index) {
                m_queue.post(collision(posts[index].first, posts[index].second, static_cast<std::int32_t>(index)));
                plain.post(collision(posts[index].first, posts[index].second, static_cast<std::int32_t>(index)));
            }
            // Inside it, a burst of any caller drops the pairs queued before.
            const MessageSystem::PostBurst inner(m_queue);
            for (std::size_t index = 0; index < 20 && index < before.size(); ++index) {
                // Up to 20 earlier pairs, reversed and with kind -1. plain never receives them, so
                // the equal sizes below show all were dropped.
                m_queue.post(collision(before[index].entityB, before[index].entityA, -1));
            }
        }
        ASSERT_EQ(m_queue.m_messages.size(), plain.m_messages.size());
        for (std::size_t index = 0; index < plain.m_messages.size(); ++index) {
            EXPECT_EQ(m_queue.m_messages[index].entityA, plain.m_messages[index].entityA) << index;
            EXPECT_EQ(m_queue.m_messages[index].entityB, plain.m_messages[index].entityB) << index;
            EXPECT_EQ(m_queue.m_messages[index].kind, plain.m_messages[index].kind) << index;
        }
    }
    // The rounds share one queue, so their new pairs accumulate. Over 3000 posts were made in
    // total.
    EXPECT_GT(m_queue.m_messages.size(), 2000u);
}

// Messages (1,101) to (5,105). Those with entityA 1, 2 and 4 are fully handled and entityA 3 is
// half handled, so only 3 and 5 survive frame start.
TEST_F(MessageSystemTest, FrameStartRemovesOnlyFullyHandledMessagesKeepingOrder) {
    for (Core::EntityId id = 1; id <= 5; ++id) {
        m_queue.post(collision(id, 100 + id));
    }
    markHandled(m_queue.m_messages[0]);
    markHandled(m_queue.m_messages[1]);
    m_queue.m_messages[2].pendingA = false;  // half handled stays
    markHandled(m_queue.m_messages[3]);

    // Only the FrameStart phase removes anything; Update leaves all five.
    EXPECT_EQ(m_queue.run(Core::Phases::Update), Core::SystemStatus::Continue);
    EXPECT_EQ(m_queue.m_messages.size(), 5u);

    EXPECT_EQ(m_queue.run(Core::Phases::FrameStart), Core::SystemStatus::Continue);
    EXPECT_EQ(firstEntities(m_queue), (std::vector<Core::EntityId>{3, 5}));

    // A removed pair may be posted again.
    m_queue.post(collision(101, 1));
    EXPECT_EQ(m_queue.m_messages.size(), 3u);
}

TEST_F(MessageSystemTest, NothingIsRemovedWhileTheGameClockStandsStill) {
    m_queue.post(collision(1, 2));
    markHandled(m_queue.m_messages[0]);

    // Channel 0 with scale 0 stands for a stopped game clock.
    setTimeScale(0, 0.0);
    EXPECT_EQ(m_queue.run(Core::Phases::FrameStart), Core::SystemStatus::Continue);
    EXPECT_EQ(m_queue.m_messages.size(), 1u);

    setTimeScale(0, 1.0);
    m_queue.run(Core::Phases::FrameStart);
    EXPECT_TRUE(m_queue.m_messages.empty());
}

TEST_F(MessageSystemTest, BeforeTheFirstMeasuredFrameNothingIsRemoved) {
    // A frame time of zero means no frame has been measured yet.
    frameTime = 0.0;
    m_queue.post(collision(1, 2));
    markHandled(m_queue.m_messages[0]);
    m_queue.run(Core::Phases::FrameStart);
    EXPECT_EQ(m_queue.m_messages.size(), 1u);
    // Asking for channel 0 brings it into being for the pause system to write.
    ASSERT_FALSE(timeChannels.empty());
    EXPECT_EQ(timeChannels[0], TimeChannel(1.0));
}

// Lookup matches the id on either side, ignores the pending flags, and lists the self pair (6,6)
// once.
TEST_F(MessageSystemTest, MessagesForAnEntityComeInQueueOrderWhateverTheirFlags) {
    m_queue.post(collision(1, 2));
    m_queue.post(collision(3, 4));
    m_queue.post(collision(2, 3));
    m_queue.post(collision(6, 6));
    markHandled(m_queue.m_messages[0]);

    const std::vector<Message*> forTwo = m_queue.getMessagesFor(2);
    ASSERT_EQ(forTwo.size(), 2u);
    EXPECT_EQ(forTwo[0], &m_queue.m_messages[0]);
    EXPECT_EQ(forTwo[1], &m_queue.m_messages[2]);

    EXPECT_TRUE(m_queue.getMessagesFor(99).empty());
    ASSERT_EQ(m_queue.getMessagesFor(6).size(), 1u);

    // The pointers reach the queued messages themselves.
    markHandled(*m_queue.getMessagesFor(4)[0]);
    m_queue.run(Core::Phases::FrameStart);
    EXPECT_EQ(firstEntities(m_queue), (std::vector<Core::EntityId>{2, 6}));
}
