/*
 * These tests drive the player controller through a fixture that builds a chef from archetypes and
 * imitates one frame of the game's run order: the message queue's frame start, physics contacts
 * reposted from the `touching` pairs, the Ok action and then the controller's update. Sound calls
 * go through a recorder, and screen shakes and score changes are read back from their systems. The
 * cases cover speed and facing, the walk loop and animation, pickups with stacked icons and a box,
 * prompts, projectile stuns and the streak they cost, the drop cooldown, and data errors that name
 * the faulty entity or archetype. A second fixture plays the shipped level two until an orc's axe
 * strikes the chef.
 */
#include "game/PlayerControllerSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/core/Logger.h"
#include "engine/services/gl/ScreenShakeSystem.h"
#include "engine/services/physics/ColliderSystem.h"
#include "engine/services/physics/PhysicsSystem.h"
#include "game/ScoreSystem.h"
#include "tests/game/GameTestFixture.h"
#include "tests/game/ShippedLevelFixture.h"
#include "tests/platform/ToneFile.h"
#include "tests/support/SoundRecorder.h"
#include "tests/support/TempDirectory.h"

namespace {

using GameTest::HandlePointer;
using Play = TestSupport::SoundRecorder::Play;

// The constructor loads the player archetypes and the animation scene before AfterFirstLoad, which
// resolves the animation references and fails if they are absent, as the last test of this fixture
// shows. Only then is the chef made, and frames of 0.25 s game time are set.
class PlayerControl : public GameTest::GameFixture {
protected:
    PlayerControl() {
        archetypes->loadArchetypeFile(GameTest::fixturePath("playerArchetypes.json"));
        archetypes->loadScene(archetypes, GameTest::fixturePath("Animations.json"), "Animations.json", true);
        player->run(Core::Phases::AfterFirstLoad);
        chef = make("Chef");
        gameFrames(0.25);
    }

    Core::EntityId chefId() const { return *chef->m_id; }
    PlayerComponent& state() { return *component<PlayerComponent>(chefId()); }
    InventoryComponent& inventory() { return *component<InventoryComponent>(chefId()); }

    // One frame as the run list orders it: handled contacts are dropped at the frame start
    // (unless the game is paused), the pairs still touching are posted again and every other
    // contact is withdrawn, as physics does, then the player controller updates. "Ok" is
    // pressed in this frame only when asked.
    void frame(bool okPressed = false) {
        messages->run(Core::Phases::FrameStart);
        for (const auto& [a, b] : touching) postContact(a, b);
        // Withdrawal is modelled by clearing both pending flags. The message itself stays queued,
        // which the once-only contact test relies on.
        for (Message& message : messages->m_messages) {
            if (!isTouching(message.entityA, message.entityB)) message.pendingA = message.pendingB = false;
        }
        // The state is written every frame, so a press lasts exactly one frame unless frame(true)
        // is called again.
        controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] =
            okPressed ? ActionState::PressedThisFrame : ActionState::Up;
        player->run(Core::Phases::Update);
    }

    // What the customer system does to the player when it takes the top item, for a customer
    // or a trash bin: the item, its icon entry and its icon child go, the box is hidden below
    // five items, and a delivery starts the drop cooldown while a throw-away clears `logged`.
    void handOverTopItem(bool toTrash) {
        InventoryComponent& carried = inventory();
        carried.inventory.pop_back();
        const HandlePointer icon = carried.icons.back();
        carried.icons.pop_back();
        std::vector<HandlePointer>& children = component<ChildComponent>(chefId())->m_entities;
        // Once the icon is out of both the icons list and the children, its entity is gone, as the
        // one-fewer alive count in the hand-over test shows.
        children.erase(std::find(children.begin(), children.end(), icon));
        for (const Core::EntityId box : childrenWith<InventoryBox>()) {
            component<GL::GraphicsComponent>(box)->m_enabled = false;
        }
        if (toTrash) {
            ++carried.itemsTrashed;
            carried.logged = false;
        } else {
            state().dropCooldown = true;
        }
    }

    bool isTouching(Core::EntityId a, Core::EntityId b) const {
        for (const auto& [first, second] : touching) {
            // Pairs match in either order, since physics may post a contact with the chef as
            // either entity.
            if ((first == a && second == b) || (first == b && second == a)) return true;
        }
        return false;
    }

    bool promptShown() {
        for (const HandlePointer& child : component<ChildComponent>(chefId())->m_entities) {
            const NameComponent* name = component<NameComponent>(*child->m_id);
            // The first child named CustomerPrompt decides the answer. A chef without one is a
            // test failure, not false.
            if (name != nullptr && name->name == "CustomerPrompt") {
                return component<GL::GraphicsComponent>(*child->m_id)->m_enabled;
            }
        }
        ADD_FAILURE() << "the chef has no prompt";
        return false;
    }

