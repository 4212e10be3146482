#include "report/wire/sealing/gzip_stream.h"

#include <zlib.h>

#include <climits>

#include "report/wire/codec/codec_status.h"

namespace dovaze {

namespace {

constexpr size_t kChunk = 16384;
constexpr int kGzipWindowBits = 31;  // 32 KiB window, gzip header and trailer

// Owns a deflate stream; ends it on every path.
class Deflater {
 public:
  Deflater() {
    ok_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                       Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ok_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return z_; }
  bool End() {
    ok_ = false;
    return deflateEnd(&z_) == Z_OK;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

class Inflater {
 public:
  Inflater() { ok_ = inflateInit2(&z_, kGzipWindowBits) == Z_OK; }
  ~Inflater() {
    if (ok_) inflateEnd(&z_);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return z_; }
  bool End() {
    ok_ = false;
    return inflateEnd(&z_) == Z_OK;
  }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

bool GzipCompress(std::string_view plain, ByteString& out) {
  if (plain.size() > UINT_MAX) return false;  // zlib counts input in 32 bits
  Deflater d;
  if (!d.ok()) return false;
  z_stream& z = d.z();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  if (out.Reserve(out.length() + deflateBound(&z, z.avail_in) + 1) != CODEC_OK) return false;
  Bytef chunk[kChunk];
  do {
    z.next_out = chunk;
    z.avail_out = kChunk;
    if (deflate(&z, Z_FINISH) == Z_STREAM_ERROR) return false;
    if (out.Append(chunk, kChunk - z.avail_out) != CODEC_OK) return false;
  } while (z.avail_out == 0);
  return d.End();
}

bool GzipDecompress(std::string_view compressed, ByteString& out, size_t max_out) {
  if (compressed.size() > UINT_MAX) return false;
  Inflater f;
  if (!f.ok()) return false;
  z_stream& z = f.z();
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  Bytef chunk[kChunk];
  size_t opened = 0;
  int r = Z_OK;
  do {
    z.next_out = chunk;
    z.avail_out = kChunk;
    r = inflate(&z, Z_NO_FLUSH);
    if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_MEM_ERROR || r == Z_STREAM_ERROR) {
      return false;
    }
    size_t produced = kChunk - z.avail_out;
    if (produced > max_out - opened) return false;
    opened += produced;
    if (out.Append(chunk, produced) != CODEC_OK) return false;
  } while (z.avail_out == 0 && r != Z_STREAM_END);
  // A stream cut short is not a whole answer.
  if (r != Z_STREAM_END) return false;
  return f.End();
}

}  // namespace dovaze
