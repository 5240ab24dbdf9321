/*
 * Lists the installed faces that cover Simplified Chinese through fontconfig, copies each into a
 * plain record, and picks one by family and then style. The choice is a separate step that works
 * on those records alone, so it needs no fontconfig state. Failure to load the configuration, to
 * allocate, or to find a suitable face each sets its own error text and leaves the caller's face
 * untouched.
 */
#include "Engine/Backends/Fontconfig/FontLocator.h"

#include <algorithm>
#include <array>
#include <fontconfig/fontconfig.h>
#include <memory>
#include <string_view>

namespace Quietwick::Engine {

namespace {

// Simplified Chinese sans-serif families, best first.
constexpr std::array<std::string_view, 5> PreferredFamilies = {
    "Noto Sans CJK SC", "Noto Sans SC", "Source Han Sans SC", "WenQuanYi Micro Hei", "WenQuanYi Zen Hei",
};

// Lower is better. This only separates faces of equally preferred families; a style not named
// here, including an empty one, ranks last but is still accepted.
int StyleRank(const std::string& style) {
    if (style == "Regular" || style == "Book" || style == "Normal")
        return 0;
    if (style == "Medium")
        return 1;
    return 2;
}

// One deleter serves the four fontconfig handle types, the overload being chosen by pointer type,
// so every early return frees what was created.
struct FcDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
    void operator()(FcObjectSet* s) const { FcObjectSetDestroy(s); }
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
    void operator()(FcConfig* c) const { FcConfigDestroy(c); }
};

} // namespace

std::optional<FontFaceInfo>
FontLocator::ChooseSimplifiedChinese(const std::vector<FontFaceInfo>& candidates) {
    const FontFaceInfo* best = nullptr;
    std::pair<std::size_t, int> bestRank{PreferredFamilies.size(), 0};
    for (const FontFaceInfo& face : candidates) {
        // A face may declare several family names, and any one of them can qualify it.
        for (const std::string& family : face.families) {
            auto found = std::find(PreferredFamilies.begin(), PreferredFamilies.end(), family);
            if (found == PreferredFamilies.end())
                continue;
            const std::pair<std::size_t, int> rank{
                static_cast<std::size_t>(found - PreferredFamilies.begin()), StyleRank(face.style)};
            // Pairs compare family first, then style: Noto Sans CJK SC in Bold ranks (0, 2) and
            // beats Noto Sans SC in Regular at (1, 0). The strict comparison keeps the earlier
            // candidate on a tie.
            if (!best || rank < bestRank) {
                best = &face;
                bestRank = rank;
            }
        }
    }
    if (!best)
        return std::nullopt;
    return *best;
}

bool FontLocator::TryFindChineseFont(FontFaceInfo& face, std::string& error) {
    // A configuration of our own rather than the process-wide default, so nothing global
    // stays behind.
    std::unique_ptr<FcConfig, FcDeleter> config(FcInitLoadConfigAndFonts());
    if (!config) {
        error = "Cannot read the fontconfig configuration; install " + std::string(Packages);
        return false;
    }
    std::unique_ptr<FcPattern, FcDeleter> pattern(FcPatternCreate());
    std::unique_ptr<FcObjectSet, FcDeleter> objects(
        FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, nullptr));
    std::unique_ptr<FcLangSet, decltype(&FcLangSetDestroy)> langs(FcLangSetCreate(), &FcLangSetDestroy);
    if (!pattern || !objects || !langs) {
        error = "Out of memory while listing fonts";
        return false;
    }
    FcLangSetAdd(langs.get(), reinterpret_cast<const FcChar8*>("zh-cn"));
    // The pattern stores its own copy of the language set, so langs still has to be freed here.
    FcPatternAddLangSet(pattern.get(), FC_LANG, langs.get());
    std::unique_ptr<FcFontSet, FcDeleter> set(FcFontList(config.get(), pattern.get(), objects.get()));

    std::vector<FontFaceInfo> candidates;
    // A null set simply yields no candidates and ends in the error for a missing font.
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
            continue;
        FontFaceInfo info;
        // The strings fontconfig returns belong to the font set, so they are copied before it is
        // destroyed on return.
        info.path = reinterpret_cast<const char*>(file);
        int index = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch)
            info.index = index;
        FcChar8* value = nullptr;
        // Names are numbered from 0, and the first lookup that fails ends the list.
        for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch; ++k)
            info.families.emplace_back(reinterpret_cast<const char*>(value));
        if (FcPatternGetString(font, FC_STYLE, 0, &value) == FcResultMatch)
            info.style = reinterpret_cast<const char*>(value);
        candidates.push_back(std::move(info));
    }

    auto chosen = ChooseSimplifiedChinese(candidates);
    if (!chosen) {
        error =
            "No Simplified Chinese font is installed; install the Debian package " + std::string(Packages);
        return false;
    }
    face = std::move(*chosen);
    return true;
}

} // namespace Quietwick::Engine
