#pragma once

#include "Engine/Backends/Headless/HeadlessHost.h"
#include "Engine/Text/FontLibrary.h"
#include "Engine/Widgets/RectTransform.h"
#include "FixedGlyphs.h"

#include <gtest/gtest.h>

namespace Quietwick::Engine::Testing {

// A started headless engine whose labels use the fixed-metric stand-in face, with a helper
// that gives objects rectangles.
struct WidgetScene : testing::Test {
    FixedGlyphs glyphs; // outlives the host and its labels
    Headless::HeadlessHost host;

    WidgetScene() {
        host.Engine().Service<Engine::FontLibrary>().UseGlyphSource(glyphs);
        host.Engine().RegisterScene("Main", [](Scene&) {});
        EXPECT_TRUE(host.Start("Main"));
    }

    GameObject& Make(std::string name, GameObject* parent = nullptr) {
        return parent != nullptr ? parent->CreateChild(std::move(name))
                                 : host.Engine().CreateObject(std::move(name));
    }

    // Fixed rectangle: left, bottom, width, height inside the parent's lower-left corner.
    static RectTransform& Place(GameObject& object, float x, float y, float width, float height) {
        RectTransform* rect = object.GetComponent<RectTransform>();
        if (rect == nullptr)
            rect = &object.AddComponent<RectTransform>();
        rect->SetAnchorMin({0, 0});
        rect->SetAnchorMax({0, 0});
        rect->SetOffsetMin({x, y});
        rect->SetOffsetMax({x + width, y + height});
        return *rect;
    }
};

} // namespace Quietwick::Engine::Testing
