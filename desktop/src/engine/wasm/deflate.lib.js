// Raw deflate for the engine's zip reader and writers. The engine imports these
// functions; the facade installs the codec on the module before it starts
// (the `qvCodec` option of createQvEngine, see codec.mjs). Status codes: 0 done
// (*out is a malloc'ed buffer of *outLength bytes, freed by the engine),
// 1 damaged data, 2 over the limit, 3 no codec installed, 4 out of memory.
mergeInto(LibraryManager.library, {
  $qvCopyOut__deps: ['malloc'],
  // `bytes`: one array, or its pieces in order (copied one by one, so the
  // whole is never built twice outside the engine).
  $qvCopyOut: function (bytes, outPtr, outLengthPtr) {
    var pieces = Array.isArray(bytes) ? bytes : [bytes];
    var total = 0;
    for (var i = 0; i < pieces.length; i++) total += pieces[i].length;
    var ptr = _malloc(Math.max(1, total)) >>> 0;
    if (!ptr) return 4;
    // malloc may have grown the memory: take the views afresh.
    var at = ptr;
    for (var j = 0; j < pieces.length; j++) {
      HEAPU8.set(pieces[j], at);
      at += pieces[j].length;
    }
    HEAPU32[(outPtr >>> 0) >> 2] = ptr;
    HEAPU32[(outLengthPtr >>> 0) >> 2] = total;
    return 0;
  },

  // The last inflation's output, until the engine takes it (into a buffer of
  // its own, so that it is held once in the engine's memory).
  $qvInflated: { pieces: null },

  qv_js_inflate_raw__deps: ['$qvInflated'],
  qv_js_inflate_raw: function (data, length, limit, outLengthPtr) {
    var codec = Module['qvCodec'];
    if (!codec) return 3;
    var start = data >>> 0;
    var result;
    try {
      result = codec.inflateRaw(HEAPU8.subarray(start, start + (length >>> 0)), limit >>> 0);
    } catch (e) {
      return 1;
    }
    if (result === null) return 2;
    var pieces = Array.isArray(result) ? result : [result];
    var total = 0;
    for (var i = 0; i < pieces.length; i++) total += pieces[i].length;
    qvInflated.pieces = pieces;
    HEAPU32[(outLengthPtr >>> 0) >> 2] = total;
    return 0;
  },

  qv_js_inflate_take__deps: ['$qvInflated'],
  qv_js_inflate_take: function (out) {
    var pieces = qvInflated.pieces || [];
    qvInflated.pieces = null;
    var at = out >>> 0;
    if (!at) return;
    for (var i = 0; i < pieces.length; i++) {
      HEAPU8.set(pieces[i], at);
      at += pieces[i].length;
    }
  },

  qv_js_deflate_raw__deps: ['$qvCopyOut'],
  qv_js_deflate_raw: function (data, length, outPtr, outLengthPtr) {
    var codec = Module['qvCodec'];
    if (!codec) return 3;
    var start = data >>> 0;
    var result;
    try {
      result = codec.deflateRaw(HEAPU8.subarray(start, start + (length >>> 0)));
    } catch (e) {
      return 4;
    }
    return qvCopyOut(result, outPtr, outLengthPtr);
  },

  // Deflate streams by id, for writers that compress their output as they write
  // it (a plain object: library values are copied into the module as literals).
  $qvDeflateStreams: { next: 1, open: {} },

  qv_js_deflate_stream_open__deps: ['$qvDeflateStreams'],
  qv_js_deflate_stream_open: function () {
    var codec = Module['qvCodec'];
    if (!codec || !codec.deflateStream) return 0;
    var id = qvDeflateStreams.next++;
    qvDeflateStreams.open[id] = codec.deflateStream();
    return id;
  },

  qv_js_deflate_stream_push__deps: ['$qvDeflateStreams', '$qvCopyOut'],
  qv_js_deflate_stream_push: function (id, data, length, last, outPtr, outLengthPtr) {
    var stream = qvDeflateStreams.open[id >>> 0];
    if (!stream) return 3;
    var start = data >>> 0;
    var result;
    try {
      // The codec copies the piece before this returns: the view may not outlive the call.
      result = stream.push(HEAPU8.subarray(start, start + (length >>> 0)), last !== 0);
    } catch (e) {
      return 4;
    }
    return qvCopyOut(result, outPtr, outLengthPtr);
  },

  qv_js_deflate_stream_close__deps: ['$qvDeflateStreams'],
  qv_js_deflate_stream_close: function (id) {
    delete qvDeflateStreams.open[id >>> 0];
  },
});