    // The player's children that have a T: FoodFlagComponent for the icons, InventoryBox for the box.
    template <class T>
    std::vector<Core::EntityId> childrenWith() {
        std::vector<Core::EntityId> found;
        for (const HandlePointer& child : component<ChildComponent>(chefId())->m_entities) {
            if (component<T>(*child->m_id) != nullptr) found.push_back(*child->m_id);
        }
        return found;
    }

    template <class Check>
    void expectErrorNaming(Check check, const std::vector<std::string>& parts) {
        try {
            check();
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            for (const std::string& part : parts) {
                // Each expected part must appear somewhere in what(); the order of the parts is
                // not checked.
                EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
            }
        }
    }

    // Members are built in declaration order, so score and shake exist before the controller that
    // takes them, and controls is passed by address so later changes are seen.
    std::shared_ptr<ScoreSystem> score = std::make_shared<ScoreSystem>(entities, archetypes, nullptr);
    std::shared_ptr<ScreenShakeSystem> shake = std::make_shared<ScreenShakeSystem>(entities, graphics);
    std::shared_ptr<PlayerControllerSystem> player =
        std::make_shared<PlayerControllerSystem>(entities, messages, archetypes, sound, score, shake, &controls);
    HandlePointer chef;
    // Each pair stands for one physics contact that is still touching and that frame reposts.
    std::vector<std::pair<Core::EntityId, Core::EntityId>> touching;
};

TEST_F(PlayerControl, TheMovementVectorTimesTheSpeedIsTheVelocityAndTheSpriteFacesTheWayItWalks) {
    struct Step {
        glm::vec2 move;
        glm::vec2 velocity;
        float scaleX;
    };
    // The speed is 1.5 per unit of movement, so (0.25, 0) gives 0.375. scale.x becomes −0.5 when
    // walking right and 0.5 when walking left, and it keeps its sign when x is 0.
    const Step steps[] = {
        {{1.0f, 0.0f}, {1.5f, 0.0f}, -0.5f},    // right: mirrored
        {{0.0f, 1.0f}, {0.0f, 1.5f}, -0.5f},    // straight up keeps the facing
        {{-0.5f, -0.5f}, {-0.75f, -0.75f}, 0.5f},
        {{0.0f, -1.0f}, {0.0f, -1.5f}, 0.5f},
        {{0.0f, 0.0f}, {0.0f, 0.0f}, 0.5f},     // stops at once
        {{0.25f, 0.0f}, {0.375f, 0.0f}, -0.5f},
    };
    for (const Step& step : steps) {
        controls.m_move = step.move;
        frame();
        EXPECT_EQ(component<PhysicComponent>(chefId())->m_vel, step.velocity) << step.move.x << ", " << step.move.y;
        EXPECT_EQ(component<Transform>(chefId())->m_scale.x, step.scaleX) << step.move.x << ", " << step.move.y;
    }
}

TEST_F(PlayerControl, ThePlayerWalksOnTheGameClockWithinTheArena) {
    auto colliders = std::make_shared<ColliderSystem>(entities, transforms);
    PhysicsSystem physics(entities, transforms, colliders, messages);
    const auto walkFrame = [&] {
        frame();
        physics.run(Core::Phases::Update);
    };
    controls.m_move = {1.0f, 0.0f};
    // Four frames of 0.25 s at 1.5 per second move the chef 1.5.
    for (int i = 0; i < 4; ++i) walkFrame();
    EXPECT_EQ(component<Transform>(chefId())->m_pos, glm::vec2(1.5f, 0.0f));

    // Paused, the frames still run, but the chef does not move, because the walking follows the
    // game clock.
    gameFrames(0.25, true);
    for (int i = 0; i < 4; ++i) walkFrame();
    EXPECT_EQ(component<Transform>(chefId())->m_pos, glm::vec2(1.5f, 0.0f));

    // The wall holds the body's edge: 2.5 minus its radius.
    gameFrames(0.25);
    for (int i = 0; i < 4; ++i) walkFrame();
    EXPECT_EQ(component<Transform>(chefId())->m_pos, glm::vec2(2.25f, 0.0f));

    controls.m_move = {0.0f, -1.0f};
    walkFrame();
    // One frame downward moves the chef 1.5·0.25 = 0.375.
    EXPECT_EQ(component<Transform>(chefId())->m_pos, glm::vec2(2.25f, -0.375f));
}

