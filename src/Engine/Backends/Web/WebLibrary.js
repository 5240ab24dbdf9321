// The browser side of the web backend, linked into the game with --js-library. What C++
// calls is declared in WebLibrary.h.
mergeInto(LibraryManager.library, {
  quietwick_web_commit_folder: function () {
    var mirror = Module["quietwickMirror"];
    if (mirror) {
      mirror.commit();
    } else if (!Module["quietwickMirrorWarned"]) {
      Module["quietwickMirrorWarned"] = true;
      err("quietwick: the browser's store is not available; progress lasts until the page closes");
    }
  },
});
