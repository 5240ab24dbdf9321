// libFuzzer target for the staging map reader (narrative/scenes.json): any bytes read or fail
// without crashing, a failure says where, and what is read stages every node on a scene the
// catalogue knows.
#include "Systems/SceneCatalog.h"
#include "Systems/StagingMap.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Quietwick::Systems;
    StagingMap map;
    std::string error;
    if (!StagingMap::TryParse(std::string_view(reinterpret_cast<const char*>(data), size), map, error)) {
        if (!error.starts_with("scenes.json") || !map.Nights().empty() || !map.Endings().empty())
            std::abort();
        return 0;
    }
    for (const NightStaging& night : map.Nights()) {
        if (night.night < 1 || night.title.empty() || !SceneCatalog::IsScene(night.defaultScene))
            std::abort();
        for (const auto& [id, node] : night.nodes) {
            if (!SceneCatalog::IsScene(map.Resolve(night.night, id).scene))
                std::abort();
        }
    }
    for (const auto& [id, ending] : map.Endings()) {
        if (ending.picture.empty() || ending.closing.empty())
            std::abort();
    }
    return 0;
}
