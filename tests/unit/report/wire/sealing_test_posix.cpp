// Seal and open checked against independent implementations: OpenSSL's
// AES-128-CBC and zlib's own gunzip, plus the gzip program.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "report/wire/sealing/gzip_stream.h"
#include "report/wire/sealing/sealing.h"

namespace {

using namespace dovaze;

const auto* Key() { return reinterpret_cast<const unsigned char*>(zh::settings::kPayloadKey); }

// Lets unique_ptr free the context on each way out, including the early return for bad padding.
struct CipherCtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

// AES-128-CBC with PKCS#7 in OpenSSL; key doubles as IV like ours.
std::string OpenSslCbc(const std::string& in, bool encrypt) {
  std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree> ctx(EVP_CIPHER_CTX_new());
  EXPECT_EQ(EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, Key(), Key(), encrypt), 1);
  // Encryption can add up to one block, so the buffer is made larger than the input and cut to
  // size at the end.
  std::string out(in.size() + 32, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EXPECT_EQ(EVP_CipherUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(in.data()),
                             static_cast<int>(in.size())),
            1);
  // The final step writes behind the n bytes already produced. When decrypting, it fails if the
  // padding is wrong, and the marker text lets the caller report that apart from a gzip error.
  if (EVP_CipherFinal_ex(ctx.get(), o + n, &tail) != 1) return "<bad padding>";
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::string ZlibGunzip(const std::string& gz) {
  z_stream z{};
  // Adding 16 to the window bits tells zlib to expect a gzip header and trailer instead of its own
  // format.
  EXPECT_EQ(inflateInit2(&z, 16 + MAX_WBITS), Z_OK);
  std::string out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(gz.data()));
  z.avail_in = static_cast<uInt>(gz.size());
  int r;
  do {
    char buf[4096];
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof buf;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(buf, sizeof buf - z.avail_out);
  } while (r == Z_OK);
  EXPECT_EQ(r, Z_STREAM_END);
  inflateEnd(&z);
  return out;
}

std::string ZlibGzip(const std::string& plain, int level) {
  z_stream z{};
  // Level, memory use and strategy differ from those in FreshGzip below, because Open has to
  // accept a valid gzip stream whatever settings made it.
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_FILTERED), Z_OK);
  // deflateBound gives the largest possible size, which lets one call with Z_FINISH complete the
  // stream.
  std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::string Pipe(const std::string& command, const std::string& input) {
  // The input goes through a temporary file because popen offers a pipe in one direction, used
  // here for the output. mkstemp replaces the six X with a unique name.
  char path[] = "/tmp/wire_gzXXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  fwrite(input.data(), 1, input.size(), f);
  // Closing flushes the data, so this has to happen before the command starts to read the file.
  fclose(f);
  std::string out;
  FILE* p = popen((command + " < " + path).c_str(), "r");
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << command;
  std::remove(path);
  return out;
}

std::string Sample(size_t n) {
  std::string s;
  uint32_t x = 7;
  for (size_t i = 0; i < n; ++i) {
    x = x * 1664525 + 1013904223;
    s.push_back(static_cast<char>(i % 4 ? 'a' + (x >> 20) % 20 : x >> 24));
  }
  return s;
}

// The parameter is the length of the plain text.
class WireSealingCrossCheck : public ::testing::TestWithParam<size_t> {};

TEST_P(WireSealingCrossCheck, OurSealOpensWithOpenSslAndGunzip) {
  const std::string plain = Sample(GetParam());
  ByteString sealed;
  ASSERT_TRUE(Seal(plain, sealed));
  // OpenSSL removes the encryption and padding, leaving the gzip stream for two separate
  // decompressors.
  const std::string gz = OpenSslCbc(std::string(sealed.view()), false);
  ASSERT_NE(gz, "<bad padding>");
  EXPECT_TRUE(ZlibGunzip(gz) == plain);
  EXPECT_TRUE(Pipe("gzip -dc", gz) == plain);
}

TEST_P(WireSealingCrossCheck, TheirSealOpensWithOurs) {
  const std::string plain = Sample(GetParam());
  for (const std::string& gz :
       std::vector<std::string>{ZlibGzip(plain, 9), Pipe("gzip -c -n", plain)}) {
    // The roles are swapped: OpenSSL encrypts streams from zlib and from the gzip program, and
    // Open has to accept both.
    const std::string sealed = OpenSslCbc(gz, true);
    ByteString back;
    ASSERT_TRUE(Open(sealed, back));
    EXPECT_TRUE(back.view() == plain);
  }
}

// zlib's own stream with our settings, set up afresh for each text.
std::string FreshGzip(const std::string& plain) {
  z_stream z{};
  EXPECT_EQ(
      deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY),
      Z_OK);
  std::string out(deflateBound(&z, static_cast<uLong>(plain.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Streams are reused between texts: whatever the one before left (a long
// text's window, a short one's state), each text compresses to the bytes of
// a new stream, on any thread and with several at once.
TEST(WireGzip, EveryTextCompressesAsWithANewStream) {
  // Long and short texts alternate so that a stream is reused right after one of a very different
  // size.
  const size_t sizes[] = {70000, 0, 1, 300, 16384, 5, 200000, 17, 1000};
  // The shift rotates the starting point, so the threads work on different sizes at the same time:
  // shift 2 starts with 1 byte, shift 3 with 300.
  auto check = [&sizes](int shift) {
    for (int round = 0; round < 3; ++round) {
      for (size_t i = 0; i < std::size(sizes); ++i) {
        const std::string plain = Sample(sizes[(i + shift) % std::size(sizes)]);
        ByteString gz;
        ASSERT_TRUE(GzipCompress(plain, gz));
        EXPECT_TRUE(gz.view() == FreshGzip(plain)) << plain.size() << " bytes";
      }
    }
  };
  check(0);
  std::vector<std::thread> threads;
  for (int t = 0; t < 6; ++t) threads.emplace_back(check, t);
  // The threads must end before this function does, since the lambda refers to the local sizes
  // array.
  for (auto& t : threads) t.join();
}

// 15, 16 and 17 surround the block size, and 70000 is longer than the 32 KB window of deflate.
INSTANTIATE_TEST_SUITE_P(Sizes, WireSealingCrossCheck,
                         ::testing::Values(0, 1, 15, 16, 17, 1000, 16384, 70000));

}  // namespace
