#pragma once

#include "Engine/Platform/FileExchange.h"

#include <functional>
#include <string>

namespace Quietwick::Engine::Web {

// Files through the browser: an offered file is downloaded (a Blob behind an <a download>
// link), a requested one comes from the page's file picker. Both must start inside the
// tap's own event (a picker opened later is blocked), which the host's input and the
// mirrored buttons keep: a press reaches Offer and Request synchronously.
//
// A picker answers when the player does, or never: where the browser has no cancel event
// for a closed picker, nothing says it closed. So a request is never waited on: a new one
// ends the one before as Cancelled, and the player who closed a picker just taps again.
class WebFileExchange final : public IFileExchange {
public:
    WebFileExchange() = default;
    WebFileExchange(const WebFileExchange&) = delete;
    WebFileExchange& operator=(const WebFileExchange&) = delete;

    void Offer(std::string_view name, std::string_view contents,
               std::function<void(FileExchangeResult)> done) override;
    void Request(std::size_t maxBytes, std::function<void(FileExchangeResult)> done) override;

    // Runs after a picker's answer was handed on (the host draws the next frame at once).
    void OnAnswered(std::function<void()> answered) { _answered = std::move(answered); }

    // How the page's picker ended, for the request numbered `request`; a stale number (a
    // picker a later request replaced) is ignored.
    // (The page logs why a file could not be read: the browser says it in English.)
    enum class PickerEnd { Chosen = 0, Cancelled = 1, TooLarge = 2, Unreadable = 3 };
    void Finish(int request, PickerEnd end, std::string contents);

private:
    std::function<void(FileExchangeResult)> _waiting;
    int _request{0};
    std::function<void()> _answered;
};

} // namespace Quietwick::Engine::Web
