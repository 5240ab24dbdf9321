/*
 * Packs a game state and the player's stored settings into one JSON text, and brings such a text
 * back into the game. Reading only checks and collects: it yields a complete SaveTransferFile or
 * an error in the player's language, and touches neither disk nor settings. Import then applies
 * that file in a fixed order: set the current save aside, write the new one, store the settings.
 * Both directions go through the same table of known settings.
 */
#include "Systems/SaveTransfer.h"

#include "Systems/GameSettingsService.h"
#include "Systems/ReaderSettings.h"
#include "Systems/SaveFileFormat.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace Quietwick::Systems {

namespace {

enum class PreferenceType { Int, Float };

struct KnownPreference {
    const char* key;
    PreferenceType type;
};

// The settings a transfer carries, on export and import alike; a setting missing here is not
// exported and is skipped on import. The type picks the getter, the check and the setter, so
// turning a Float entry into Int would make files holding 0.8 for it fail as damaged.
constexpr KnownPreference KnownPreferences[] = {
    {GameSettingsService::MasterVolumeKey, PreferenceType::Float},
    {GameSettingsService::AmbienceVolumeKey, PreferenceType::Float},
    {GameSettingsService::EffectsVolumeKey, PreferenceType::Float},
    {GameSettingsService::MusicVolumeKey, PreferenceType::Float},
    {GameSettingsService::TextSpeedKey, PreferenceType::Int},
    {GameSettingsService::VibrationKey, PreferenceType::Int},
    {GameSettingsService::LargeTextKey, PreferenceType::Int},
    {ReaderSettingsService::ExtraLargeTextKey, PreferenceType::Int},
    {ReaderSettingsService::ReducedMotionKey, PreferenceType::Int},
    {ReaderSettingsService::AutoAdvanceKey, PreferenceType::Int},
    {ReaderSettingsService::SkipReadKey, PreferenceType::Int},
    {ReaderSettingsService::AutoWaitsForVoiceKey, PreferenceType::Int},
};

const KnownPreference* FindPreference(std::string_view key) {
    for (const auto& known : KnownPreferences)
        if (key == known.key)
            return &known;
    return nullptr;
}

// Read answers NotOurs until the format tag has matched; from then on the file counts as an
// export, and faults in its content give Damaged.
constexpr const char* NotOurs = "无法导入：这不是本游戏导出的存档文件。";
constexpr const char* Damaged = "无法导入：存档文件已损坏或不完整。";

} // namespace

std::string SaveTransfer::Write(const Core::GameState& save, const Engine::IPreferences& preferences) {
    nlohmann::ordered_json root;
    root["format"] = FormatTag;
    root["version"] = FormatVersion;
    // The save goes in as a string, not as nested JSON, so Read can hand the same text to
    // SaveService::ReadState and have it checked and migrated like a save on disk.
    root["save"] = SaveFileFormat::Write(save);
    auto stored = nlohmann::ordered_json::object();
    for (const auto& known : KnownPreferences) {
        // A setting never stored is left out, not written as 0, so importing the file leaves that
        // setting on the other device as it was.
        if (!preferences.HasKey(known.key))
            continue;
        if (known.type == PreferenceType::Float)
            stored[known.key] = preferences.GetFloat(known.key, 0.0f);
        else
            stored[known.key] = preferences.GetInt(known.key, 0);
    }
    root["preferences"] = std::move(stored);
    return root.dump(2) + "\n";
}

bool SaveTransfer::TryRead(std::string_view text, SaveTransferFile& file, std::string& error) {
    error.clear();
    return Base::TryUnpack(Read(text), file, error);
}