TEST_F(PlayerControl, WalkingTurnsTheWalkSoundAndTheWalkAnimationOnAndStandingStillTurnsThemOff) {
    sound->createChannelGroup("WalkGroup");
    TestSupport::SoundRecorder recorder(*sound);
    AnimationComponent& animation = *component<AnimationComponent>(chefId());
    const auto shows = [&](const char* reference) {
        return animation.m_anim && *animation.m_anim == *archetypes->getSceneObject<std::shared_ptr<AnimationFrameList>>(reference);
    };

    frame();
    // Standing still from the start sends no sound request, since the loop is already off.
    EXPECT_TRUE(shows("Animations.json=IdleAnimation"));
    EXPECT_TRUE(recorder.requests().empty());

    controls.m_move = {0.0f, 1.0f};
    frame();
    EXPECT_TRUE(player->walkSoundOn);
    EXPECT_TRUE(shows("Animations.json=WalkAnimation"));
    ASSERT_EQ(recorder.requests().size(), 3u);
    // No channel is left in the group (this device plays nothing): the loop starts anew.
    EXPECT_EQ(recorder.plays(), (std::vector<Play>{{"walk", "WalkGroup"}}));
    EXPECT_EQ(recorder.requests()[1].kind, SoundRequest::Kind::GroupVolume);
    EXPECT_EQ(recorder.requests()[1].volume, 0.2f);
    EXPECT_EQ(recorder.requests()[2].kind, SoundRequest::Kind::GroupLooping);
    EXPECT_TRUE(recorder.requests()[2].loop);

    // Walking on changes nothing and does not restart the animation.
    animation.m_currentFrame = 1;
    recorder.clear();
    controls.m_move = {-1.0f, 0.0f};
    frame();
    EXPECT_TRUE(recorder.requests().empty());
    // The animation is already the walk, so it is not reset to its first frame.
    EXPECT_EQ(animation.m_currentFrame, 1u);

    controls.m_move = {0.0f, 0.0f};
    frame();
    EXPECT_FALSE(player->walkSoundOn);
    EXPECT_TRUE(shows("Animations.json=IdleAnimation"));
    // Stopping sends only two requests: the volume goes to 0 and looping goes off. The sound
    // itself is not stopped by a call.
    ASSERT_EQ(recorder.requests().size(), 2u);
    EXPECT_EQ(recorder.requests()[0].kind, SoundRequest::Kind::GroupVolume);
    EXPECT_EQ(recorder.requests()[0].volume, 0.0f);
    EXPECT_EQ(recorder.requests()[1].kind, SoundRequest::Kind::GroupLooping);
    EXPECT_FALSE(recorder.requests()[1].loop);
}

// A device that plays: the walking loop keeps its one channel while the player walks on
// and off, and is started again once it has played out after a stop.
TEST_F(PlayerControl, TheWalkLoopIsStartedAgainOnlyOnceItHasPlayedOut) {
    TestSupport::TempDirectory folder;
    TestSupport::writeTone(folder.path() / "step.wav", 0.05);
    folder.write("sounds.json", R"({"sounds": [{"name": "walk", "filePath": ")" +
                                    (folder.path() / "step.wav").string() + R"(", "loop": true}]})");
    auto audible = std::make_shared<SoundSystem>(entities);
    ASSERT_TRUE(audible->audioDevice().initRendering(SoundSystem::maxChannels, 44100));
    ASSERT_TRUE(audible->loadSounds((folder.path() / "sounds.json").string()));
    audible->createChannelGroup("WalkGroup");
    audible->setGroupVolume("WalkGroup", 0.0f);
    audible->playSound("walk", "WalkGroup");
    audible->setGroupLooping("WalkGroup", true);
    PlayerControllerSystem walker(entities, messages, archetypes, audible, score, shake, &controls);
    TestSupport::SoundRecorder recorder(*audible);
    const Platform::AudioGroup group = *audible->findChannelGroup("WalkGroup");
    const auto step = [&](glm::vec2 move) {
        controls.m_move = move;
        walker.update();
        // 44100 / 5 = 8820 samples, which is 0.2 s of audio, four times the 0.05 s tone.
        audible->audioDevice().render(44100 / 5);
        audible->run(Core::Phases::Update);
    };

    // The channel started before the walker existed still plays, so starting to walk needs no new
    // play. Stopping turns looping off, and the 0.2 s render lets the short tone finish, leaving
    // no channel.
    step({1.0f, 0.0f});
    step({0.0f, 0.0f});
    EXPECT_TRUE(recorder.plays().empty());
    EXPECT_EQ(audible->audioDevice().channelCount(group), 0);

    step({1.0f, 0.0f});
    EXPECT_EQ(recorder.plays(), (std::vector<Play>{{"walk", "WalkGroup"}}));
    EXPECT_EQ(audible->audioDevice().channelCount(group), 1);
    step({1.0f, 0.0f});
    // While its channel still plays, walking on does not start the loop a second time.
    EXPECT_EQ(audible->audioDevice().channelCount(group), 1);
    audible->run(Core::Phases::Shutdown);
}

