#pragma once

#include <cstdint>

// The browser side of the web backend (WebLibrary.js), called from C++.
extern "C" {

// Starts committing the data folder to the browser's store (Mirror.js); returns at once,
// with what quietwick_web_store_error said before the commit started.
int quietwick_web_commit_folder();
// How the latest commit that has settled ended: 0 committed (or none yet), 1 refused for
// want of space (the origin's quota), 2 failed otherwise.
int quietwick_web_store_error();

// Copies the width x height pixels at (x, y) of an RGBA frame frameWidth pixels wide to the
// same place on the canvas.
void quietwick_web_present(const std::uint8_t* frame, int frameWidth, int x, int y, int width, int height);
// The first frame is on the canvas: the page drops its loading screen.
void quietwick_web_first_frame();
// Marks the page's performance timeline ("quietwick:" + name), e.g. "interactive MainMenu".
void quietwick_web_mark(const char* name);
// The page's env(safe-area-inset-*) in CSS pixels: top, right, bottom, left.
void quietwick_web_safe_area(float* insets);
// Calls quietwick_web_frame(host) after `milliseconds`, in place of the call asked for
// before (one frame is ever scheduled).
void quietwick_web_schedule_frame(void* host, int milliseconds);
// Listens for the page's back navigation and the first tap (which starts the sound); host
// is handed back to quietwick_web_back and quietwick_web_press_action.
void quietwick_web_install_page_hooks(void* host);

// Screen readers: one whole line into the live region; the buttons on screen as real
// buttons (a JSON array of {text, name, x, y, width, height} in CSS pixels).
void quietwick_web_announce(const char* text);
void quietwick_web_set_actions(const char* json);

// Fetches, once, the voice package that holds the line `name` (a node id, with or without
// its extension) and unpacks it into folder.
void quietwick_web_request_voices(const char* name, const char* folder);
// Fetches, once, the sound package (Module.quietwickSounds, by clip: "music/night3") that
// holds the clip `name` ("music/night3.ogg") and unpacks it into folder.
void quietwick_web_request_sounds(const char* name, const char* folder);

// Fetches, once, the art package (a night's scene pictures) that holds `name`: a scene's
// picture ("store_counter.png", with or without its extension) or a line of the night (a
// node id, which fetches the night's pictures with its voices); unpacks it into folder.
void quietwick_web_request_art(const char* name, const char* folder);

// 1 once the story package (Module.quietwickStory: what only a night reads) is laid out
// under folder, else 0; the first call starts fetching it.
int quietwick_web_story_ready(const char* folder);
// Shows (1) or hides (0) the page's note that the night waits for the story package.
void quietwick_web_story_waiting(int waiting);

// A Web Audio context at sampleRate with a script processor that asks
// quietwick_web_render_audio(output, frames) for mono buffers; 0 without Web Audio.
int quietwick_web_open_audio(void* output, int sampleRate, int bufferFrames);
void quietwick_web_close_audio();
// 1: nothing sounds, the context may sleep; 0: something does, it runs again (once a tap
// has started it and while the tab is visible).
void quietwick_web_quiet_audio(int quiet);

// Downloads size bytes at data as a file called name (a Blob and an <a download> link);
// 0 where the page cannot.
int quietwick_web_offer_file(const char* name, const char* data, double size);
// Opens the page's file picker for one JSON file, in place of one still open; its end is
// handed to quietwick_web_file_chosen(exchange, request, end, bytes, length) with end as
// WebFileExchange::PickerEnd (a file over maxBytes is not read). 0 where there is no picker.
int quietwick_web_request_file(void* exchange, int request, double maxBytes);

void quietwick_web_log(const char* line);
int quietwick_web_is_mobile();
void quietwick_web_vibrate(int milliseconds);
// A screen wake lock while the tab is visible (1), or none (0).
void quietwick_web_keep_screen_on(int on);
}
