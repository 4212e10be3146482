/*
 * Pads a byte string in place so that CBC can encrypt all of it.
 */
#include "report/wire/sealing/padding.h"

#include "report/wire/codec/codec_status.h"

namespace dovaze {

int PadPkcs7(ByteString& bytes) {
  // Length 20 gets 12 bytes; length 32 gets 16.
  const size_t added = 16 - bytes.length() % 16;
  const size_t before = bytes.length();
  if (int r = bytes.Resize(before + added); r != CODEC_OK) return r;
  uint8_t* p = bytes.mutable_data() + before;
  for (size_t i = 0; i < added; ++i) p[i] = static_cast<uint8_t>(added);
  return CODEC_OK;
}

}  // namespace dovaze
