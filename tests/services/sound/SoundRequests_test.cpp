#include "engine/services/sound/SoundSystem.h"

#include "tests/support/SoundRecorder.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Without phase 0 the system has no device and no sounds: what the game asked for is
// still heard by the listener, in order, known names or not.
TEST(SoundRequests, TheListenerHearsEveryRequestInOrderWithoutAnAudioDevice)
{
    SoundSystem sound(std::make_shared<Core::EntityManager>());
    sound.createChannelGroup("DropGroup");
    testing::internal::CaptureStdout();
    {
        TestSupport::SoundRecorder recorder(sound);
        sound.playSound("dropoff", "DropGroup");
        sound.setGroupVolume("WalkGroup", 0.25f);
        sound.setGroupLooping("DropGroup", true);
        sound.playSound("fireOrderComplete", "");

        const std::vector<SoundRequest>& requests = recorder.requests();
        ASSERT_EQ(requests.size(), 4u);
        EXPECT_EQ(requests[1].kind, SoundRequest::Kind::GroupVolume);
        EXPECT_EQ(requests[1].name, "WalkGroup");
        EXPECT_EQ(requests[1].volume, 0.25f);
        EXPECT_EQ(requests[2].kind, SoundRequest::Kind::GroupLooping);
        EXPECT_EQ(requests[2].name, "DropGroup");
        EXPECT_TRUE(requests[2].loop);
        EXPECT_EQ(recorder.plays(), (std::vector<TestSupport::SoundRecorder::Play>{
                                        {"dropoff", "DropGroup"}, {"fireOrderComplete", ""}}));
    }
    // The recorder is gone: nobody listens any more.
    sound.playSound("dropoff", "DropGroup");
    testing::internal::GetCapturedStdout();
}

}  // namespace
