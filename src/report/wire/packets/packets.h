#pragma once

#include <cstdint>

#include "report/wire/codec/byte_string.h"
#include "report/wire/codec/codec_status.h"
#include "report/wire/codec/item_array.h"
#include "report/wire/codec/tagged_struct.h"

namespace dovaze {

// One event.
struct EventRecord final : TaggedStruct {
  ByteString tag0;
  ByteString tag1;
  ByteString event_code;
  bool tag3 = true;
  int64_t tag4 = 0;
  int64_t tag5 = 0;
  ByteString param_text;
  int64_t event_time_ms = 0;
  int32_t tag8 = 0;

  const char* class_name() const override { return "event.EventRecord"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// Encoded EventRecords, each a structure field with tag 0.
struct EventRecordPackage final : TaggedStruct {
  ItemArray records{"event.EventRecord"};

  const char* class_name() const override { return "event.EventRecordPackage"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// One request of this client.
struct RequestPackage final : TaggedStruct {
  int8_t tag0 = 0;
  ByteString app_key;
  ByteString extra_text_3;
  ByteString client_name;
  ByteString client_version;
  int32_t tag5 = 0;
  ByteString record_bytes;  // the EventRecordPackage's fields
  int8_t tag7 = 0;
  int8_t tag8 = 0;
  ByteString tag9;          // written only when non-empty
  ByteString extra_text_1;  // written only when non-empty
  ByteString tag11;         // written only when non-empty

  const char* class_name() const override { return "common.RequestPackage"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// The server's answer; the client looks only at result_code (-1: refused).
struct ResponsePackage final : TaggedStruct {
  int8_t result_code = 0;
  int32_t tag1 = 0;
  ByteString tag2;
  ByteString tag3;
  int8_t tag4 = 0;
  int8_t tag5 = 0;
  int64_t tag6 = 0;
  ByteString tag7;  // written only when non-empty
  ByteString tag8;  // written only when non-empty

  const char* class_name() const override { return "common.ResponsePackage"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// The outer request. After read_from, header holds raw encoded fields (see
// DecodeRawStringMap).
struct SocketRequestPackage final : TaggedStruct {
  PairArray header{"string", "string"};
  ByteString body;  // the sealed AttributePacket

  const char* class_name() const override { return "common.SocketRequestPackage"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// The outer response.
struct SocketResponsePackage final : TaggedStruct {
  int32_t tag0 = 0;
  PairArray header{"string", "string"};
  ByteString body;  // the sealed AttributePacket of the answer
  ByteString tag3;  // written only when non-empty

  const char* class_name() const override { return "common.SocketResponsePackage"; }
  int write_to(TaggedWriter& writer) const override;
  int read_from(TaggedReader& reader) override;
};

// The envelope around a request or response package: top-level fields behind
// a 4-byte big-endian total length, not a structure.
struct AttributePacket {
  int16_t version = 2;
  int8_t tag2 = 0;
  int32_t tag3 = 0;
  int32_t request_id = 0;
  ByteString service_name;
  ByteString function_name;
  ByteString body;  // data, encoded by Encode
  int32_t tag8 = 0;
  PairArray tag9{"string", "string"};
  PairArray tag10{"string", "string"};
  PairArray data{"string", "map<string,list<char>>"};
  uint32_t total_length = 0;  // the prefix seen by Decode

  // The length prefix and the fields; body is rebuilt from data.
  int Encode(ByteString& out);
  int Decode(const void* bytes, size_t length);
};

// Turns a map read with ReadRawMap (encoded string fields) into plain
// key/value strings. CODEC_DECODE_ERROR when an entry is not a string field.
int DecodeRawStringMap(const PairArray& raw, PairArray& out);

}  // namespace dovaze