TEST_F(PlayerControl, OkAtAStationTakesItsFoodUpToFiveItemsWithTheirIconsStackedAbove) {
    TestSupport::SoundRecorder recorder(*sound);
    const HandlePointer station = make("FishStation");
    touching = {{chefId(), *station->m_id}};

    frame();
    EXPECT_TRUE(inventory().inventory.empty()) << "taken without pressing Ok";
    for (int press = 0; press < 6; ++press) {
        frame(true);
        frame();
    }
    EXPECT_EQ(inventory().inventory, std::vector<FoodType>(5, FoodType::Fish));
    EXPECT_EQ(state().stress, 5);
    // The fifth item fills the inventory, and its press sounds inventory_full. The sixth press
    // takes nothing and sounds inventory_full again.
    EXPECT_EQ(recorder.plays(), (std::vector<Play>{{"pickup", "PickupGroup"},
                                                   {"pickup", "PickupGroup"},
                                                   {"pickup", "PickupGroup"},
                                                   {"pickup", "PickupGroup"},
                                                   {"inventory_full", "PickupGroup"},
                                                   {"inventory_full", "PickupGroup"}}));
    // The message is logged on every press, including the one that took nothing.
    EXPECT_EQ(log.count("ONE FISH!"), 6u);
    EXPECT_TRUE(log.contains("Message", "ONE FISH!"));

    ASSERT_EQ(inventory().icons.size(), 5u);
    EXPECT_EQ(childrenWith<FoodFlagComponent>().size(), 5u);
    // The icons stack from 0.8 upward in steps of 0.3, one height per item in pickup order.
    const float heights[] = {0.8f, 1.1f, 1.4f, 1.7f, 2.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        const Transform& icon = *component<Transform>(*inventory().icons[i]->m_id);
        EXPECT_EQ(icon.m_pos, glm::vec2(0.1f, heights[i])) << "icon " << i;
        EXPECT_EQ(component<GL::GraphicsComponent>(*inventory().icons[i]->m_id)->m_material.getKey().m_layer, 2);
    }
    const std::vector<Core::EntityId> boxes = childrenWith<InventoryBox>();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(component<GL::GraphicsComponent>(boxes[0])->m_enabled);

    // The icons and the box belong to the player.
    const std::size_t withPlayer = aliveCount();
    chef.reset();
    EXPECT_EQ(aliveCount(), withPlayer - 8);  // the player, its prompt, five icons, the box
}

TEST_F(PlayerControl, AfterAHandOverTheNextPickupFillsTheFreedPlaceAndShowsTheSameBoxAgain) {
    TestSupport::SoundRecorder recorder(*sound);
    const HandlePointer station = make("MeatStation");
    touching = {{*station->m_id, chefId()}};
    for (int press = 0; press < 5; ++press) frame(true);
    const Core::EntityId box = childrenWith<InventoryBox>().at(0);
    const Core::EntityId lowest = *inventory().icons[0]->m_id;

    // Both ways of losing the top item are run on the same full inventory. Delivery sets the drop
    // cooldown and a throw-away clears logged.
    for (const bool toTrash : {false, true}) {
        SCOPED_TRACE(toTrash ? "thrown away" : "delivered");
        recorder.clear();
        const std::size_t alive = aliveCount();
        handOverTopItem(toTrash);
        EXPECT_EQ(aliveCount(), alive - 1) << "the icon went with the item";
        frame();
        EXPECT_EQ(state().stress, 4);
        // The controller sets logged again, and it hides the box once the inventory drops below
        // five.
        EXPECT_TRUE(inventory().logged);
        EXPECT_FALSE(component<GL::GraphicsComponent>(box)->m_enabled);

        frame(true);
        EXPECT_EQ(inventory().inventory, std::vector<FoodType>(5, FoodType::Meat));
        ASSERT_EQ(inventory().icons.size(), 5u);
        // The refill adds only a new top icon at 2.0 and reuses the same box entity. The lower
        // icons are kept.
        EXPECT_EQ(*inventory().icons[0]->m_id, lowest);
        EXPECT_EQ(component<Transform>(*inventory().icons[4]->m_id)->m_pos.y, 2.0f);
        EXPECT_EQ(childrenWith<FoodFlagComponent>().size(), 5u);
        EXPECT_EQ(childrenWith<InventoryBox>(), std::vector<Core::EntityId>{box});
        EXPECT_TRUE(component<GL::GraphicsComponent>(box)->m_enabled);
        EXPECT_EQ(recorder.plays(), (std::vector<Play>{{"inventory_full", "PickupGroup"}}));
        frame();
        EXPECT_EQ(state().stress, 5);
    }
}

