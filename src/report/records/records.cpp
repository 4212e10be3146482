/*
 * Builds a report request from texts moved into it, with an uploader picked by the stored
 * transport type.
 */
#include "report/records/records.h"

#include "report/records/stored_config.h"
#include "report/upload/uploader.h"

namespace dovaze {

std::shared_ptr<DovazeRequest> DovazeRequest::Create(std::string event_code, Bytes content,
                                                     EventParams params) {
  // The constructor is private, so std::make_shared could not call it.
  std::shared_ptr<DovazeRequest> request(new DovazeRequest());
  request->event_code = std::move(event_code);
  request->content = std::move(content);
  request->params = std::move(params);
  request->uploader = MakeUploader(StoredConfig().transport_type);
  return request;
}

}  // namespace dovaze
