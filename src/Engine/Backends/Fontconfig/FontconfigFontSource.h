#pragma once

#include "Engine/Platform/FileSystem.h"
#include "Engine/Platform/FontSource.h"

#include <filesystem>
#include <memory>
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
    // The memory and the glyphs are read and written through fileSystem (the data
    // directory's), by the one durable writer: nothing planted at their names is followed.
    void RememberFaceIn(std::filesystem::path memoryFile, std::shared_ptr<IFileSystem> fileSystem) {
        _memoryFile = std::move(memoryFile);
        _fileSystem = std::move(fileSystem);
    }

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
    void WriteAside(const std::filesystem::path& file, std::string_view bytes) const;
    std::string ReadCache(const std::filesystem::path& file, std::size_t maxBytes) const;

    std::optional<std::filesystem::path> _memoryFile;
    std::shared_ptr<IFileSystem> _fileSystem; // set with _memoryFile
};

} // namespace Quietwick::Engine
