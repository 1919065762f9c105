// Instantiates the embedded engine binary from its bytes. The generated loader
// would first fetch its data: address, which the page's content security policy
// refuses (no connect-src for data:) and reports on the console.
Module['instantiateWasm'] = function (imports, receiveInstance) {
  WebAssembly.instantiate(tryParseAsDataURI(wasmBinaryFile), imports).then(
    function (output) {
      receiveInstance(output.instance, output.module);
    },
    function (reason) {
      readyPromiseReject(reason);
    },
  );
  return {};
};
