#include "report/wire/sealing/sealing.h"

#include "build_settings.h"
#include "report/wire/codec/codec_status.h"
#include "report/wire/sealing/aes128.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/padding.h"

namespace dovaze {

namespace {

const uint8_t* PayloadKey() {
  static_assert(sizeof zh::settings::kPayloadKey == 17, "the payload key is 16 characters");
  return reinterpret_cast<const uint8_t*>(zh::settings::kPayloadKey);
}

}  // namespace

bool SealWithKey(std::string_view plain, const uint8_t key[16], ByteString& out) {
  out.Clear();
  if (!GzipCompress(plain, out)) return false;
  if (PadPkcs7(out) != CODEC_OK) return false;
  // The key doubles as the IV: the collection service expects exactly that.
  Aes128(key).CbcEncrypt(out.mutable_data(), out.length(), key);
  return true;
}

bool OpenWithKey(std::string_view sealed, const uint8_t key[16], ByteString& out) {
  if (sealed.empty() || sealed.size() % 16 != 0) return false;
  ByteString plain;
  if (plain.Assign(sealed) != CODEC_OK) return false;
  Aes128(key).CbcDecrypt(plain.mutable_data(), plain.length(), key);
  // The padding stays: inflation stops at the end of the gzip stream.
  out.Clear();
  return GzipDecompress(plain.view(), out);
}

bool Seal(std::string_view plain, ByteString& out) { return SealWithKey(plain, PayloadKey(), out); }

bool Open(std::string_view sealed, ByteString& out) {
  return OpenWithKey(sealed, PayloadKey(), out);
}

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
