#include "Engine/Audio/AudioMixer.h"
#include "Engine/Backends/Sdl/AudioDeviceOutput.h"

#include <SDL.h>
#include <gtest/gtest.h>

using namespace Quietwick::Engine;

// Under SDL's dummy driver the device opens without any sound hardware.
TEST(AudioDeviceOutput, OpensAndClosesOnTheDummyDriver) {
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    AudioMixer mixer(22050);
    AudioSource source(mixer);
    source.SetClip(AudioClip::Create("hum", std::vector<float>(22050, 0.1f), 22050));
    source.SetLoop(true);

    AudioDeviceOutput output;
    std::string error;
    ASSERT_TRUE(output.TryOpen(mixer, error)) << error;
    EXPECT_TRUE(output.IsOpen());
    EXPECT_GT(output.BufferFrames(), 0);
    source.Play(); // the game side keeps working while the device thread pulls
    EXPECT_TRUE(source.IsPlaying());
    EXPECT_FALSE(output.TryOpen(mixer, error));
    EXPECT_FALSE(error.empty());

    output.Close();
    EXPECT_FALSE(output.IsOpen());
    output.Close();
    ASSERT_TRUE(output.TryOpen(mixer, error)) << error;
    EXPECT_TRUE(output.IsOpen());
}
