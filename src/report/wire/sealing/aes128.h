#pragma once

#include <cstddef>
#include <cstdint>

namespace dovaze {

// AES-128 (FIPS 197). Each object holds one expanded key and nothing else.
class Aes128 {
 public:
  enum class Engine { Best, Tables };
  // Best uses the processor's AES instructions when present; Tables forces
  // the portable code (tests prove both).
  explicit Aes128(const uint8_t key[16], Engine engine = Engine::Best);
  Aes128(const Aes128&) = delete;
  Aes128& operator=(const Aes128&) = delete;

  void EncryptBlock(const uint8_t in[16], uint8_t out[16]) const;
  void DecryptBlock(const uint8_t in[16], uint8_t out[16]) const;

  // CBC over whole blocks, in place; length must be a multiple of 16.
  void CbcEncrypt(uint8_t* data, size_t length, const uint8_t iv[16]) const;
  void CbcDecrypt(uint8_t* data, size_t length, const uint8_t iv[16]) const;

  bool uses_hardware() const { return hardware_; }

 private:
  uint32_t enc_[44];
  uint32_t dec_[44];  // equivalent inverse cipher round keys
  bool hardware_ = false;
  uint8_t enc_bytes_[176];  // the same keys as bytes, for the AES instructions
  uint8_t dec_bytes_[176];
};

}  // namespace dovaze
