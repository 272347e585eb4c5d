// brotli's encoder for the kit's module, in a module of its own (brotli.wasm),
// which the page loads only to make a board's site: the kit's code calls
// these two as it calls the library natively, and each hands its bytes over
// to that module (Module.brotli, set by web/make/kit.js before the call).
mergeInto(LibraryManager.library, {
  BrotliEncoderMaxCompressedSize: function (size) {
    return Module["brotli"].maxCompressedSize(size);
  },
  BrotliEncoderCompress: function (quality, lgwin, mode, size, input, outSize, output) {
    var out = Module["brotli"].compress(HEAPU8.subarray(input, input + size), quality, lgwin, mode);
    if (!out || out.length > HEAPU32[outSize >> 2]) return 0;
    HEAPU8.set(out, output);
    HEAPU32[outSize >> 2] = out.length;
    return 1;
  },
});
