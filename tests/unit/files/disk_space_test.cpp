/*
 * Fixes the rules of a free-space check with tables of inputs and results. FreeMebibytes turns
 * bytes into whole mebibytes, and EnoughSpace compares such a count with a signed requirement.
 * FolderAndAncestors lists a folder and then its parents up to the root, nearest first.
 */
#include "files/disk_space.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(DiskSpace, WholeMebibytesRoundedDown) {
  const struct {
    uint64_t bytes, mb;
  } cases[] = {
      {0, 0},
      {1048575, 0},
      {1048576, 1},
      {3 * 1048576 - 1, 2},
      {uint64_t(5000) << 20, 5000},
      {UINT64_MAX, UINT64_MAX >> 20},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::FreeMebibytes(c.bytes), c.mb) << c.bytes;
}

TEST(DiskSpace, StrictlyMoreThanRequired) {
  // The results fit a requirement sign-extended to 64 unsigned bits: -1 becomes UINT64_MAX, which
  // no count exceeds, while INT32_MIN becomes 2^64 - 2^31, which UINT64_MAX does exceed.
  const struct {
    uint64_t freeMb;
    int32_t required;
    bool enough;
  } cases[] = {
      {100, 100, false},  // equal is not enough
      {100, 99, true},
      {100, 101, false},
      {1, 0, true},
      {0, 0, false},
      {UINT64_MAX >> 20, -1, false},  // a negative requirement is never met
      {UINT64_MAX, -1, false},
      {UINT64_MAX, INT32_MIN, true},  // only a count beyond any real volume exceeds it
      {uint64_t(INT32_MAX) + 1, INT32_MAX, true},
      {uint64_t(INT32_MAX), INT32_MAX, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::EnoughSpace(c.freeMb, c.required), c.enough) << c.freeMb << " " << c.required;
}

TEST(DiskSpace, FolderThenEachAncestorToTheRoot) {
  using List = std::vector<std::wstring>;
  const struct {
    const wchar_t* path;
    List list;
  } cases[] = {
      {L"C:\\Program Files\\App\\bin",
       {L"C:\\Program Files\\App\\bin", L"C:\\Program Files\\App", L"C:\\Program Files", L"C:\\"}},
      {L"C:\\App\\", {L"C:\\App\\", L"C:\\"}},
      {L"D:/a/b", {L"D:/a/b", L"D:/a", L"D:\\"}},
      {L"C:\\", {L"C:\\"}},
      {L"\\\\server\\share\\App", {L"\\\\server\\share\\App", L"\\\\server\\share\\"}},
      {L"relative", {L"relative"}},
      {L"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::FolderAndAncestors(c.path), c.list) << c.path;
  // A middle name of 256 units yields the path alone, without parents. With a name of 255 units
  // the climb still reaches the root.
  const std::wstring tooLong = L"C:\\" + std::wstring(256, L'a') + L"\\b";
  EXPECT_EQ(zh::FolderAndAncestors(tooLong), std::vector<std::wstring>{tooLong});
  const std::wstring longest = L"C:\\" + std::wstring(255, L'a');
  EXPECT_EQ(zh::FolderAndAncestors(longest), (std::vector<std::wstring>{longest, L"C:\\"}));
}

}  // namespace
