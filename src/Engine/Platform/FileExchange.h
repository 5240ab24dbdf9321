#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace Quietwick::Engine {

// What came of handing the player a file or asking for one.
struct FileExchangeResult {
    enum class Outcome { Done, Cancelled, Failed };
    Outcome outcome{Outcome::Failed};
    std::string where;    // the file's place or name, to show the player
    std::string contents; // a requested file's bytes
    std::string error;    // for Failed, in Chinese
};

// Files the player carries in and out of the game (a save export), where the platform has a
// way: a download and a file picker in a browser, a folder on the desktop. done runs once,
// possibly later (a picker answers when the player does), always on the main thread.
class IFileExchange {
public:
    virtual ~IFileExchange() = default;

    // Hands contents to the player as a file called name.
    virtual void Offer(std::string_view name, std::string_view contents,
                       std::function<void(FileExchangeResult)> done) = 0;
    // Asks for one file; one larger than maxBytes fails unread.
    virtual void Request(std::size_t maxBytes, std::function<void(FileExchangeResult)> done) = 0;
};

} // namespace Quietwick::Engine
