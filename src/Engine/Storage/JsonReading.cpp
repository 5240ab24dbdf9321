#include "Engine/Storage/JsonReading.h"

#include <stdexcept>

namespace Quietwick::Engine {

namespace {

class TooDeep : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace

bool TryParseJson(std::string_view text, nlohmann::json& value, std::string& error, std::size_t maxDepth) {
    constexpr std::string_view Bom = "\xEF\xBB\xBF";
    if (text.substr(0, Bom.size()) == Bom)
        text.remove_prefix(Bom.size());
    // The callback sees the depth of every value as it opens; throwing stops the
    // parser before anything deeper is built.
    auto limit = [maxDepth](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            static_cast<std::size_t>(depth) >= maxDepth)
            throw TooDeep("JSON nesting deeper than " + std::to_string(maxDepth) + " levels");
        return true;
    };
    try {
        value = nlohmann::json::parse(text.begin(), text.end(), limit);
        return true;
    } catch (const std::exception& exception) {
        error = exception.what();
        return false;
    }
}

} // namespace Quietwick::Engine
