// Runs a script of reader operations over the rest of the input. Byte 0 is
// the number of steps (up to 15); each step is an operation byte and a tag.
#include <cstddef>
#include <cstdint>

#include "report/wire/codec/item_array.h"
#include "report/wire/codec/tagged_reader.h"
#include "report/wire/packets/packets.h"

namespace {

using namespace dovaze;

// The low four bits of op pick the read and the top bit makes the field required; bits 4 to 6 are
// ignored, so 0x8A and 0xFA both read a required EventRecord. The targets are built anew for each
// step and their values dropped, so only the reader's state carries over to the next step.
void Step(TaggedReader& r, uint8_t op, uint8_t tag) {
  const bool required = op & 0x80;
  int8_t c;
  bool b;
  int16_t s;
  int32_t i;
  int64_t l;
  ByteString text;
  PairArray pairs("string", "string");
  ItemArray items("x");
  EventRecord record;
  ResponsePackage response;
  switch (op & 0x0F) {
    case 0:
      r.ReadChar(c, tag, required);
      break;
    case 1:
      r.ReadBool(b, tag, required);
      break;
    case 2:
      r.ReadShort(s, tag, required);
      break;
    case 3:
      r.ReadInt32(i, tag, required);
      break;
    case 4:
      r.ReadInt64(l, tag, required);
      break;
    case 5:
      r.ReadString(text, tag, required);
      break;
    case 6:
      r.ReadBytes(text, tag, required);
      break;
    case 7:
      r.ReadRawMap(pairs, tag, required);
      break;
    case 8:
      r.ReadBytesMap(pairs, tag, required);
      break;
    case 9:
      r.ReadList(items, tag, required);
      break;
    case 10:
      r.ReadStruct(record, tag, required);
      break;
    case 11:
      r.ReadStruct(response, tag, required);
      break;
    case 12:
      r.SkipToTag(tag);
      break;
    case 13:
      r.SkipToStructEnd();
      break;
    case 14:
      // Here the tag byte serves as a field type instead, cut to 0 to 15.
      r.SkipField(static_cast<FieldType>(tag & 0x0F));
      break;
    default:
      r.rewind();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const size_t steps = data[0] & 0x0F;
  // The steps take two bytes each after the count: 3 steps need at least 7 bytes, and the reader
  // starts at byte 7. Exactly 7 gives it an empty buffer.
  if (size < 1 + 2 * steps) return 0;
  TaggedReader r;
  r.SetBuffer(data + 1 + 2 * steps, static_cast<int64_t>(size - 1 - 2 * steps));
  for (size_t k = 0; k < steps; ++k) Step(r, data[1 + 2 * k], data[2 + 2 * k]);
  return 0;
}
