/*
 * Takes a request frame apart layer by layer and builds the frame that answers one. Decoding goes
 * from the frame to the socket package, opens its sealed body, finds "detail" in the attribute
 * packet and reads the request and its event records from there. Building goes the other way, from
 * a response package out to the frame. On both paths the first step that fails ends the work with
 * false.
 */
#include "report/service/service_side.h"

#include <new>

#include "report/wire/codec/tagged_reader.h"
#include "report/wire/codec/tagged_writer.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/packets.h"
#include "report/wire/packets/param_text.h"
#include "report/wire/sealing/sealing.h"

namespace dovaze {

namespace {

constexpr std::string_view kDetail = "detail";

// Returns false in every case, so a failing step can record its reason and leave in one statement.
// A null error drops the reason; codec text follows after a colon only when there is some.
bool Fail(std::string* error, std::string_view what, const char* codec_text = nullptr) {
  if (error) {
    error->assign(what);
    if (codec_text && *codec_text) error->append(": ").append(codec_text);
  }
  return false;
}

// Events are appended as they decode, so when the third of five is malformed the first two are
// already in the list although the result is false.
bool DecodeEvents(const ByteString& record_bytes, std::vector<DecodedEvent>& events,
                  std::string* error) {
  TaggedReader reader;
  EventRecordPackage package;
  if (reader.SetBuffer(record_bytes.view()) != CODEC_OK || package.read_from(reader) != CODEC_OK) {
    return Fail(error, "event record package", reader.error_text());
  }
  for (size_t i = 0; i < package.records.count(); ++i) {
    EventRecord record;
    // Each record is a buffer of its own inside the package, so the one reader is pointed at every
    // item in turn.
    if (reader.SetBuffer(package.records.ItemView(i)) != CODEC_OK ||
        reader.ReadStruct(record, 0, true) != CODEC_OK) {
      return Fail(error, "event record", reader.error_text());
    }
    DecodedEvent event;
    event.event_code = std::string(record.event_code.view());
    event.param_text = std::string(record.param_text.view());
    event.event_time_ms = record.event_time_ms;
    if (!ParseParamText(event.param_text, event.params)) return Fail(error, "param_text malformed");
    events.push_back(std::move(event));
  }
  return true;
}

bool Decode(std::string_view frame, DecodedRequest& out, std::string* error) {
  std::string_view content;
  if (!UnframeContent(frame, content)) return Fail(error, "frame length or line end wrong");
  TaggedReader reader;
  SocketRequestPackage socket_package;
  if (reader.SetBuffer(content) != CODEC_OK || socket_package.read_from(reader) != CODEC_OK) {
    return Fail(error, "socket request package", reader.error_text());
  }
  PairArray header("string", "string");
  if (DecodeRawStringMap(socket_package.header, header) != CODEC_OK) {
    return Fail(error, "header is not a string map");
  }
  for (size_t i = 0; i < header.size(); ++i)
    out.header.emplace_back(header.Key(i), header.Value(i));

  ByteString plain;
  if (!Open(socket_package.body.view(), plain)) return Fail(error, "body does not open");
  AttributePacket packet;
  if (packet.Decode(plain.data(), plain.length()) != CODEC_OK) {
    return Fail(error, "attribute packet does not decode");
  }
  std::string_view detail;
  if (packet.data.Find(kDetail, &detail) != CODEC_OK) return Fail(error, "no \"detail\"");
  RequestPackage request;
  if (reader.SetBuffer(detail) != CODEC_OK || reader.ReadStruct(request, 0, true) != CODEC_OK) {
    return Fail(error, "request package", reader.error_text());
  }
  // Copied into owned strings, because request is local and its views would not outlive this call.
  out.app_key = std::string(request.app_key.view());
  out.extra_text_1 = std::string(request.extra_text_1.view());
  out.extra_text_3 = std::string(request.extra_text_3.view());
  out.client_name = std::string(request.client_name.view());
  out.client_version = std::string(request.client_version.view());
  return DecodeEvents(request.record_bytes, out.events, error);
}

}  // namespace

bool DecodeRequestFrame(std::string_view frame, DecodedRequest& out, std::string* error) {
  // Drops what an earlier call left; header pairs and events are appended, so they would otherwise
  // pile up in a reused object.
  out = DecodedRequest{};
  // Running out of memory becomes an ordinary failure with a reason; other exceptions still reach
  // the caller.
  try {
    return Decode(frame, out, error);
  } catch (const std::bad_alloc&) {
    return Fail(error, "out of memory");
  }
}

// The frame argument is not touched before the last step, so a failure in an inner layer leaves
// the caller's string as it was.
bool BuildResponseFrame(int8_t result_code, std::string& frame, std::string_view extra_text) {
  ResponsePackage answer;
  answer.result_code = result_code;
  if (answer.tag3.Assign(extra_text) != CODEC_OK) return false;

  AttributePacket packet;
  packet.version = 3;
  packet.request_id = 1;
  TaggedWriter writer;
  ByteString encoded;
  if (packet.service_name.Assign("test") != CODEC_OK ||
      packet.function_name.Assign("test") != CODEC_OK ||
      writer.WriteStruct(answer, 0) != CODEC_OK ||
      packet.data.Put(kDetail, writer.view()) != CODEC_OK || packet.Encode(encoded) != CODEC_OK) {
    return false;
  }
  SocketResponsePackage socket_package;
  if (!Seal(encoded.view(), socket_package.body)) return false;
  // The same writer encodes the outer package next, so it must let go of the answer, which the
  // packet has already encoded.
  writer.reset();
  if (socket_package.header.Put("wup_version", "3.0") != CODEC_OK ||
      socket_package.write_to(writer) != CODEC_OK) {
    return false;
  }
  return FrameContent(writer.view(), frame);
}

}  // namespace dovaze
