#pragma once

#include <string_view>
#include <vector>

// The ids the archive names, as the story tools check and report them.
namespace Quietwick::Tools::ArchiveIds {

// In the archive's order.
std::vector<std::string_view> Clues();
std::vector<std::string_view> Endings();
// The guests whose relations the archive shows.
std::vector<std::string_view> CoreGuests();

bool IsClue(std::string_view id);
bool IsEnding(std::string_view id);
bool IsCoreGuest(std::string_view id);

} // namespace Quietwick::Tools::ArchiveIds
