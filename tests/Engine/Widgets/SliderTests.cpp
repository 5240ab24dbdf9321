/*
 * Checks a slider's value rules and its input paths. Each test makes one slider whose handler
 * appends to a shared list, so the list shows both which values were announced and how often.
 * Values are set directly, by object name through the host, or by pointer position along the
 * rectangle, and are clamped to the slider's range.
 */
#include "Engine/Widgets/Slider.h"
#include "WidgetScene.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace Quietwick::Engine;
using Quietwick::Engine::Testing::WidgetScene;

namespace {

struct SliderTest : WidgetScene {
    std::vector<float> heard;
    Slider& MakeSlider() {
        GameObject& object = Make("Volume");
        Place(object, 100, 100, 800, 60);
        Slider& slider = object.AddComponent<Slider>();
        slider.AddValueChangedHandler([this](float value) { heard.push_back(value); });
        return slider;
    }
};

} // namespace

TEST_F(SliderTest, SetValueNotifiesOnChangeOnlyAndClamps) {
    Slider& slider = MakeSlider();
    slider.SetValue(0.25f);
    slider.SetValue(0.25f); // no change
    slider.SetValue(7.0f);
    // NaN adds no entry to the list, while 7 was announced as the clamped 1.
    slider.SetValue(std::nanf(""));
    slider.SetValueWithoutNotify(0.5f);
    EXPECT_EQ(heard, (std::vector<float>{0.25f, 1.0f}));
    EXPECT_EQ(slider.Value(), 0.5f);
    slider.SetValueWithoutNotify(-2.0f);
    EXPECT_EQ(slider.Value(), 0.0f) << "clamped without notifying";
    EXPECT_EQ(heard.size(), 2u);
}

TEST_F(SliderTest, RangeIsOrderedAndClampsTheValue) {
    Slider& slider = MakeSlider();
    slider.SetValueWithoutNotify(1.0f);
    // The bounds arrive reversed and are swapped. The value 1 then lies above the new maximum, so
    // it is clamped to 0.5 and that change is announced.
    slider.SetRange(0.5f, 0.0f);
    EXPECT_EQ(slider.MinValue(), 0.0f);
    EXPECT_EQ(slider.MaxValue(), 0.5f);
    EXPECT_EQ(slider.Value(), 0.5f);
    EXPECT_EQ(heard, (std::vector<float>{0.5f}));
    EXPECT_FLOAT_EQ(slider.NormalizedValue(), 1.0f);
}

TEST_F(SliderTest, HandlersComeAndGoAndMaySelfRemove) {
    Slider& slider = MakeSlider();
    Slider::HandlerId self{};
    int once = 0;
    // The handler reads its own id when it runs, so the variable is declared first and captured by
    // reference. It is removed while the slider is still notifying.
    self = slider.AddValueChangedHandler([&](float) {
        ++once;
        slider.RemoveValueChangedHandler(self);
    });
    slider.AddValueChangedHandler([](float) { throw std::runtime_error("broken handler"); });
    slider.SetValue(0.1f);
    slider.SetValue(0.2f);
    EXPECT_EQ(once, 1);
    EXPECT_EQ(heard, (std::vector<float>{0.1f, 0.2f})) << "a throwing handler does not stop the others";
    EXPECT_TRUE(host.Logged(LogLevel::Error, "broken handler"));
    EXPECT_FALSE(slider.RemoveValueChangedHandler(self));
}

TEST_F(SliderTest, HeadlessSetAndPointerFollowTheRectangleUnlessNotInteractable) {
    Slider& slider = MakeSlider();
    EXPECT_TRUE(host.SetSlider("Volume", 0.75f));
    EXPECT_EQ(host.SliderValue("Volume"), 0.75f);
    // The slider spans x 100..900, so x 300 gives (300 - 100) / 800 = 0.25.
    EXPECT_TRUE(host.TapAt({300, 130})); // a quarter along
    EXPECT_FLOAT_EQ(slider.Value(), 0.25f);
    host.Pointer().Down(host.Engine(), {500, 130});
    host.Pointer().Move(host.Engine(), {2000, 20}); // dragged past the end and off the slider
    host.Pointer().Up(host.Engine(), {2000, 20});
    EXPECT_FLOAT_EQ(slider.Value(), 1.0f);
    slider.SetInteractable(false);
    EXPECT_FALSE(host.SetSlider("Volume", 0.0f));
    EXPECT_FALSE(host.TapAt({300, 130}));
    EXPECT_FALSE(host.IsClickable("Volume"));
    EXPECT_EQ(slider.Value(), 1.0f);
    EXPECT_FALSE(host.SliderValue("Nowhere"));
}
