#pragma once

namespace dovaze {

class TaggedWriter;
class TaggedReader;

// Base of every encodable structure: fields go out and come back in
// increasing tag order, and both directions return a codec status.
class TaggedStruct {
 public:
  virtual ~TaggedStruct() = default;
  virtual const char* class_name() const = 0;
  virtual int write_to(TaggedWriter& writer) const = 0;
  virtual int read_from(TaggedReader& reader) = 0;
};

}  // namespace dovaze