TEST_F(PlayerControl, AStationWithoutAKnownFoodHandsOutNothing) {
    // The station's food type is "Soup", which the controller does not hand out.
    addArchetypes(R"([{"Type": "Entity", "Name": "OddStation", "Data": {
        "FoodStationComponent": {"FoodType": "Soup"}, "Name": "OddStation"}}])");
    TestSupport::SoundRecorder recorder(*sound);
    const HandlePointer station = make("OddStation");
    touching = {{chefId(), *station->m_id}};
    frame(true);
    EXPECT_TRUE(inventory().inventory.empty());
    EXPECT_TRUE(recorder.plays().empty());
    // The contact still shows the prompt, even though the station gives nothing.
    EXPECT_TRUE(promptShown());
}

TEST_F(PlayerControl, ThePromptShowsWhileTouchingAStationATrashBinOrASeatedCustomer) {
    const HandlePointer station = make("FishStation");
    const HandlePointer trash = make("TrashBin");
    const HandlePointer seated = make("Diner");
    // Clearing walking makes this customer seated. The second Diner keeps its default state and
    // counts as walking.
    component<CustomerComponent>(*seated->m_id)->walking = false;
    const HandlePointer walking = make("Diner");
    const HandlePointer axe = make("ThrownAxe");
    const HandlePointer nobody = make("Chef");
    const std::pair<const HandlePointer*, bool> cases[] = {
        {&station, true}, {&trash, true}, {&seated, true}, {&walking, false}, {&axe, false}, {&nobody, false},
    };
    // Being invincible keeps the axe case from stunning the chef, so only the prompt is tested
    // there.
    player->invincible = true;
    for (const auto& [other, shown] : cases) {
        for (const bool playerFirst : {true, false}) {
            const Core::EntityId id = *(*other)->m_id;
            // Each case is posted both with the chef first and with the chef second.
            touching = {playerFirst ? std::make_pair(chefId(), id) : std::make_pair(id, chefId())};
            frame();
            EXPECT_EQ(promptShown(), shown) << component<NameComponent>(id)->name << (playerFirst ? " second" : " first");
            touching.clear();
            // A frame with nothing touching withdraws the contact and must hide the prompt again.
            frame();
            EXPECT_FALSE(promptShown());
        }
    }
}

// The physics withdraws a contact once its pair has parted, possibly in the very step that
// posted it. Such a contact is still acted on once; it only shows no prompt. A contact acted
// on before is not acted on again while it stays queued.
TEST_F(PlayerControl, AContactIsActedOnOnceEvenWhenItWasWithdrawnBeforeItWasRead) {
    const HandlePointer station = make("FishStation");
    postContact(chefId(), *station->m_id);
    // The contact is withdrawn right after it is posted, before any update has read it.
    for (Message* message : messages->getMessagesFor(chefId())) message->pendingA = message->pendingB = false;
    controls.m_actionStates[static_cast<std::size_t>(ControlAction::Ok)] = ActionState::PressedThisFrame;
    player->update();
    EXPECT_EQ(inventory().inventory, std::vector<FoodType>{FoodType::Fish});
    EXPECT_FALSE(promptShown());
    // The same message is still queued, because no FrameStart ran, and it must not give a second
    // fish.
    player->update();
    EXPECT_EQ(inventory().inventory.size(), 1u) << "the same contact gave twice";

    // While paused, a station contact handled before stays queued and gives nothing more.
    gameFrames(0.25, true);
    touching = {{chefId(), *station->m_id}};
    // The queue is emptied so that the paused frames start with only the reposted contact.
    messages->m_messages.clear();
    frame(true);
    frame(true);
    frame(true);
    // Two is the fish from above plus a single one from the three paused presses.
    EXPECT_EQ(inventory().inventory.size(), 2u);

    // A projectile's contact withdrawn before it was read still strikes, once.
    gameFrames(0.25);
    touching.clear();
    // Running again, one frame with nothing touching lets FrameStart drop the handled station
    // contact before the axe arrives.
    frame();
    score->streak = 20;
    const HandlePointer axe = make("ThrownAxe");
    postContact(*axe->m_id, chefId());
    for (Message* message : messages->getMessagesFor(chefId())) message->pendingA = message->pendingB = false;
    player->update();
    EXPECT_TRUE(state().stunned);
    // A strike takes 10 from the streak: 20 becomes 10.
    EXPECT_EQ(score->streak, 10);
    EXPECT_TRUE(component<DeleteObjectComponent>(*axe->m_id)->active);
    state().stunned = false;
    player->update();
    EXPECT_FALSE(state().stunned) << "the same contact struck twice";
    EXPECT_EQ(score->streak, 10);
}

