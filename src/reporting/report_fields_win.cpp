/*
 * Binds the report code to this machine's readers. Both objects are built at first use, and the
 * environment's copy of the sources shares the facts already kept by ReadOnce.
 */
#include "installer/installer_context.h"
#include "reporting/companion.h"
#include "reporting/host_facts.h"
#include "reporting/report_dir.h"
#include "reporting/report_fields.h"

namespace zh {

const FieldSources& HostFieldSources() {
  // The initialisers follow the member order of FieldSources.
  static const FieldSources sources =
      ReadOnce({NowMs, ReadOsVersionNumber, ReadDiskSerial, ReadCompanionText, ReadAdapterText});
  return sources;
}

const SendEnvironment& HostSendEnvironment() {
  static const SendEnvironment environment{PrepareReportDirectory, HostFieldSources()};
  return environment;
}

}  // namespace zh