Base::Result<SaveTransferFile> SaveTransfer::Read(std::string_view text) {
    if (text.size() > MaxFileBytes)
        return Base::Error{"无法导入：文件太大，不是本游戏的存档。"};
    // No exceptions, and a depth cap as the save reader has: a hostile file must not recurse
    // the parser into the stack.
    int depth = 0;
    // Returning false from the callback only drops a value and lets the parse go on, so the flag
    // is needed to refuse the whole text. A genuine file stays far below the cap: the root opens
    // at level 0 and the keys inside "preferences" are at level 2.
    bool tooDeep = false;
    const auto limit = [&](int level, nlohmann::json::parse_event_t, nlohmann::json&) {
        depth = level;
        if (depth > 16)
            tooDeep = true;
        return !tooDeep;
    };
    const nlohmann::json root = nlohmann::json::parse(text.begin(), text.end(), limit, false);
    if (tooDeep || root.is_discarded() || !root.is_object())
        return Base::Error{NotOurs};
    const auto format = root.find("format");
    if (format == root.end() || !format->is_string() || format->get<std::string>() != FormatTag)
        return Base::Error{NotOurs};
    const auto version = root.find("version");
    if (version == root.end() || !version->is_number_integer())
        return Base::Error{Damaged};
    if (version->get<std::int64_t>() > FormatVersion)
        return Base::Error{"无法导入：这个文件来自更新版本的游戏，请先更新游戏。"};
    const auto save = root.find("save");
    const auto stored = root.find("preferences");
    if (save == root.end() || !save->is_string() || stored == root.end() || !stored->is_object())
        return Base::Error{Damaged};
    auto state = SaveService::ReadState(save->get_ref<const std::string&>());
    if (!state) {
        // ReadState gives one failure for every cause, so the text is parsed again without
        // migration just to see whether its schemaVersion is above the current one; that player is
        // told to update instead of hearing that the file is damaged.
        const auto raw = SaveFileFormat::Read(save->get_ref<const std::string&>());
        const bool newer = raw && *raw && (*raw)->schemaVersion > Core::GameState::CurrentSchemaVersion;
        return Base::Error{newer ? "无法导入：这个存档来自更新版本的游戏，请先更新游戏。" : Damaged};
    }
    std::vector<std::pair<std::string, double>> preferences;
    for (const auto& [key, value] : stored->items()) {
        const KnownPreference* known = FindPreference(key);
        if (known == nullptr)
            continue; // a later version's setting: not ours to write
        // An Int takes whole numbers from 0 to 2147483647, so 1.0 is refused; a Float also takes a
        // plain 1. One bad value in a known setting rejects the whole file, before anything has
        // been changed.
        const bool fits = known->type == PreferenceType::Int
                              ? value.is_number_integer() && value.get<std::int64_t>() >= 0 &&
                                    value.get<std::int64_t>() <= std::numeric_limits<int>::max()
                              : value.is_number() && std::isfinite(value.get<double>());
        if (!fits)
            return Base::Error{Damaged};
        // A double holds every accepted int exactly, so one list can serve both types until Import
        // casts back.
        preferences.emplace_back(key, value.get<double>());
    }
    SaveTransferFile file;
    file.save = std::move(state).Value();
    file.preferences = std::move(preferences);
    return file;
}

// Takes the file by value because Save normalises the state in place. When the copy of the current
// save fails, nothing has been replaced; when Save fails, the settings are untouched and kept
// still names the copy, or is empty if there was no save to copy.
SaveOperationResult SaveTransfer::Import(SaveTransferFile file, SaveService& service,
                                         Engine::IPreferences& preferences, std::string& kept) {
    kept.clear();
    auto keptAside = service.KeepBeforeImport();
    if (!keptAside)
        return SaveOperationResult::Fail("keep the current save before import: " + keptAside.Message());
    kept = std::move(keptAside).Value();
    SaveOperationResult saved = service.Save(&file.save);
    if (!saved.Success())
        return saved;
    for (const auto& [key, value] : file.preferences) {
        // Relies on each key being in KnownPreferences, which Read ensures by skipping the others;
        // FindPreference returns null for any other key.
        if (FindPreference(key)->type == PreferenceType::Float)
            preferences.SetFloat(key, static_cast<float>(value));
        else
            preferences.SetInt(key, static_cast<int>(value));
    }
    // The new save is already on disk here, so settings that fail to flush add a warning to a
    // success and do not turn it into a failure.
    if (!file.preferences.empty() && !preferences.Flush())
        return std::move(saved).WithWarning("the imported settings could not be stored");
    return saved;
}

} // namespace Quietwick::Systems