TEST_F(PlayerControl, AProjectileStunsThePlayerForTwoSecondsOfGameTimeAndFadesOut) {
    TestSupport::SoundRecorder recorder(*sound);
    score->streak = 34;
    const HandlePointer axe = make("ThrownAxe");
    touching = {{*axe->m_id, chefId()}};
    frame();
    touching.clear();

    // The hit sound is played with no channel group.
    EXPECT_EQ(recorder.plays(), (std::vector<Play>{{"axe_hit", ""}}));
    ASSERT_EQ(shake->shakes.size(), 1u);
    EXPECT_NEAR(glm::length(shake->shakes[0].offset), 0.2f, 1e-6f);
    EXPECT_EQ(shake->shakes[0].duration, 0.1f);
    EXPECT_EQ(shake->shakes[0].elapsed, 0.0f);
    // 34 − 10 = 24. The multiplier read back for that streak is 1.6.
    EXPECT_EQ(score->streak, 24);
    EXPECT_EQ(score->multiplier, 1.6f);
    EXPECT_TRUE(state().stunned);
    // The stun halves the speed: 1.5 becomes 0.75.
    EXPECT_EQ(state().active_speed, 0.75f);
    const DeleteObjectComponent& fade = *component<DeleteObjectComponent>(*axe->m_id);
    EXPECT_TRUE(fade.active);
    EXPECT_TRUE(fade.fade);
    EXPECT_EQ(fade.timer, 0.75f);
    EXPECT_EQ(fade.remaining, 0.75f);

    // Half speed from the next step on.
    controls.m_move = {1.0f, 0.0f};
    frame();
    EXPECT_EQ(component<PhysicComponent>(chefId())->m_vel.x, 0.75f);

    // The pause stops the stun's clock.
    gameFrames(0.125, true);
    for (int i = 0; i < 40; ++i) frame();
    // The 0.25 is the single running frame after the strike. Forty paused frames add nothing to
    // it.
    EXPECT_EQ(state().stunTimer, 0.25f);

    gameFrames(0.125);
    for (int i = 0; i < 13; ++i) frame();
    // 0.25 + 13·0.125 = 1.875 s, still short of the two seconds, so the next frame ends the stun
    // and restores the base speed.
    EXPECT_TRUE(state().stunned) << "at 1.875 s";
    frame();
    EXPECT_FALSE(state().stunned) << "at 2 s";
    EXPECT_EQ(state().active_speed, 1.5f);
}

TEST_F(PlayerControl, AStunnedOrInvinciblePlayerIsNotHurtButTheProjectileStillFades) {
    TestSupport::SoundRecorder recorder(*sound);
    score->streak = 7;
    const HandlePointer first = make("ThrownAxe");
    touching = {{chefId(), *first->m_id}};
    frame();
    // The streak floors at zero instead of going to 7 − 10. With a streak of 0, the multiplier
    // reads 1.0.
    EXPECT_EQ(score->streak, 0);
    EXPECT_EQ(score->multiplier, 1.0f);

    // Every axe is kept: a later one must not take the id of one whose contact is still queued.
    std::vector<HandlePointer> thrown;
    const auto strikeWith = [&](bool invincible) {
        player->invincible = invincible;
        score->streak = 15;
        score->multiplier = 1.3f;
        recorder.clear();
        shake->shakes.clear();
        // Each axe's handle is kept for the whole test, so that no later entity reuses an id whose
        // contact is still queued.
        const HandlePointer axe = thrown.emplace_back(make("ThrownAxe"));
        touching = {{chefId(), *axe->m_id}};
        frame();
        EXPECT_TRUE(recorder.plays().empty());
        EXPECT_TRUE(shake->shakes.empty());
        EXPECT_EQ(score->streak, 15);
        EXPECT_TRUE(component<DeleteObjectComponent>(*axe->m_id)->active);
    };
    strikeWith(false);  // stunned already
    // The stun timer is still the one frame since the first strike, so the strike that lands while
    // the chef is stunned did not restart it.
    EXPECT_EQ(state().stunTimer, 0.25f) << "a second strike restarted the stun";

    state().stunned = false;
    // The speed is restored by hand, as the end of a stun would do, before the invincible case is
    // tried.
    state().active_speed = state().base_speed;
    strikeWith(true);
    EXPECT_FALSE(state().stunned);
    EXPECT_EQ(state().active_speed, 1.5f);
}

