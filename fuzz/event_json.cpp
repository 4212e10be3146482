// The store's flat JSON reader and writer against nlohmann::json, which wrote
// and read the stored rows before them: any difference is a finding. The
// input is read as a stored row, and split at its first NUL byte into a key
// and a value to be written.
#include "report/storage/event_json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>

namespace {

std::optional<dovaze::EventParams> LibraryRead(std::string_view text) {
  auto doc = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  dovaze::EventParams params;
  for (auto& [k, v] : doc.items()) {
    if (!v.is_string()) return std::nullopt;
    params[k] = v.get<std::string>();
  }
  return params;
}

std::string LibraryText(const std::string& s) {
  return nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (dovaze::JsonToParams(text) != LibraryRead(text)) std::abort();

  const size_t cut = text.find('\0');
  const std::string key(text.substr(0, cut));
  const std::string value(cut == std::string_view::npos ? "" : text.substr(cut + 1));
  const std::string written = dovaze::ParamsToJson({{key, value}});
  if (written != "{" + LibraryText(key) + ":" + LibraryText(value) + "}") std::abort();
  if (dovaze::JsonToParams(written) != LibraryRead(written) || !dovaze::JsonToParams(written))
    std::abort();
  return 0;
}
