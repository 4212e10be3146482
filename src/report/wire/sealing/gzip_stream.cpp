#include "report/wire/sealing/gzip_stream.h"

#include <zlib.h>

#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "report/wire/codec/codec_status.h"

namespace dovaze {

namespace {

constexpr size_t kChunk = 16384;
constexpr int kGzipWindowBits = 31;  // 32 KiB window, gzip header and trailer

// Setting up a deflate stream costs far more than compressing one report:
// its quarter megabyte of state is allocated, cleared, and (by the C
// library) handed back to the system when freed. A few streams are kept and
// reset for the next use instead, which yields the same bytes as a new one.
class DeflaterCache {
 public:
  // A stream ready for a new gzip member, or null when none can be set up.
  std::unique_ptr<z_stream> Take() {
    std::unique_ptr<z_stream> z;
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        z = std::move(idle_.back());
        idle_.pop_back();
      }
    }
    if (z) {
      if (deflateReset(z.get()) == Z_OK) return z;
      deflateEnd(z.get());
    }
    z = std::make_unique<z_stream>();
    if (deflateInit2(z.get(), Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                     Z_DEFAULT_STRATEGY) != Z_OK)
      return nullptr;
    return z;
  }
  void Give(std::unique_ptr<z_stream> z) {
    {
      std::lock_guard lock(mutex_);
      if (idle_.size() < kKept) {
        idle_.push_back(std::move(z));
        return;
      }
    }
    deflateEnd(z.get());
  }

 private:
  // Compressing a report takes far less time than uploading it: even with
  // every pool thread busy, few streams are in use at once.
  static constexpr size_t kKept = 4;
  std::mutex mutex_;
  std::vector<std::unique_ptr<z_stream>> idle_;
};

DeflaterCache& Deflaters() {
  // Never destroyed: a thread still compressing at exit must find it whole.
  static auto* cache = new DeflaterCache;
  return *cache;
}

// Holds a stream from the cache; gives it back on every path.
class Deflater {
 public:
  Deflater() : z_(Deflaters().Take()) {}
  ~Deflater() {
    if (z_) Deflaters().Give(std::move(z_));
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  bool ok() const { return z_ != nullptr; }
  z_stream& z() { return *z_; }

 private:
  std::unique_ptr<z_stream> z_;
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
  int r = Z_OK;
  do {
    z.next_out = chunk;
    z.avail_out = kChunk;
    r = deflate(&z, Z_FINISH);
    if (r == Z_STREAM_ERROR) return false;
    if (out.Append(chunk, kChunk - z.avail_out) != CODEC_OK) return false;
  } while (z.avail_out == 0);
  return r == Z_STREAM_END;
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
