// MakeDovazeRequest and ParseDovazeResponse against a floor: the same gzip
// and AES-128-CBC work done directly with zlib and OpenSSL on the same bytes.
// Prints ours/floor for each case after the run: medians of 9 repetitions.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "build_settings.h"
#include "core_bench_support.h"
#include "report/service/service_side.h"
#include "report/wire/codec/tagged_reader.h"
#include "report/wire/dovaze_wire.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/packets.h"
#include "report/wire/sealing/sealing.h"

namespace {

using namespace dovaze;

// The frames MakeCase builds and the calls BM_MakeDovazeRequest times share these fields, so the
// floor compresses and encrypts the same kind of packet as the measured call.
const RequestFields kFields{zh::settings::kAppKey, "", ""};

// A linear congruential generator, so a given seed yields the same text on every run and the input
// sizes don't drift. The uint32_t product wraps modulo 2^32 by design. Seed 1 becomes 1103527590,
// whose upper half is 16838; modulo 68 that is 42, the letter 'q'.
std::string Text(uint32_t seed, size_t n) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.:/ ";
  std::string s;
  for (size_t i = 0; i < n; ++i) {
    seed = seed * 1103515245 + 12345;
    // The shift drops the low bits, which repeat with short periods in such a generator. The - 1
    // keeps the terminating NUL of the literal out of the choice.
    s.push_back(kAlphabet[(seed >> 16) % (sizeof kAlphabet - 1)]);
  }
  return s;
}

// About 20 report fields, under 1 KiB of parameter text.
std::map<std::string, std::string> TypicalParams() {
  std::map<std::string, std::string> p = {
      {"A3", "5f1c2a9e0b7d4c3a8e6f1b2d3c4a5e6f"},
      {"event_code", "install_end"},
      {"os_version", "10.0.19045"},
      {"app_version", "3.4.1.2203"},
      {"channel", "official"},
      {"install_dir", "C:\\Program Files\\Zarazi"},
      {"time_consume", "48213"},
      {"report_count", "1"},
      {"sdk_id", "a8f0c2e4"},
      {"result", "0"},
  };
  for (int i = 0; i < 10; ++i) p["field_" + std::to_string(i)] = Text(i, 40);
  return p;
}

// Parameter text that makes a frame of about 60 KiB.
std::map<std::string, std::string> LargeParams() {
  std::map<std::string, std::string> p;
  // With 68 possible characters each carries about 6.1 bits of its 8, so gzip can save only about
  // a quarter: 74,000 characters still leave a frame in the range of 60 KiB.
  for (int i = 0; i < 74; ++i) p["big_" + std::to_string(i)] = Text(1000 + i, 1000);
  return p;
}

// Drops two bytes at each end of the frame and decodes the package between them, so the frame must
// be at least 4 bytes long. The body is copied out because the package is a local.
std::string SealedBodyOf(std::string_view frame, bool response) {
  TaggedReader r;
  r.SetBuffer(frame.substr(2, frame.size() - 4));
  if (response) {
    SocketResponsePackage p;
    p.read_from(r);
    return std::string(p.body.view());
  }
  SocketRequestPackage p;
  p.read_from(r);
  return std::string(p.body.view());
}

struct Case {
  std::map<std::string, std::string> params;
  std::string request_frame;
  std::string attribute;  // the encoded AttributePacket the request seals
  std::string response_frame;
  std::string response_body;  // its sealed body
};

// Builds the request first, then opens its sealed body again to recover the plain attribute bytes:
// FloorSeal thus starts from what the real request sealed. The response body stays sealed, since
// undoing that is FloorOpen's job. The fixed timestamp keeps the case repeatable.
Case MakeCase(std::map<std::string, std::string> params, size_t answer_text) {
  Case c;
  c.params = std::move(params);
  BuildRequestFrame("install_end", c.params, kFields, 1700000000000, c.request_frame);
  ByteString plain;
  Open(SealedBodyOf(c.request_frame, false), plain);
  c.attribute = std::string(plain.view());
  BuildResponseFrame(0, c.response_frame, Text(7, answer_text));
  c.response_body = SealedBodyOf(c.response_frame, true);
  return c;
}

// Built on the first call and kept until exit. The benchmarks call Pick before their timing loop,
// so this setup is not measured.
const Case& Typical() {
  static const Case c = MakeCase(TypicalParams(), 0);
  return c;
}
const Case& Large() {
  static const Case c = MakeCase(LargeParams(), 78000);
  return c;
}
const Case& Pick(const benchmark::State& s) { return s.range(0) ? Large() : Typical(); }

const unsigned char* Key() {
  return reinterpret_cast<const unsigned char*>(zh::settings::kPayloadKey);
}

struct CtxFree {
  void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};

std::string FloorSeal(const std::string& plain) {
  z_stream z{};
  // Window bits 31 are 15 for a 32 KiB window plus 16 for a gzip header and trailer instead of
  // zlib's own.
  deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  z.avail_in = static_cast<uInt>(plain.size());
  std::string gz;
  unsigned char chunk[16384];
  // A completely filled chunk means more output may be pending. 40,000 compressed bytes take three
  // rounds: 16,384, 16,384 and 7,232, and the last leaves room and ends the loop.
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    deflate(&z, Z_FINISH);
    gz.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
  } while (z.avail_out == 0);
  deflateEnd(&z);
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  // The same 16 bytes serve as key and as initialisation vector, here and in FloorOpen; the two
  // must agree or the first block decrypts wrongly.
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, Key(), Key());
  // Padding adds 1 to 16 bytes, so 16 spare bytes always suffice: 100 bytes of gzip become 112,
  // and the resize below trims the 116 allocated.
  std::string out(gz.size() + 16, '\0');
  int n = 0, tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  EVP_EncryptUpdate(ctx.get(), o, &n, reinterpret_cast<const unsigned char*>(gz.data()),
                    static_cast<int>(gz.size()));
  EVP_EncryptFinal_ex(ctx.get(), o + n, &tail);  // PKCS#7, like ours
  out.resize(static_cast<size_t>(n + tail));
  return out;
}

