/*
 * Builds the demo screen as a tree of objects under one canvas, from a scene builder that callers
 * register with the engine. Place gives an object its rectangle and Text adds a configured label,
 * and both return the new component for further changes. The arguments of BuildDemo decide whether
 * the dialogue reveals itself, whether a page of text is added and when the run ends. After
 * building, Reveal and Timer do their work from Update, while the rest of the tree is left as
 * built.
 */
#pragma once

// The widget demo screen: every widget, Chinese text, the night palette. Shared by the demo
// program and the widget benchmarks.
#include "Engine/Scene/Runtime.h"
#include "Engine/Widgets/Button.h"
#include "Engine/Widgets/Image.h"
#include "Engine/Widgets/Label.h"
#include "Engine/Widgets/RectTransform.h"
#include "Engine/Widgets/Slider.h"
#include "Engine/Widgets/VerticalLayout.h"

#include <string>
#include <string_view>

namespace Quietwick::Engine::Demo {

// Anchors are fractions of the parent and offsets are distances from them, with y growing upwards.
// The title's anchors (0, 1) and (1, 1) with offsets (60, -260) and (-60, -80) give a strip 180
// high, 80 below the top edge and 60 in from each side.
inline RectTransform& Place(GameObject& object, Vector2 anchorMin, Vector2 anchorMax, Vector2 offsetMin,
                            Vector2 offsetMax) {
    auto& rect = object.AddComponent<RectTransform>();
    rect.SetAnchorMin(anchorMin);
    rect.SetAnchorMax(anchorMax);
    rect.SetOffsetMin(offsetMin);
    rect.SetOffsetMax(offsetMax);
    return rect;
}

inline Label& Text(GameObject& object, std::string_view text, float size, Color color,
                   TextAlignment alignment) {
    auto& label = object.AddComponent<Label>();
    label.SetText(text);
    label.SetFontSize(size);
    label.SetColor(color);
    label.SetAlignment(alignment);
    return label;
}

inline constexpr const char* Dialogue =
    "「欢迎光临。」凌晨两点，自动门打开又合上，风铃响了两下——外面的雨还没有停……"
    "穿灰色雨衣的客人站在门口，一言不发。他要的东西，货架上好像从来没有过。你要"
    "先招呼他，还是继续整理收银台？";

// Ticks a typewriter over the dialogue label, again and again.
class Reveal : public ComponentOf<Reveal> {
public:
    Ref<Label> label;

protected:
    void Update() override {
        // Without a label the component does nothing.
        if (!label)
            return;
        // Read on every update, so the reveal follows a text that changes. A count of 3 shows 1,
        // 2, 3, 0 and then 1 again; the >= also restarts it when the text has become shorter than
        // what is shown.
        const int count = label->CharacterCount();
        _shown = _shown >= count ? 0 : _shown + 1;
        label->SetMaxVisibleCharacters(_shown);
    }

private:
    int _shown{0};
};

// Ends the run after a number of seconds.
class Timer : public ComponentOf<Timer> {
public:
    // Zero or less means no time limit.
    double seconds{0};

protected:
    void Update() override {
        // Compares with the time since the engine's start, not since this scene was built.
        if (seconds > 0 && Engine().RealtimeSinceStartup() >= seconds)
            Engine().Device().Quit();
    }
};

inline void BuildDemo(Scene& scene, bool reveal, bool fullText, double seconds) {
    const Color ink{236, 230, 214, 255};
    GameObject& root = scene.CreateObject("Canvas");
    root.AddComponent<RectTransform>();
    root.AddComponent<Image>().SetColor({18, 22, 33, 255});
    root.AddComponent<Timer>().seconds = seconds;

    GameObject& title = root.CreateChild("Title");
    Place(title, {0, 1}, {1, 1}, {60, -260}, {-60, -80});
    Text(title, "第一夜 · 雨", 84, ink, TextAlignment::Center);

    GameObject& meters = root.CreateChild("Meters");
    Place(meters, {0, 1}, {1, 1}, {60, -340}, {-60, -270});
    Text(meters, "营业额 120　精神 86　异常 12", 40, {153, 164, 174, 255}, TextAlignment::Center);

    GameObject& box = root.CreateChild("DialogueBox");
    Place(box, {0, 0}, {1, 0}, {40, 700}, {-40, 1240});
    box.AddComponent<Image>().SetColor({34, 40, 58, 235});
    GameObject& speaker = box.CreateChild("Speaker");
    Place(speaker, {0, 1}, {0, 1}, {30, -20}, {330, 70});
    speaker.AddComponent<Image>().SetColor({214, 168, 92, 255});
    GameObject& speakerText = speaker.CreateChild("Name");
    Place(speakerText, {0, 0}, {1, 1}, {0, 0}, {0, 0});
    Text(speakerText, "雨衣客人", 44, {24, 24, 32, 255}, TextAlignment::Center);
    GameObject& body = box.CreateChild("Text");
    Place(body, {0, 0}, {1, 1}, {50, 40}, {-50, -100});
    Label& dialogue = Text(body, Dialogue, 46, ink, TextAlignment::TopLeft);
    dialogue.SetLineSpacing(1.25f);
    if (reveal)
        body.AddComponent<Reveal>().label = &dialogue;

    GameObject& choices = root.CreateChild("Choices");
    Place(choices, {0, 0}, {1, 0}, {80, 200}, {-80, 680});
    // Three rows of 130 with two gaps of 24 need 438, which fits the 480 between the offsets 200
    // and 680.
    auto& layout = choices.AddComponent<VerticalLayout>();
    layout.SetSpacing(24);
    layout.SetChildHeight(130);
    layout.SetChildAlignment(TextAlignment::Bottom);
    // The template hangs under the root, not under the choices, so the layout holds only the
    // copies and their indices start at 0.
    GameObject& choice = root.CreateChild("ChoiceTemplate");
    Place(choice, {0, 0}, {1, 0}, {0, 0}, {0, 130});
    choice.AddComponent<Image>().SetColor({58, 66, 88, 255});
    choice.AddComponent<Button>();
    GameObject& caption = choice.CreateChild("Label");
    Place(caption, {0, 0}, {1, 1}, {30, 0}, {-30, 0});
    Text(caption, "", 42, ink, TextAlignment::Center);
    const char* options[] = {
        "「欢迎光临，需要帮忙吗？」",
        "<size=42>加固门锁</size>\n<size=30><color=#99A4AE>夜里的门更难被推开。</color></size>",
        "假装没看见，继续整理收银台"};
    for (const char* text : options) {
        GameObject& copy = scene.Engine().Instantiate(choice, &choices);
        copy.FindChild("Label")->GetComponent<Label>()->SetText(text);
    }
    // Switched off only after copying, so the copies are taken from an active object.
    choice.SetActive(false);
    // The third choice shows the disabled look. The index relies on the three options above.
    choices.Child(2).GetComponent<Button>()->SetInteractable(false);

    GameObject& volume = root.CreateChild("Volume");
    Place(volume, {0, 0}, {1, 0}, {140, 90}, {-140, 150});
    volume.AddComponent<Slider>().SetValueWithoutNotify(0.7f);

    if (fullText) {
        // Created last, stretched over the whole canvas and filled with an opaque colour.
        GameObject& page = root.CreateChild("Page");
        Place(page, {0, 0}, {1, 1}, {0, 0}, {0, 0});
        page.AddComponent<Image>().SetColor({18, 22, 33, 255});
        GameObject& all = page.CreateChild("Text");
        Place(all, {0, 0}, {1, 1}, {40, 40}, {-40, -40});
        std::string text;
        // Counts bytes: at three per character, 6000 bytes are 2000 characters, and the last whole
        // copy of the dialogue may go beyond that.
        while (text.size() < 6000)
            text += Dialogue;
        Text(all, text, 36, ink, TextAlignment::TopLeft);
    }
}

} // namespace Quietwick::Engine::Demo
