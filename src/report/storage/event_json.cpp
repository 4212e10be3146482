#include "report/storage/event_json.h"

#include <nlohmann/json.hpp>

namespace dovaze {

std::string ParamsToJson(const EventParams& params) {
  nlohmann::json object = nlohmann::json::object();
  for (const auto& [key, value] : params) object[key] = value;
  return object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<EventParams> JsonToParams(std::string_view text) {
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
  EventParams params;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_string()) return std::nullopt;
    params[it.key()] = it.value().get<std::string>();
  }
  return params;
}

}  // namespace dovaze
