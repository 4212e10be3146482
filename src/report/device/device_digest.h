#pragma once
// MD5 (RFC 1321): the device id is the digest of a text of hardware facts.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace ZUZedOZ {

std::array<uint8_t, 16> Md5(std::string_view data);
// 32 lower-case hex digits.
std::string Md5Hex(std::string_view data);

}  // namespace ZUZedOZ
