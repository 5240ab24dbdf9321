/*
 * Each step is written once as a Result, and the Try forms pass that Result through one helper
 * that splits it into an optional and a message. Start builds the session on pointers to the
 * caller's database and state, so both must outlive it. Resume may call Start twice, and
 * StartNight looks up the night before starting it.
 */
#include "Systems/NightStartService.h"

#include "Base/ArgumentError.h"
#include "Systems/NightStartTexts.h"

namespace Quietwick::Systems {

using Narrative::NarrativeSession;

namespace {

// The optional-and-text shape of the Try forms.
template <typename T>
std::optional<T> Unpacked(Base::Result<T>&& result, std::string& error) {
    // Cleared first, so a success leaves no message from an earlier call.
    error.clear();
    if (!result) {
        error = std::move(result).Error().message;
        return std::nullopt;
    }
    return std::move(result).Value();
}

} // namespace

Base::Result<std::size_t> NightStartService::FindNight(const Core::GameState& state, std::size_t nightCount) {
    // Night 0 would pass the upper test and its position would wrap round to the largest size_t,
    // so the lower bound is needed too. With three nights, 1 to 3 give positions 0 to 2, and 4 is
    // refused.
    if (state.currentNight < 1 || static_cast<std::size_t>(state.currentNight) > nightCount)
        return Base::Error{NightStartTexts::NightOutOfRange(state.currentNight)};
    return static_cast<std::size_t>(state.currentNight) - 1;
}

Base::Result<NarrativeSession> NightStartService::Start(const Narrative::NarrativeDatabase& database,
                                                        Core::GameState& state) {
    // The session refuses a night it cannot enter with the argument error it is built to raise.
    try {
        // Only ArgumentError becomes a Result; other exceptions go on to the caller.
        return NarrativeSession(&database, &state);
    } catch (const Base::ArgumentError& failure) {
        // The text alone: the argument's name is for programmers, not for a player.
        return Base::Error{NightStartTexts::SessionStartFailure + failure.Text()};
    }
}

Base::Result<NarrativeSession> NightStartService::Resume(const Narrative::NarrativeDatabase& database,
                                                         Core::GameState& state, std::string& missingNodeId) {
    missingNodeId.clear();
    auto session = Start(database, state);
    // With no saved node to drop, a second try would start from the same place, so the first
    // failure stands.
    if (session || state.currentNodeId.empty())
        return session;
    const std::string saved = state.currentNodeId;
    const std::string why = session.Message();
    state.currentNodeId.clear();
    auto fresh = Start(database, state);
    if (!fresh) {
        // The caller gets the second failure here; the first reason is dropped and missingNodeId
        // stays empty.
        state.currentNodeId = saved;
        return fresh;
    }
    // Set only after the fresh start worked, so a filled missingNodeId means the saved node was
    // given up.
    missingNodeId = saved + " (" + why + ")";
    return fresh;
}

Base::Result<NarrativeSession>
NightStartService::StartNight(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                              Core::GameState& state) {
    QW_TRY_ASSIGN(const std::size_t night, FindNight(state, nights.size()));
    // The entry for the state's night must not be null; the others are not touched.
    return Start(*nights[night], state);
}

std::optional<std::size_t> NightStartService::TryFindNight(const Core::GameState& state,
                                                           std::size_t nightCount, std::string& error) {
    return Unpacked(FindNight(state, nightCount), error);
}

std::optional<NarrativeSession> NightStartService::TryStart(const Narrative::NarrativeDatabase& database,
                                                            Core::GameState& state, std::string& error) {
    return Unpacked(Start(database, state), error);
}

std::optional<NarrativeSession> NightStartService::TryResume(const Narrative::NarrativeDatabase& database,
                                                             Core::GameState& state,
                                                             std::string& missingNodeId, std::string& error) {
    // The two strings must be different objects, since error is cleared after Resume has filled
    // missingNodeId.
    return Unpacked(Resume(database, state, missingNodeId), error);
}

std::optional<NarrativeSession>
NightStartService::TryStartNight(const std::vector<const Narrative::NarrativeDatabase*>& nights,
                                 Core::GameState& state, std::string& error) {
    return Unpacked(StartNight(nights, state), error);
}

} // namespace Quietwick::Systems
