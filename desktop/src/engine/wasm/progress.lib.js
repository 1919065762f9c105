// Progress of a long engine call, imported by the engine: the facade installs a
// reporter on the module for the duration of the call (`qvProgress`).
mergeInto(LibraryManager.library, {
  qv_js_progress: function (done, total) {
    var report = Module['qvProgress'];
    if (report) report(done >>> 0, total >>> 0);
  },
});
