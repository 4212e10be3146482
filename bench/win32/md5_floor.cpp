// The floor of MD5Check under Wine: the file opened as the plug-in opens it,
// read in the same 4 KiB blocks, each fed to the system's MD5 (CNG), with the
// same compiler and flags as the plug-in. The ticks of one whole digest go to
// the output file as "floor <ticks>" after a "frequency <f>" line, then
// "digest <text>" so the run can check it computed the same.
// Usage: md5_floor.exe <file> <output>
#include <windows.h>
#include <bcrypt.h>

#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "md5_floor: %s\n", what);
  std::exit(1);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) Fail("usage: md5_floor.exe <file> <output>");
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCRYPT_HASH_HANDLE hash = nullptr;
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0) != 0 ||
      BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0) != 0)
    Fail("no MD5 from CNG");
  HANDLE file = CreateFileW(argv[1], GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) Fail("cannot open the file");
  static unsigned char block[4096];
  DWORD got = 0;
  while (ReadFile(file, block, sizeof block, &got, nullptr) && got > 0)
    if (BCryptHashData(hash, block, got, 0) != 0) Fail("hashing failed");
  unsigned char digest[16];
  if (BCryptFinishHash(hash, digest, sizeof digest, 0) != 0) Fail("hashing failed");
  CloseHandle(file);
  BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  QueryPerformanceCounter(&end);
  FILE* out = _wfopen(argv[2], L"wb");
  if (!out) Fail("cannot write the output");
  std::fprintf(out, "frequency %lld\nfloor %lld\ndigest ", frequency.QuadPart,
               end.QuadPart - start.QuadPart);
  for (unsigned char b : digest) std::fprintf(out, "%02X", b);
  std::fprintf(out, "\n");
  std::fclose(out);
  return 0;
}
