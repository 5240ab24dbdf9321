// Story files come from outside the program: reading, validating and playing any
// byte string must neither crash nor hang.
#include "Base/ArgumentError.h"
#include "Narrative/NarrativeConfigService.h"
#include "Narrative/NarrativeSession.h"

#include <cstddef>
#include <cstdint>

using namespace Quietwick;

// Play goes on whenever a database came back, whatever TryParse returned, so the session
// constructor also meets stories it may refuse. It refuses by throwing ArgumentError, which ends
// the input quietly; an exception of another type escapes and counts as a crash.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<Narrative::NarrativeDatabase> database;
    std::optional<Narrative::NarrativeValidationResult> validation;
    std::string error;
    Narrative::NarrativeConfigService::TryParse(text, database, validation, error);
    if (!database)
        return 0;
    Core::GameState state;
    try {
        Narrative::NarrativeSession session(&*database, &state);
        // The cap ends stories that loop.
        for (int step = 0; step < 64; ++step) {
            auto choices = session.GetAvailableChoices();
            // The step number varies the pick: step 5 with three choices takes index 2.
            bool moved = choices.empty() ? session.TryAdvance(error)
                                         : session.TrySelectChoice(choices[step % choices.size()]->id, error);
            if (!moved)
                break;
        }
    } catch (const Base::ArgumentError&) {
    }
    return 0;
}
