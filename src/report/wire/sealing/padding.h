#pragma once

#include "report/wire/codec/byte_string.h"

namespace dovaze {

// PKCS#7 to 16-byte blocks: always adds 1 to 16 bytes, each holding the count.
int PadPkcs7(ByteString& bytes);

}  // namespace dovaze
