// The pieces of a large answer, handed out while the engine writes it (see
// answerPiece in abi.h): the facade sets `qvAnswerPieces` to a list (or
// anything with `push`) for the duration of a call; what arrives comes before
// the answer's body.
mergeInto(LibraryManager.library, {
  qv_js_answer_piece: function (data, length) {
    var pieces = Module['qvAnswerPieces'];
    if (!pieces) return 0;
    var start = data >>> 0;
    pieces.push(HEAPU8.slice(start, start + (length >>> 0)));
    return 1;
  },
});
