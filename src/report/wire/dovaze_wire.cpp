/*
 * Turns one event into the framed request bytes, and the bytes of an answer into a result code. A
 * request is built from the inside out: event record, record package, request package, attribute
 * packet, sealed body, socket package, frame. Parsing takes the corresponding layers of an answer
 * off from the outside in. Both directions keep their working state in locals, and a failure at
 * one stage ends the call.
 */
#include "report/wire/dovaze_wire.h"

#include <chrono>

#include "report/wire/codec/tagged_reader.h"
#include "report/wire/codec/tagged_writer.h"
#include "report/wire/packets/frame.h"
#include "report/wire/packets/packets.h"
#include "report/wire/packets/param_text.h"
#include "report/wire/sealing/sealing.h"

namespace dovaze {

namespace {

constexpr std::string_view kClientName = "virovar1117";
constexpr std::string_view kClientVersion = "1.1.1.7";
// Sent as both the service name and the function name.
constexpr std::string_view kServiceName = "test";
// Key of the data entry that carries the encoded package, in the request and in the answer alike.
constexpr std::string_view kDetail = "detail";

// Without a NUL, find gives npos and substr keeps the whole text; "ab\0cd" gives "ab". The result
// points into the caller's bytes.
std::string_view UpToNul(std::string_view text) { return text.substr(0, text.find('\0')); }

bool Ok(int status) { return status == CODEC_OK; }

// The record is encoded as a structure field with tag 0, and those bytes become the one item of
// the package's list. The package itself is written by write_to directly, so no structure heads
// surround its fields in record_bytes.
bool EncodeEventRecords(std::string_view event_code,
                        const std::map<std::string, std::string>& params, int64_t event_time_ms,
                        ByteString& record_bytes) {
  EventRecord record;
  // Without parameters param_text stays empty, but the record still carries the field, as an empty
  // string.
  if (!params.empty()) {
    PairArray pairs("string", "string");
    for (const auto& [key, value] : params) {
      if (!Ok(pairs.Put(UpToNul(key), UpToNul(value)))) return false;
    }
    // False here only for lack of memory: the array is not empty.
    if (!BuildParamText(pairs, record.param_text)) return false;
  }
  if (!Ok(record.event_code.Assign(UpToNul(event_code)))) return false;
  record.tag3 = true;
  record.tag4 = -1;
  record.tag5 = -1;
  record.event_time_ms = event_time_ms;

  TaggedWriter writer;
  if (!Ok(writer.WriteStruct(record, 0))) return false;
  EventRecordPackage package;
  if (!Ok(package.records.Append(writer.view()))) return false;
  // Without the reset the package's fields would follow the record's bytes already in the buffer.
  writer.reset();
  if (!Ok(package.write_to(writer))) return false;
  return Ok(record_bytes.Assign(writer.view()));
}

// The fields of the SocketRequestPackage, the frame's content.
bool BuildFrameContent(std::string_view event_code,
                       const std::map<std::string, std::string>& params,
                       const RequestFields& fields, int64_t event_time_ms, TaggedWriter& writer) {
  // writer must come in empty: its first use below appends without a reset.
  RequestPackage request;
  if (!EncodeEventRecords(event_code, params, event_time_ms, request.record_bytes)) return false;
  request.tag0 = 2;
  request.tag5 = 2;
  request.tag7 = 3;
  request.tag8 = 2;
  if (!Ok(request.app_key.Assign(fields.app_key)) ||
      !Ok(request.extra_text_3.Assign(fields.extra_text_3)) ||
      !Ok(request.extra_text_1.Assign(fields.extra_text_1)) ||
      !Ok(request.client_name.Assign(kClientName)) ||
      !Ok(request.client_version.Assign(kClientVersion))) {
    return false;
  }

  AttributePacket packet;
  packet.version = 3;
  packet.request_id = 1;
  ByteString encoded;
  // The order matters: the request has to be in writer before its bytes are put into packet.data,
  // and the data has to be there before Encode. The || chain runs left to right and ends at the
  // first failure.
  if (!Ok(packet.service_name.Assign(kServiceName)) ||
      !Ok(packet.function_name.Assign(kServiceName)) || !Ok(writer.WriteStruct(request, 0)) ||
      !Ok(packet.data.Put(kDetail, writer.view())) || !Ok(packet.Encode(encoded))) {
    return false;
  }

  ByteString sealed;
  if (!Seal(encoded.view(), sealed)) return false;
  SocketRequestPackage socket_package;
  // The request structure is already inside encoded; dropping it here leaves only the socket
  // package's fields for the caller.
  writer.reset();
  return Ok(MakeSealedHeader(sealed.view(), socket_package)) && Ok(socket_package.write_to(writer));
}

}  // namespace

bool BuildRequestFrame(std::string_view event_code,
                       const std::map<std::string, std::string>& params,
                       const RequestFields& fields, int64_t event_time_ms, std::string& content) {
  TaggedWriter writer;
  if (!BuildFrameContent(event_code, params, fields, event_time_ms, writer)) return false;
  // The frame grows in a local string and is swapped in last, so content keeps its old value when
  // a step fails.
  std::string frame;
  if (!FrameContent(writer.view(), frame)) return false;
  content.swap(frame);
  return true;
}

size_t RequestFrameLength(std::string_view event_code,
                          const std::map<std::string, std::string>& params,
                          const RequestFields& fields, int64_t event_time_ms) {
  TaggedWriter writer;
  if (!BuildFrameContent(event_code, params, fields, event_time_ms, writer)) return 0;
  // The 4 stands for what FrameContent adds, two length bytes and CR LF. As FrameContent is not
  // called, 70000 bytes of content give 70004 here, where BuildRequestFrame returns false.
  return writer.view().size() + 4;
}

int64_t RequestTimeMs() {
  using namespace std::chrono;
  // Counting in whole seconds drops the fraction: a clock at 12345 ms gives 12000.
  const int64_t seconds =
      duration_cast<std::chrono::seconds>(system_clock::now().time_since_epoch()).count();
  return seconds * 1000;
}

bool MakeDovazeRequest(std::string_view event_code,
                       const std::map<std::string, std::string>& params, std::string& content,
                       const RequestFields& fields) {
  return BuildRequestFrame(event_code, params, fields, RequestTimeMs(), content);
}

bool ParseDovazeResponse(std::string_view response, int32_t& result_code) {
  // The frame's length and line end are not checked: the server closes the
  // connection after one answer, so the bytes received are the frame.
  if (response.size() < 4) return false;
  TaggedReader reader;
  SocketResponsePackage socket_package;
  // Cuts off the two length bytes in front and the two closing bytes behind. A response of exactly
  // 4 bytes leaves nothing from which a package could be read, and so gives false.
  if (!Ok(reader.SetBuffer(response.substr(2, response.size() - 4))) ||
      !Ok(socket_package.read_from(reader))) {
    return false;
  }
  ByteString plain;
  if (!Open(socket_package.body.view(), plain)) return false;
  AttributePacket packet;
  if (!Ok(packet.Decode(plain.data(), plain.length()))) return false;
  std::string_view detail;
  if (!Ok(packet.data.Find(kDetail, &detail))) return false;
  ResponsePackage answer;
  if (!Ok(reader.SetBuffer(detail)) || !Ok(reader.ReadStruct(answer, 0, true))) return false;
  // Assigned only after the last layer has decoded, so a failure leaves the caller's value alone.
  // The int8_t widens with its sign: the byte FF gives -1.
  result_code = answer.result_code;
  return true;
}

}  // namespace dovaze
