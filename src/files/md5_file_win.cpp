#include "files/md5_file_win.h"

#include <windows.h>

#include "common/md5.h"
#include "win/scoped_win.h"

namespace zh {

int FileDigestText(const std::wstring& path, std::wstring& text) {
  text.clear();
  if (path.empty()) return 0;
  // Read and write sharing: a file another process is writing can still be
  // checked; one held without read sharing cannot.
  win::Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return 0;
  MD5_CTX ctx;
  MD5Init(&ctx);
  char block[4096];
  DWORD got = 0;
  while (ReadFile(file.get(), block, sizeof block, &got, nullptr) && got > 0)
    MD5Update(&ctx, block, got);
  uint8_t digest[16];
  MD5Final(digest, &ctx);
  text = DigestText(digest);
  return 1;
}

}  // namespace zh
