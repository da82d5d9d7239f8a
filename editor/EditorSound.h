// The editor build's two sound set-up operations, which say on standard output what they
// did (the editor build is a console program): a group's volume, and looping for the
// channels playing in a group now. A name without a channel group does nothing.
#pragma once

#include <ostream>
#include <string>

class SoundSystem;

namespace Editor {

void setGroupVolume(SoundSystem& sound, const std::string& name, float volume, std::ostream& out);
// One line per channel made to loop.
void setGroupLooping(SoundSystem& sound, const std::string& name, std::ostream& out);

}  // namespace Editor
