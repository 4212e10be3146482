#include "report/storage/event_json.h"

#include <nlohmann/json.hpp>

namespace dovaze {

// Each text written by the library's own escaping (invalid UTF-8 replaced),
// the object around them by hand: a map of texts needs no document.
std::string ParamsToJson(const EventParams& params) {
  std::string out = "{";
  for (const auto& [key, value] : params) {
    if (out.size() > 1) out += ',';
    out += nlohmann::json(key).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    out += ':';
    out += nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  }
  return out += '}';
}

namespace {

// Read as events, not into a document: a stored map is one object of texts,
// and anything else (a number, a nested value) ends the read as damage. The
// document type's parser would link a second copy of much of the library.
struct FlatTextObject {
  using json = nlohmann::json;
  EventParams params;
  std::string pending;
  int depth = 0;

  bool null() { return false; }
  bool boolean(bool) { return false; }
  bool number_integer(json::number_integer_t) { return false; }
  bool number_unsigned(json::number_unsigned_t) { return false; }
  bool number_float(json::number_float_t, const json::string_t&) { return false; }
  bool string(json::string_t& value) {
    if (depth != 1) return false;
    params[pending] = std::move(value);
    return true;
  }
  bool binary(json::binary_t&) { return false; }
  bool start_object(std::size_t) { return ++depth == 1; }
  bool key(json::string_t& name) {
    pending = std::move(name);
    return true;
  }
  bool end_object() { return depth-- == 1; }
  bool start_array(std::size_t) { return false; }
  bool end_array() { return false; }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) {
    return false;
  }
};

}  // namespace

std::optional<EventParams> JsonToParams(std::string_view text) {
  FlatTextObject reader;
  // The text parser alone: the public entry point also brings in the
  // library's binary formats. Strict: nothing may follow the object.
  using Parser = nlohmann::detail::parser<
      nlohmann::json, nlohmann::detail::iterator_input_adapter<std::string_view::const_iterator>>;
  Parser parser(nlohmann::detail::input_adapter(text.begin(), text.end()), nullptr, false);
  if (!parser.sax_parse(&reader, true) || reader.depth != 0) return std::nullopt;
  return std::move(reader.params);
}

}  // namespace dovaze
