/*
 * Seals a text by compressing, padding and encrypting it, and opens one by decrypting and
 * inflating it. Seal and Open share one cipher built from the payload key, while the explicit-key
 * variants expand their own for the call; both kinds run through SealWith and OpenWith.
 * MakeSealedHeader then wraps sealed bytes in a request package.
 */
#include "report/wire/sealing/sealing.h"

#include "build_settings.h"
#include "report/wire/codec/codec_status.h"
#include "report/wire/sealing/aes128.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/padding.h"

namespace dovaze {

namespace {

const uint8_t* PayloadKey() {
  // The 17 counts the terminator; a key text of another length stops the build.
  static_assert(sizeof zh::settings::kPayloadKey == 17, "the payload key is 16 characters");
  return reinterpret_cast<const uint8_t*>(zh::settings::kPayloadKey);
}

// The payload key is fixed for the process: its schedule is expanded once.
const Aes128& PayloadCipher() {
  // C++ makes this first-use initialisation thread-safe, and afterwards the cipher is only read.
  static const Aes128 cipher(PayloadKey());
  return cipher;
}

bool SealWith(const Aes128& cipher, std::string_view plain, const uint8_t key[16],
              ByteString& out) {
  // GzipCompress appends, so old bytes would end up in front of the gzip stream.
  out.Clear();
  if (!GzipCompress(plain, out)) return false;
  if (PadPkcs7(out) != CODEC_OK) return false;
  // The key doubles as the IV: the collection service expects exactly that.
  cipher.CbcEncrypt(out.mutable_data(), out.length(), key);
  return true;
}

bool OpenWith(const Aes128& cipher, std::string_view sealed, const uint8_t key[16],
              ByteString& out) {
  // Zero is a multiple of 16, so the empty body needs its own test.
  if (sealed.empty() || sealed.size() % 16 != 0) return false;
  // CbcDecrypt works in place, so it runs on a local buffer.
  ByteString plain;
  if (plain.Assign(sealed) != CODEC_OK) return false;
  cipher.CbcDecrypt(plain.mutable_data(), plain.length(), key);
  // The padding stays: inflation stops at the end of the gzip stream.
  out.Clear();
  // This appends as well, up to its default limit of kMaxInflatedBytes.
  return GzipDecompress(plain.view(), out);
}

}  // namespace

bool SealWithKey(std::string_view plain, const uint8_t key[16], ByteString& out) {
  return SealWith(Aes128(key), plain, key, out);
}

bool OpenWithKey(std::string_view sealed, const uint8_t key[16], ByteString& out) {
  return OpenWith(Aes128(key), sealed, key, out);
}

bool Seal(std::string_view plain, ByteString& out) {
  return SealWith(PayloadCipher(), plain, PayloadKey(), out);
}

bool Open(std::string_view sealed, ByteString& out) {
  return OpenWith(PayloadCipher(), sealed, PayloadKey(), out);
}

// Stops at the first failing Put and returns its code, with the earlier attributes left in the
// header and the body not yet assigned.
int MakeSealedHeader(std::string_view sealed, SocketRequestPackage& out) {
  static constexpr std::string_view kAttributes[][2] = {
      {"wup_version", "3.0"},
      {"TYPE_COMPRESS", "2"},
      {"encr_type", "rsapost"},
      {"sor_key", zh::settings::kSealedKey},
  };
  out.header.Clear();
  for (const auto& a : kAttributes) {
    if (int r = out.header.Put(a[0], a[1]); r != CODEC_OK) return r;
  }
  return out.body.Assign(sealed);
}

}  // namespace dovaze
