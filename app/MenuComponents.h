// The components of the menus that are plain data: markers that only say what an entity
// is (an option button's check graphic, a fade overlay, a review-board close button),
// the toggle button's two flags, and the start screen's falling title and sliding buttons.
// Each has its record type (the JSON value is ignored except "Time" of a sliding button)
// and its container; every write function writes nothing.
//
//   addMenuContainers(*entities);                  // before any system is built
//   registerMenuMarkerRecords(*archetypes);        // among the other record types
//   registerToggleButtonCheckComponent(*archetypes, *entities);  // ... one call each, in
//                                                  // the order the composition lists them
#pragma once

#include <nlohmann/json.hpp>

#include "engine/core/EntityManager.h"

class ArchetypeManager;

// Markers read by no system; kept so scene data may carry them.
struct CheckboxMarker {};
struct ToggleParentComponent {};
struct ToggleChildComponent {};
// A full-screen image that fades out after it is shown (the pause system fades it).
struct transitionOverlay {};
// The review board's close buttons, whose hover is switched as the board slides.
struct ReviewBoardCloseButton {};
// The option buttons and the parts of a toggle button: the mark child, and the check
// graphic beneath the mark that is shown while the toggle's value is true.
struct FullscreenBehavior {};
struct MuteBehavior {};
struct ToggleButtonMark {};
struct ToggleButtonCheck {};

struct ToggleButton {
    // The value to show.
    bool state = false;
    // The value last put on the check graphic.
    bool shown = false;
    // A value has been put on the check graphic at all: until then the graphic shows what
    // the scene data gave it, which need not be `shown`.
    bool applied = false;
};

// The start screen's title: it drops from above its place and bounces there.
struct TavoraLogo {
    float dropHeight = 2.0f;
    // Units per second squared.
    float gravity = 5.0f;
    // Share of the downward speed kept, upward, at a bounce.
    float bounce = 0.5f;
    // Resting height, taken from the scene position on the first frame.
    float restY = 0.0f;
    bool started = false;
};

// A start-screen button that slides in from the left and settles on its place.
struct MenuButtonBehavior {
    // The slide's length is the distance between this x and the button's place.
    float referenceX = 0.9f;
    // Share of that distance still left after one second.
    float decayBase = 0.01f;
    // Seconds since the slide started; a negative value delays the arrival.
    float time = 0.0f;
    // The button's place, taken from the scene position on the first frame.
    float targetX = 0.0f;
    bool started = false;
};

// Any JSON value gives the start values; an object's "Time" (a number) replaces `time`.
MenuButtonBehavior readMenuButtonBehavior(const nlohmann::json& data);

// The containers of the markers the composition makes itself: CheckboxMarker,
// transitionOverlay, ToggleParentComponent and ToggleChildComponent (sparse). The last two
// have containers so that scene data naming them can be built.
void addMenuContainers(Core::EntityManager& entities);

// "C: ToggleParent", "C: ToggleChild", "C: CheckboxMarker", "C: transitionOverlay".
void registerMenuMarkerRecords(ArchetypeManager& archetypes);

// Each registers its record type and creates its container unless one exists.
void registerToggleButtonCheckComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerToggleButtonMarkComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerToggleButtonComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerMuteBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerFullscreenBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerTavoraLogoComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerMenuButtonBehaviorComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
void registerReviewBoardCloseButtonComponent(ArchetypeManager& archetypes, Core::EntityManager& entities);
