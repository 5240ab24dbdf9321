#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Quietwick::Engine {

// One face of an installed font file as the system's font configuration lists it.
struct FontFaceInfo {
    std::string path;
    int index{0};                      // face index inside a collection (.ttc)
    std::vector<std::string> families; // every family name the face declares
    std::string style;
};

// Finds the installed face that draws Simplified Chinese. Collections such as Noto Sans CJK
// put the Japanese face first, which draws Japanese forms of many Han characters, so the
// face is picked by its family name, never by position.
class FontLocator {
public:
    // The packages that provide a face TryFindChineseFont accepts, in order of preference.
    static constexpr const char* Packages = "fonts-noto-cjk (or fonts-wqy-microhei, fonts-wqy-zenhei)";

    // Asks fontconfig for every face covering Simplified Chinese and chooses among them.
    static bool TryFindChineseFont(FontFaceInfo& face, std::string& error);

    // The preferred face among candidates: a Simplified Chinese family from the list below,
    // the regular style first. None when no candidate qualifies.
    static std::optional<FontFaceInfo> ChooseSimplifiedChinese(const std::vector<FontFaceInfo>& candidates);
};

} // namespace Quietwick::Engine
