#pragma once

#include <span>
#include <string_view>

// Ids that other screens read from the state, so that story files can be checked
// against them.
namespace Quietwick::Tools::ArchiveIds {

// FIXME: take the clue and ending tables from the archive screen's code once the UI
// library has it; until then they are kept here, once, for lint and explore.
std::span<const std::string_view> Clues();
std::span<const std::string_view> Endings();
// The guests whose relations the archive shows.
std::span<const std::string_view> CoreGuests();

bool IsClue(std::string_view id);
bool IsEnding(std::string_view id);
bool IsCoreGuest(std::string_view id);

} // namespace Quietwick::Tools::ArchiveIds