TEST_F(PlayerControl, OnlyAProjectileBodyWithDamageStrikesAPlayerBody) {
    const std::pair<const char*, const char*> notStrikes[] = {
        // No DamageComponent.
        {R"({"PhysicsComponent": {"EntityType": 2, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
             "Elasticity": 0, "Mass": 1}, "Name": "Rock"})", "a body without damage"},
        // Damage on an arena body.
        {R"({"PhysicsComponent": {"EntityType": 1, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
             "Elasticity": 0, "Mass": 1}, "DamageComponent": {"Damage": 1}, "Name": "Brawler"})", "an arena body"},
        // Damage without a body.
        {R"({"DamageComponent": {"Damage": 1}, "Name": "Spikes"})", "no body"},
    };
    // Kept alive, so that no case's entity takes the id of an earlier one.
    std::vector<HandlePointer> things;
    for (const auto& [data, what] : notStrikes) {
        // Each case defines "Thing" anew from its own data before an entity is made from it.
        archetypes->addArchetype(nlohmann::json::parse(data), "Thing", "Entity");
        things.push_back(make("Thing"));
        touching = {{chefId(), *things.back()->m_id}};
        frame();
        EXPECT_FALSE(state().stunned) << what;
    }
}

TEST_F(PlayerControl, EveryDropCooldownLastsAQuarterSecondOfGameTime) {
    gameFrames(0.125);
    for (int round = 0; round < 3; ++round) {
        // With frames of 0.125 s, one running frame leaves the cooldown on, a paused frame adds
        // nothing, and a second running frame reaches the quarter second and ends it.
        state().dropCooldown = true;
        frame();
        EXPECT_TRUE(state().dropCooldown) << "round " << round;
        gameFrames(0.125, true);
        frame();
        EXPECT_TRUE(state().dropCooldown) << "round " << round;
        gameFrames(0.125);
        frame();
        EXPECT_FALSE(state().dropCooldown) << "round " << round;
        // The timer returns to zero, so the next round again needs a full quarter second.
        EXPECT_EQ(state().dropCooldownTimer, 0.0f);
    }
}

TEST_F(PlayerControl, APlayerWithoutWhatTheRulesNeedIsADataErrorNamingIt) {
    addArchetypes(R"([
        {"Type": "Entity", "Name": "StiffChef", "Data": {
            "PlayerComponent": {"Health": 3, "Stress": 0, "BaseSpeed": 1, "ActiveSpeed": 1, "StunTimer": 0, "Stunned": false},
            "Transform": {"Position": [0, 0], "Scale": [1, 1], "Rotation": 0}}},
        {"Type": "Entity", "Name": "FloatingChef", "Data": {
            "PlayerComponent": {"Health": 3, "Stress": 0, "BaseSpeed": 1, "ActiveSpeed": 1, "StunTimer": 0, "Stunned": false},
            "PhysicsComponent": {"EntityType": 1, "Velocity": [0, 0], "Acceleration": [0, 0], "Position": [0, 0],
                                 "Elasticity": 0, "Mass": 1},
            "Animation": {"State": "Loop", "CurrentFrame": 0, "Speed": 1, "CurrentTime": 0}}}
    ])");
    // The fixture's chef is released, and each broken player's handle goes out of scope after its
    // round, so every update meets one broken player.
    chef.reset();
    for (const auto& [archetype, missing] : {std::make_pair("StiffChef", "has no Animation"),
                                             std::make_pair("FloatingChef", "has no Transform")}) {
        const HandlePointer broken = make(archetype);
        expectErrorNaming([&] { player->update(); },
                          {"The player (entity " + std::to_string(*broken->m_id) + ")", missing});
    }
}

TEST_F(PlayerControl, ABoxOrIconThatCannotBeShownIsADataErrorNamingIt) {
    addArchetypes(R"([
        {"Type": "Entity", "Name": "InventoryBoxEntity", "Data": {"InventoryBox": null}},
        {"Type": "Entity", "Name": "DrinkArchetype", "Data": {"FoodFlagComponent": null}},
        {"Type": "Entity", "Name": "DrinkStation", "Data": {"FoodStationComponent": {"FoodType": "Drink"}, "Name": "Bar"}}
    ])");
    const HandlePointer fish = make("FishStation");
    touching = {{chefId(), *fish->m_id}};
    for (int press = 0; press < 4; ++press) frame(true);
    const std::size_t alive = aliveCount();
    // The fifth press makes its icon first, and then fails when the box's archetype, now without
    // Graphics, is used.
    expectErrorNaming([&] { frame(true); }, {"\"InventoryBoxEntity\"", "has no Graphics"});
    EXPECT_EQ(aliveCount(), alive + 1) << "only the fifth icon was made";
    EXPECT_TRUE(childrenWith<InventoryBox>().empty());

    const HandlePointer bar = make("DrinkStation");
    // The fish and the queued messages are cleared so that the bar's contact is the one acted on
    // and a new icon is made.
    inventory().inventory.clear();
    inventory().icons.clear();
    messages->m_messages.clear();
    touching = {{chefId(), *bar->m_id}};
    // The drink's icon archetype now lacks a Transform, and the error names it.
    expectErrorNaming([&] { frame(true); }, {"\"DrinkArchetype\"", "has no Transform"});
}

