#pragma once

#include "Engine/Platform/FontSource.h"

#include <filesystem>
#include <optional>
#include <vector>

namespace Quietwick::Engine {

// The installed Simplified Chinese face, found through fontconfig (FontLocator).
class FontconfigFontSource final : public IFontSource {
public:
    static constexpr const char* MemoryFileName = "font-face.txt";   // in the data directory
    static constexpr const char* GlyphsFileName = "font-glyphs.bin"; // beside it

    // Keeps the face found in memoryFile, so that a later start opens it at once instead of
    // loading fontconfig's whole configuration, which costs more than drawing the first
    // frame. The memory is trusted only while the font file and fontconfig's caches (which
    // change whenever fonts are installed or removed) are as they were when it was written.
    void RememberFaceIn(std::filesystem::path memoryFile) { _memoryFile = std::move(memoryFile); }

    bool TryFindChineseFace(FontFace& face, std::string& error) override;
    // Kept beside the remembered face, when there is one.
    std::vector<std::byte> LoadGlyphs() override;
    void StoreGlyphs(const std::vector<std::byte>& bytes) override;

    // What the memory is checked against: the font file's size and time, and the times of
    // the system's and the user's fontconfig cache folders.
    static std::string Stamp(const std::string& fontPath);

private:
    bool TryRecall(FontFace& face) const;
    void Remember(const FontFace& face) const;
    std::filesystem::path GlyphsFile() const;

    std::optional<std::filesystem::path> _memoryFile;
};

} // namespace Quietwick::Engine
