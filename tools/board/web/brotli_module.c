/* brotli.wasm: brotli's encoder alone, from Debian's source package, as a
   module of its own that the make page loads only to make a board's site
   (kit.wasm reaches it through brotli-library.js). It exports the library's
   own BrotliEncoderCompress and BrotliEncoderMaxCompressedSize; this file
   adds nothing. */
