/*
 * Hands files to and from the browser through page calls and reports each result through a
 * callback. An offer is answered before Offer returns, while a request parks its callback in
 * _waiting until the page calls quietwick_web_file_chosen, which passes the answer to Finish. A
 * request number ties each answer to its picker, so one callback at a time is enough.
 */
#include "Engine/Backends/Web/WebFileExchange.h"

#include "Engine/Backends/Web/WebLibrary.h"

#include <emscripten/emscripten.h>
#include <utility>

namespace Quietwick::Engine::Web {

namespace {

// Leaves outcome at its default; callers set it only for an end that is not a failure.
FileExchangeResult Failed(std::string where, std::string error) {
    FileExchangeResult result;
    result.where = std::move(where);
    result.error = std::move(error);
    return result;
}

} // namespace

void WebFileExchange::Offer(std::string_view name, std::string_view contents,
                            std::function<void(FileExchangeResult)> done) {
    const std::string file(name);
    // The contents go as pointer and length, so they may hold zero bytes, while the name ends at
    // its first one.
    if (quietwick_web_offer_file(file.c_str(), contents.data(), static_cast<double>(contents.size())) == 0) {
        done(Failed(file, "浏览器没能开始下载。"));
        return;
    }
    // The browser takes it from here: where it lands (the downloads, a save dialog) is the
    // browser's to say.
    FileExchangeResult result;
    result.outcome = FileExchangeResult::Outcome::Done;
    result.where = file;
    done(std::move(result));
}

void WebFileExchange::Request(std::size_t maxBytes, std::function<void(FileExchangeResult)> done) {
    if (auto earlier = std::exchange(_waiting, nullptr)) {
        FileExchangeResult cancelled;
        cancelled.outcome = FileExchangeResult::Outcome::Cancelled;
        earlier(std::move(cancelled));
    }
    // Answers carry this number: if picker 1 is still open when request 2 starts, a late answer
    // for 1 no longer matches and is dropped.
    const int request = ++_request;
    if (quietwick_web_request_file(this, request, static_cast<double>(maxBytes)) == 0) {
        done(Failed({}, "这个浏览器不能选择文件。"));
        return;
    }
    // Kept only once the picker has started, so a refused request, already answered above, cannot
    // be answered again.
    _waiting = std::move(done);
}

void WebFileExchange::Finish(int request, PickerEnd end, std::string contents) {
    if (request != _request || !_waiting)
        return;
    // The unreadable case is the starting value, so an end value outside the enum also reports a
    // failure.
    FileExchangeResult result = Failed({}, "文件没能读取。");
    switch (end) {
    case PickerEnd::Chosen:
        result.outcome = FileExchangeResult::Outcome::Done;
        result.contents = std::move(contents);
        break;
    case PickerEnd::Cancelled:
        result.outcome = FileExchangeResult::Outcome::Cancelled;
        break;
    case PickerEnd::TooLarge:
        result = Failed({}, "文件太大，不是本游戏的存档。");
        break;
    case PickerEnd::Unreadable:
        break;
    }
    // Taken out first: done may ask for the next file.
    std::exchange(_waiting, nullptr)(std::move(result));
    if (_answered)
        _answered();
}

} // namespace Quietwick::Engine::Web

extern "C" {

// From the page's picker (WebLibrary.js): bytes are the chosen file's, for PickerEnd::Chosen.
EMSCRIPTEN_KEEPALIVE void quietwick_web_file_chosen(void* exchange, int request, int end, const char* bytes,
                                                    int length) {
    using Quietwick::Engine::Web::WebFileExchange;
    // A null pointer or a length of zero gives empty contents, and an empty file can still be
    // Chosen.
    std::string contents =
        bytes != nullptr && length > 0 ? std::string(bytes, static_cast<std::size_t>(length)) : std::string();
    static_cast<WebFileExchange*>(exchange)->Finish(request, static_cast<WebFileExchange::PickerEnd>(end),
                                                    std::move(contents));
}
}
