#pragma once

#include <cstdint>

// The browser side of the web backend (WebLibrary.js), called from C++.
extern "C" {

// Starts committing the data folder to the browser's store (Mirror.js); returns at once.
void quietwick_web_commit_folder();

// Copies the width x height pixels at (x, y) of an RGBA frame frameWidth pixels wide to the
// same place on the canvas.
void quietwick_web_present(const std::uint8_t* frame, int frameWidth, int x, int y, int width, int height);
// The first frame is on the canvas: the page drops its loading screen.
void quietwick_web_first_frame();
// The page's env(safe-area-inset-*) in CSS pixels: top, right, bottom, left.
void quietwick_web_safe_area(float* insets);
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

// A Web Audio context at sampleRate with a script processor that asks
// quietwick_web_render_audio(output, frames) for mono buffers; 0 without Web Audio.
int quietwick_web_open_audio(void* output, int sampleRate, int bufferFrames);
void quietwick_web_close_audio();

void quietwick_web_log(const char* line);
int quietwick_web_is_mobile();
void quietwick_web_vibrate(int milliseconds);
// A screen wake lock while the tab is visible (1), or none (0).
void quietwick_web_keep_screen_on(int on);
}
