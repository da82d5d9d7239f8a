// Turns the stand-in resources and fonts on for the lifetime of the object, so materials,
// drawables and texts can be made without a window or GL context and without font files:
//
//   TestSupport::ScopedStandInResources standIns;   // first, before any resource is made
//
// Resources made while it lives must be released before it goes (make it the first member
// of a fixture, so it goes last).
#pragma once

#include "engine/services/gl/StandInResources.h"
#include "engine/services/text/StandInFonts.h"

namespace TestSupport {

class ScopedStandInResources {
public:
    ScopedStandInResources() {
        GL::useStandInResources(true);
        useStandInFonts(true);
    }
    ~ScopedStandInResources() {
        useStandInFonts(false);
        GL::useStandInResources(false);
    }
    ScopedStandInResources(const ScopedStandInResources&) = delete;
    ScopedStandInResources& operator=(const ScopedStandInResources&) = delete;
};

}  // namespace TestSupport
