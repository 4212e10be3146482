// Our digest against the system's md5sum on random files of many sizes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>

#include "common/md5.h"

namespace {

// Returns the digest that md5sum prints for a file, in upper case, or an empty string when the
// command cannot be run or prints nothing.
std::string SystemMd5(const std::string& path) {
  std::string command = "md5sum '" + path + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return {};
  char line[128] = {};
  std::string out = fgets(line, sizeof line, pipe) ? line : "";
  pclose(pipe);
  out = out.substr(0, 32);
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

TEST(Md5, MatchesMd5sumOnRandomFiles) {
  std::mt19937 rng(20240611);
  const std::string path = testing::TempDir() + "zh_md5_" + std::to_string(getpid());
  // 55 bytes is the most that fits one 64-byte MD5 block with its padding: 55 + 1 + 8 = 64.
  for (size_t size : {0u, 1u, 55u, 64u, 4095u, 4096u, 4097u, 65536u, 100003u}) {
    std::string data(size, '\0');
    for (char& c : data) c = char(rng());
    // The temporary stream closes at the end of this statement, so md5sum reads the complete file.
    std::ofstream(path, std::ios::binary).write(data.data(), std::streamsize(data.size()));
    const std::wstring ours = zh::Md5Text(data.data(), data.size());
    EXPECT_EQ(std::string(ours.begin(), ours.end()), SystemMd5(path)) << size;
  }
  std::remove(path.c_str());
}

}  // namespace