TEST_F(PlayerControl, MissingAnimationsAreNamedWhenTheyAreResolved) {
    archetypes->unloadScene("Animations.json");
    // With the animation scene unloaded, resolving the walk animation fails and the error quotes
    // the full reference.
    expectErrorNaming([&] { player->run(Core::Phases::AfterFirstLoad); }, {"\"Animations.json=WalkAnimation\""});
}

// ---------------------------------------------------------------------------------------------
// The shipped level two: its orcs throw axes at the chef.

class OrcsOfLevelTwo : public GameTest::ShippedLevelFixture {
protected:
    OrcsOfLevelTwo() { loadLevel("levelTwo.json", "Level2BackgroundScene.json"); }

    std::vector<Core::EntityId> axes() {
        std::vector<Core::EntityId> found;
        // The scan collects every damage carrier named AxeBullet, so axes are found by name, not
        // by the orc that threw them.
        table<DamageComponent>().forEach([&](Core::EntityId id, DamageComponent&) {
            const NameComponent* name = component<NameComponent>(id);
            if (name != nullptr && name->name == "AxeBullet") found.push_back(id);
            return false;
        });
        return found;
    }
};

TEST_F(OrcsOfLevelTwo, AnAxeStrikesAChefStandingInItsLineStunsItCostsTheStreakAndFades) {
    // The first wave's second customer is an orc.
    ASSERT_EQ(waves->waves.at(0).customers.at(1).race, CustomerRace::ORC);
    std::optional<Core::EntityId> orc;
    ASSERT_TRUE(frameUntil([&] { return (orc = seatedCustomer(0, 1)).has_value(); }));

    // The chef waits a little way off the orc, toward the middle of the room, and stands still.
    const glm::vec2 orcAt = positionOf(*orc);
    // The chef is placed 0.8 from the orc, along the line from the orc toward the point (0, 0.2).
    positionOf(*chef) = orcAt + 0.8f * glm::normalize(glm::vec2(0.0f, 0.2f) - orcAt);
    scores->streak = 10;
    scores->multiplier = 1.3f;
    const float baseSpeed = component<PlayerComponent>(*chef)->base_speed;
    ASSERT_TRUE(frameUntil([&] { return component<AttackComponent>(*orc)->projectilesThrown > 0; }))
        << "the orc never threw";
    const std::vector<Core::EntityId> thrown = axes();
    ASSERT_EQ(thrown.size(), 1u);
    const Core::EntityId axe = thrown.front();
    sounds.clear();

    ASSERT_TRUE(frameUntil([&] { return component<PlayerComponent>(*chef)->stunned; }, 40))
        << "the axe passed through the chef";
    // The streak of 10 loses 10 and reaches zero, which brings the multiplier back to 1.0.
    EXPECT_EQ(scores->streak, 0);
    EXPECT_EQ(scores->multiplier, 1.0f);
    EXPECT_EQ(component<PlayerComponent>(*chef)->active_speed, 0.5f * baseSpeed);
    const std::vector<Play> played = sounds.plays();
    // Counting axe_hit, rather than comparing every sound, ignores the other sounds the level
    // plays in those frames.
    EXPECT_EQ(std::count(played.begin(), played.end(), Play{"axe_hit", ""}), 1);
    EXPECT_EQ(shake->shakes.size(), 1u);
    ASSERT_TRUE(entities->isAlive(axe));
    const DeleteObjectComponent& fade = *component<DeleteObjectComponent>(axe);
    EXPECT_TRUE(fade.active);
    EXPECT_TRUE(fade.fade);

    // Spent on the chef, it flies on fading and is gone within its 0.75 s. Watched through a
    // handle, which empties when the axe goes: its id may be given to a new entity at once.
    const std::shared_ptr<Core::EntityHandle> watched = entities->makeHandle(axe);
    // With m_owning cleared, the handle only watches the axe. Its m_id empties when the axe is
    // destroyed, which the check below relies on.
    watched->m_owning = false;
    for (int count = 0; count < 7; ++count) frame();
    EXPECT_FALSE(watched->m_id.has_value());
    const std::vector<Play> later = sounds.plays();
    // The count of one covers the frames the spent axe flew on, so its fading flight struck the
    // chef only once.
    EXPECT_EQ(std::count(later.begin(), later.end(), Play{"axe_hit", ""}), 1) << "struck more than once";
}

}  // namespace
