// Decoding the built backgrounds through the engine's picture codec, one benchmark a scene:
// what a scene change costs before the first frame that shows it.
#include "Engine/Graphics/PictureCodec.h"
#include "Systems/SceneCatalog.h"

#include <benchmark/benchmark.h>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using namespace Quietwick;

// The path is the built assets folder, the catalog's folder, the id and the catalog's extension. A
// file that cannot be opened gives an empty vector, not an error, so the decoder is left to judge
// it.
std::vector<std::byte> ReadScene(std::string_view id) {
    const std::string path = std::string(QUIETWICK_BUILT_ASSETS_DIR) + "/" +
                             std::string(Systems::SceneCatalog::Folder) + "/" + std::string(id) +
                             std::string(Systems::SceneCatalog::Extension);
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator keep this from being read as a function
    // declaration.
    const std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::byte> bytes(chars.size());
    for (std::size_t i = 0; i < chars.size(); ++i)
        bytes[i] = static_cast<std::byte>(chars[i]);
    return bytes;
}

// The file is read before the loop, so disk time stays out of the result.
void DecodeScene(benchmark::State& state, std::string_view id) {
    const std::vector<std::byte> bytes = ReadScene(id);
    Engine::ImageRgba8 image;
    std::string error;
    for (auto _ : state) {
        if (!Engine::PictureCodec::TryDecode(bytes, image, error)) {
            state.SkipWithError(error.c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        benchmark::DoNotOptimize(image.pixels.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    // Throughput counts the encoded file's bytes, not the decoded pixels.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

} // namespace

int main(int argc, char** argv) {
    // Registration must come before the run. Each benchmark keeps only a view of its id, so the
    // catalog's characters must outlive it.
    for (std::string_view id : Systems::SceneCatalog::Backgrounds)
        benchmark::RegisterBenchmark(("DecodeScene/" + std::string(id)).c_str(), DecodeScene, id)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
