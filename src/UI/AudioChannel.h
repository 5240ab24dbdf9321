#pragma once

#include "Engine/Audio/AudioMixer.h"
#include "Engine/Scene/GameObject.h"

#include <memory>
#include <optional>

namespace Quietwick::UI {

// An object's audio source on the engine's mixer. It is a live channel, not a template
// value, so copies of its object leave it out.
class AudioChannel : public Engine::Component {
public:
    explicit AudioChannel(Engine::AudioMixer& mixer, Engine::AudioBus bus = Engine::AudioBus::Effects)
        : _source(std::in_place, mixer, bus) {}

    Engine::AudioSource& Source() { return *_source; }
    const Engine::AudioSource& Source() const { return *_source; }

protected:
    std::unique_ptr<Engine::Component> Clone() const override { return nullptr; }

private:
    std::optional<Engine::AudioSource> _source;
};

} // namespace Quietwick::UI
