// A build without libpq (zh_collector.exe): the SQLite store only.
#include "store.h"

namespace collector {

const bool kPostgresBuiltIn = false;

std::unique_ptr<EventStore> OpenPostgresStore(const std::string&, std::string& error) {
  error =
      "this zh_collector is built without PostgreSQL; give --store an SQLite file, or run the "
      "Linux build for a PostgreSQL store";
  return nullptr;
}

}  // namespace collector
