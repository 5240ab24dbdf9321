#pragma once

// The browser side of the web backend (WebLibrary.js), called from C++.
extern "C" {

// Starts committing the data folder to the browser's store (Mirror.js); returns at once.
void quietwick_web_commit_folder();
}
