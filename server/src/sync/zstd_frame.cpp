/*
 * Compresses bytes into a single zstd frame, and decompresses one frame under a limit on both
 * output size and window. Each call makes its own context, freed by the unique_ptr deleters, so
 * calls share no state. Decompression streams in steps of ZSTD_DStreamOutSize, growing the string
 * and checking the limit after each step. A frame that inflates far beyond its input is therefore
 * stopped within one step of maxBytes.
 */
#include "sync/zstd_frame.h"

#include <zstd.h>
#include <zstd_errors.h>

#include <memory>
#include <stdexcept>

namespace quillora::sync {

namespace {

struct FreeCCtx {
  void operator()(ZSTD_CCtx* c) const { ZSTD_freeCCtx(c); }
};
struct FreeDCtx {
  void operator()(ZSTD_DCtx* d) const { ZSTD_freeDCtx(d); }
};

}  // namespace

std::string compressFrame(std::string_view bytes, int level) {
  std::unique_ptr<ZSTD_CCtx, FreeCCtx> cctx(ZSTD_createCCtx());
  if (!cctx) throw std::bad_alloc();
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_compressionLevel, level);
  // The pack's own authentication already covers every byte.
  ZSTD_CCtx_setParameter(cctx.get(), ZSTD_c_checksumFlag, 0);
  std::string out(ZSTD_compressBound(bytes.size()), '\0');
  std::size_t n = ZSTD_compress2(cctx.get(), out.data(), out.size(), bytes.data(), bytes.size());
  // With room for the worst case, the only failure left is memory.
  if (ZSTD_isError(n)) throw std::runtime_error(std::string("zstd: ") + ZSTD_getErrorName(n));
  out.resize(n);
  return out;
}

SyncResult<std::string> decompressFrame(std::string_view frame, std::size_t maxBytes) {
  std::unique_ptr<ZSTD_DCtx, FreeDCtx> dctx(ZSTD_createDCtx());
  if (!dctx) throw std::bad_alloc();
  // A frame whose header asks for more than 2^kMaxWindowLog bytes of window fails with
  // windowTooLarge, which is reported below as TooLarge.
  ZSTD_DCtx_setParameter(dctx.get(), ZSTD_d_windowLogMax, kMaxWindowLog);
  ZSTD_inBuffer in{frame.data(), frame.size(), 0};
  const std::size_t step = ZSTD_DStreamOutSize();
  std::string out;
  for (;;) {
    const std::size_t had = out.size();
    out.resize(had + step);
    ZSTD_outBuffer o{out.data() + had, step, 0};
    const std::size_t hint = ZSTD_decompressStream(dctx.get(), &o, &in);
    // Trimmed to what was written, so the size compared with maxBytes is real output.
    out.resize(had + o.pos);
    if (ZSTD_isError(hint)) {
      if (ZSTD_getErrorCode(hint) == ZSTD_error_frameParameter_windowTooLarge)
        return syncError(SyncErrorKind::TooLarge, "zstd: the frame needs too large a window");
      return syncError(SyncErrorKind::Malformed, std::string("zstd: ") + ZSTD_getErrorName(hint));
    }
    if (out.size() > maxBytes)
      return syncError(SyncErrorKind::TooLarge, "zstd: inflates past " + std::to_string(maxBytes) + " bytes");
    // A hint of 0 means the frame ended; any input left over is a second frame or stray bytes.
    if (hint == 0) {
      if (in.pos != in.size) return syncError(SyncErrorKind::Malformed, "zstd: bytes after the frame");
      return out;
    }
    // Not done, all input taken and room left over: the frame stops short.
    if (in.pos == in.size && o.pos < o.size) return syncError(SyncErrorKind::Malformed, "zstd: the frame is cut short");
  }
}

}  // namespace quillora::sync
