#include "installer/installer_context.h"
#include "reporting/companion.h"
#include "reporting/host_facts.h"
#include "reporting/report_fields.h"

namespace zh {

FieldSources HostFieldSources() {
  return {NowMs, ReadOsVersionNumber, ReadDiskSerial, ReadCompanionText, ReadAdapterText};
}

}  // namespace zh
