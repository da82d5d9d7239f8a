/*
 * Both operations act only when findChannelGroup knows the name, and report each change on the
 * given stream.
 */
#include "editor/EditorSound.h"

#include "engine/services/sound/SoundSystem.h"

namespace Editor {

void setGroupVolume(SoundSystem& sound, const std::string& name, float volume, std::ostream& out) {
    if (!sound.findChannelGroup(name)) return;
    sound.setGroupVolume(name, volume);
    out << "Set volume of channel group: " << name << " to " << volume << '\n';
}

void setGroupLooping(SoundSystem& sound, const std::string& name, std::ostream& out) {
    const auto group = sound.findChannelGroup(name);
    if (!group) return;
    // The channel count comes from the audio device before looping is set, and one line is written
    // per counted channel.
    const int channels = sound.audioDevice().channelCount(*group);
    sound.setGroupLooping(name, true);
    for (int index = 0; index < channels; ++index) {
        out << "Set loop mode of channel in group: " << name << " to ON\n";
    }
}

}  // namespace Editor
