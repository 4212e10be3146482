/*
 * Bundles the host-reading functions, without calling them, in the order FieldSources expects.
 */
#include "companion.h"
#include "host_facts.h"
#include "installer_context.h"
#include "report_fields.h"

namespace zh {

FieldSources HostFieldSources() {
  return {NowMs, ReadOsVersionNumber, ReadDiskSerial, ReadCompanionText, ReadAdapterText};
}

}  // namespace zh
