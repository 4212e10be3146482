#pragma once

#include <string_view>

#include "report/wire/codec/byte_string.h"
#include "report/wire/packets/packets.h"

namespace dovaze {

// gzip, PKCS#7 padding, AES-128-CBC with the payload key as key and IV.
// Both return false on any failure (and leave `out` unspecified). Stateless:
// safe on any number of threads at once.
bool Seal(std::string_view plain, ByteString& out);
// Refuses a body whose length is not a whole number of AES blocks.
bool Open(std::string_view sealed, ByteString& out);

// The same with an explicit 16-byte key, for tests against other ciphers.
bool SealWithKey(std::string_view plain, const uint8_t key[16], ByteString& out);
bool OpenWithKey(std::string_view sealed, const uint8_t key[16], ByteString& out);

// A SocketRequestPackage announcing the sealing ("wup_version" "3.0",
// "TYPE_COMPRESS" "2", "encr_type" "rsapost", "sor_key" the sealed key text)
// with `sealed` as its body.
int MakeSealedHeader(std::string_view sealed, SocketRequestPackage& out);

}  // namespace dovaze
