#pragma once

#include <cstddef>
#include <cstdint>

namespace dovaze::aes_hw {

// The processor's AES instructions, when it has them. Round keys are the 11
// expanded keys as bytes; decryption takes the equivalent inverse cipher's.
bool Available();
void CbcEncrypt(const uint8_t round_keys[176], uint8_t* data, size_t length, const uint8_t iv[16]);
void CbcDecrypt(const uint8_t round_keys[176], uint8_t* data, size_t length, const uint8_t iv[16]);

}  // namespace dovaze::aes_hw
