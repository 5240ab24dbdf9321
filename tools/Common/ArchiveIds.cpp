/*
 * Turns the archive catalogue's tables into id lists and membership tests. Two templates do the
 * work and ask of a table only that its entries have an id; each public function just picks the
 * table.
 */
#include "Common/ArchiveIds.h"

#include "Systems/ArchiveCatalog.h"

#include <algorithm>

namespace Quietwick::Tools::ArchiveIds {

namespace Catalog = Systems::ArchiveCatalog;

namespace {

template <typename Entries>
std::vector<std::string_view> Ids(const Entries& entries) {
    // The views point at the entries' own text rather than copies of it, so they hold only as long
    // as that text does.
    std::vector<std::string_view> ids;
    for (const auto& entry : entries)
        ids.push_back(entry.id);
    return ids;
}

template <typename Entries>
bool Names(const Entries& entries, std::string_view id) {
    // Compares whole ids exactly, one entry after another; an empty table gives false.
    return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.id == id; });
}

} // namespace

std::vector<std::string_view> Clues() {
    return Ids(Catalog::Clues);
}
std::vector<std::string_view> Endings() {
    return Ids(Catalog::Endings);
}
std::vector<std::string_view> CoreGuests() {
    return Ids(Catalog::Guests);
}

bool IsClue(std::string_view id) {
    return Names(Catalog::Clues, id);
}
bool IsEnding(std::string_view id) {
    return Names(Catalog::Endings, id);
}
bool IsCoreGuest(std::string_view id) {
    return Names(Catalog::Guests, id);
}

} // namespace Quietwick::Tools::ArchiveIds