std::string FloorOpen(const std::string& sealed) {
  std::unique_ptr<EVP_CIPHER_CTX, CtxFree> ctx(EVP_CIPHER_CTX_new());
  EVP_DecryptInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, Key(), Key());
  // With padding off, the update call releases the last block too and no final call is needed. The
  // padding bytes stay behind the gzip stream, where inflate stops at the trailer and never reads
  // them.
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string gz(sealed.size(), '\0');
  int n = 0;
  EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(gz.data()), &n,
                    reinterpret_cast<const unsigned char*>(sealed.data()),
                    static_cast<int>(sealed.size()));
  z_stream z{};
  inflateInit2(&z, 31);
  z.next_in = reinterpret_cast<Bytef*>(gz.data());
  z.avail_in = static_cast<uInt>(n);
  std::string out;
  unsigned char chunk[16384];
  int r;
  // Continues only while a chunk was filled and inflate reports Z_OK; the end of the stream or an
  // error stops it.
  do {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    r = inflate(&z, Z_NO_FLUSH);
    out.append(reinterpret_cast<char*>(chunk), sizeof chunk - z.avail_out);
  } while (z.avail_out == 0 && r == Z_OK);
  inflateEnd(&z);
  return out;
}

void Label(benchmark::State& s, const Case& c, bool request) {
  const size_t frame = request ? c.request_frame.size() : c.response_frame.size();
  s.SetLabel((s.range(0) ? "large, frame " : "typical, frame ") + std::to_string(frame) + " B");
}

// The string lives outside the loop, so its capacity can be reused between iterations, while
// FloorSeal allocates its buffers anew each time.
void BM_MakeDovazeRequest(benchmark::State& s) {
  const Case& c = Pick(s);
  std::string content;
  for (auto _ : s) {
    content.clear();
    if (!MakeDovazeRequest("install_end", c.params, content, kFields)) s.SkipWithError("failed");
    benchmark::DoNotOptimize(content.data());
  }
  Label(s, c, true);
}

void BM_FloorRequest(benchmark::State& s) {
  const Case& c = Pick(s);
  for (auto _ : s) benchmark::DoNotOptimize(FloorSeal(c.attribute));
  Label(s, c, true);
}

// Seal alone on the floor's bytes: separates sealing from packet building.
void BM_Seal(benchmark::State& s) {
  const Case& c = Pick(s);
  for (auto _ : s) {
    ByteString sealed;
    if (!Seal(c.attribute, sealed)) s.SkipWithError("failed");
    benchmark::DoNotOptimize(sealed.data());
  }
  Label(s, c, true);
}

void BM_ParseDovazeResponse(benchmark::State& s) {
  const Case& c = Pick(s);
  for (auto _ : s) {
    int32_t code = -1;
    if (!ParseDovazeResponse(c.response_frame, code)) s.SkipWithError("failed");
    benchmark::DoNotOptimize(code);
  }
  Label(s, c, false);
}

// Covers decryption and decompression only; the frame and packet decoding in ParseDovazeResponse
// is what the ratio shows on top.
void BM_FloorResponse(benchmark::State& s) {
  const Case& c = Pick(s);
  for (auto _ : s) benchmark::DoNotOptimize(FloorOpen(c.response_body));
  Label(s, c, false);
}

// Arg(0) selects the typical case and Arg(1) the large one. The argument becomes part of the
// registered name, such as "BM_Seal/0", and main pairs results by those strings, so a rename must
// be made in both places. BM_Seal has no pair there.
BENCHMARK(BM_MakeDovazeRequest)->Arg(0)->Arg(1);
BENCHMARK(BM_FloorRequest)->Arg(0)->Arg(1);
BENCHMARK(BM_Seal)->Arg(0)->Arg(1);
BENCHMARK(BM_ParseDovazeResponse)->Arg(0)->Arg(1);
BENCHMARK(BM_FloorResponse)->Arg(0)->Arg(1);

}  // namespace

int main(int argc, char** argv) {
  // zlib's per-call state is a few 64 KiB blocks; without this glibc hands
  // them back to the system after each call or not, depending on what else
  // sits on the heap, and the page faults swamp both sides of the ratio.
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  mallopt(M_MMAP_THRESHOLD, 256 << 20);
  // Single runs differ by a third from one to the next: medians of several.
  return core_bench::RunWithRatios(
      argc, argv,
      {{"BM_MakeDovazeRequest/0", "BM_FloorRequest/0", "MakeDovazeRequest, typical", nullptr, 1.3},
       {"BM_MakeDovazeRequest/1", "BM_FloorRequest/1", "MakeDovazeRequest, large", nullptr, 1.1},
       {"BM_ParseDovazeResponse/0", "BM_FloorResponse/0", "ParseDovazeResponse, typical", nullptr,
        1.3},
       {"BM_ParseDovazeResponse/1", "BM_FloorResponse/1", "ParseDovazeResponse, large", nullptr,
        1.1}},
      9);
}
