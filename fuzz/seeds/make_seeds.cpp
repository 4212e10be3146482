// Writes the seed corpus: make_fuzz_seeds fuzz/corpus (valid frames, packets, sealed bodies).
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "report/service/service_side.h"
#include "report/wire/codec/tagged_reader.h"
#include "report/wire/dovaze_wire.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/packets.h"
#include "report/wire/sealing/sealing.h"
using namespace dovaze;
// Set by main from its first argument before the first Put.
static std::string root;
// Writes one seed as root/dir/name, replacing a file already there. Binary mode keeps line-feed
// bytes from being expanded on Windows.
static void Put(const std::string& dir, const std::string& name, const std::string& bytes) {
  std::filesystem::create_directories(root + "/" + dir);
  FILE* f = fopen((root + "/" + dir + "/" + name).c_str(), "wb");
  fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
}
// Parses content as a response or request socket package and returns its body after Open; the body
// as it stood before Open goes to sealed. One frame thus yields seeds for both the open and the
// attribute_packet folders.
static std::string OpenBody(const std::string& content, bool response, std::string* sealed) {
  TaggedReader r;
  r.SetBuffer(content);
  ByteString body;
  if (response) {
    SocketResponsePackage p;
    p.read_from(r);
    body.Assign(p.body.view());
  } else {
    SocketRequestPackage p;
    p.read_from(r);
    body.Assign(p.body.view());
  }
  *sealed = std::string(body.view());
  ByteString plain;
  Open(body.view(), plain);
  return std::string(plain.view());
}
int main(int, char** argv) {
  root = argv[1];
  RequestFields f{"0ZRZ1DEV2APP3KEY", "", ""};
  std::map<std::string, std::string> typical;
  for (int i = 0; i < 20; ++i)
    typical["key_" + std::to_string(i)] = "value|" + std::to_string(i * 37) + "&x=y";
  // No parameters, a single one, and twenty whose values hold the characters |, & and =.
  const std::pair<const char*, std::map<std::string, std::string>> reqs[] = {
      {"empty", {}}, {"one", {{"a", "1"}}}, {"typical", typical}};
  for (auto& [name, params] : reqs) {
    std::string frame;
    BuildRequestFrame("install_start", params, f, 1700000000000, frame);
    Put("decode_request", name, frame);
    std::string_view content;
    UnframeContent(frame, content);
    std::string sealed;
    std::string attr = OpenBody(std::string(content), false, &sealed);
    Put("attribute_packet", std::string("request_") + name, attr);
    Put("open", std::string("request_") + name, sealed);
    // reader: a script reading the socket package fields, then the content.
    std::string script = std::string("\x03\x87\x00\x86\x01\x8c\x02", 7) + std::string(content);
    // The explicit length 7 keeps the zero bytes inside the literal and matches the reader's
    // layout: one count byte plus two for each of 3 steps.
    Put("reader", std::string("socket_") + name, script);
    // A script reading an attribute packet's fields.
    std::string a2 =
        std::string(
            "\x0a\x82\x01\x00\x02\x03\x03\x83\x04\x85\x05\x85\x06\x86\x07\x03\x08\x07\x09\x07\x0a",
            21) +
        attr.substr(4);
    // Same layout with 10 steps, so 1 + 2 * 10 = 21 bytes. The first 4 bytes of the attribute
    // packet are left out; substr throws if there are fewer.
    Put("reader", std::string("attribute_") + name, a2);
  }
  for (int code : {0, -1, 127}) {
    for (const char* extra : {"", "some answer text"}) {
      std::string frame;
      BuildResponseFrame(static_cast<int8_t>(code), frame, extra);
      const std::string name = "code" + std::to_string(code) + (*extra ? "_text" : "");
      Put("parse_response", name, frame);
      // The response frame is cut by hand, two bytes from the front and two from the end: a
      // 20-byte frame gives OpenBody bytes 2 to 17.
      std::string sealed;
      std::string attr = OpenBody(frame.substr(2, frame.size() - 4), true, &sealed);
      Put("attribute_packet", "response_" + name, attr);
      Put("open", "response_" + name, sealed);
    }
  }
  Put("parse_response", "short", "\x00\x04\r\n");
  Put("reader", "struct",
      std::string("\x02\x8a\x00\x8b\x00", 5) + std::string("\x0a\x00\xff\x11\x01\x2c\x0b", 7));
  return 0;
}
