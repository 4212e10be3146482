// The machine facts of the report fields are read once per process, however
// many field sets are built; the clock and the companion library every time.
#include <gtest/gtest.h>

#include <stdexcept>

#include "reporting/report_fields.h"

namespace {

// How often each reader ran; the tests compare these with the number of field sets built.
struct Counts {
  int clock = 0, os = 0, serial = 0, companion = 0, adapters = 0;
};

// The readers keep a reference to n, so it must outlive the sources and every copy of them. Their
// order has to follow the members of FieldSources.
zh::FieldSources Counting(Counts& n) {
  return {[&n] {
            ++n.clock;
            // Each reading differs from the last by one, so a cached clock would show up as equal
            // time stamps.
            return int64_t(1700000000000) + n.clock;
          },
          [&n] {
            ++n.os;
            return 10100000u;
          },
          [&n] {
            ++n.serial;
            return std::string("WD-1");
          },
          [&n](const std::wstring&) {
            ++n.companion;
            return std::optional<std::string>("sdk");
          },
          [&n] {
            ++n.adapters;
            return std::string("00-1a-2b-3c-4d-5e");
          }};
}

zh::InstallerContext Context() {
  zh::InstallerContext c;
  c.currentVersion = L"3.8.0";
  c.currentInstallVersionDir = L"C:\\Zarazi\\3.8.0";
  return c;
}

TEST(ReportFieldsOnce, MachineFactsReadOnceOverManySends) {
  Counts n;
  // All the sets must share this one object, as the remembered values belong to the sources made
  // here.
  const zh::FieldSources sources = zh::ReadOnce(Counting(n));
  dovaze::EventParams first, third;
  zh::SetDefaultDataFields(first, Context(), sources);
  dovaze::EventParams second;
  zh::SetDefaultDataFields(second, Context(), sources);
  // Asks for the version once more outside the sets; the count still has to stay at 1.
  zh::PluginDataFields(Context(), sources.osVersion());
  zh::SetDefaultDataFields(third, Context(), sources);
  EXPECT_EQ(n.os, 1);
  EXPECT_EQ(n.serial, 1);
  EXPECT_EQ(n.adapters, 1);
  // Two readings for each of three sets.
  EXPECT_EQ(n.clock, 6);  // time_stamp and time_consume of every set
  EXPECT_EQ(n.companion, 3);
  for (const auto* f : {&first, &third}) {
    EXPECT_EQ(f->at("os_ver"), "10100000");
    EXPECT_EQ(f->at("device_id"), "WD-1");
    EXPECT_EQ(f->at("mac"), "00-1a-2b-3c-4d-5e");
  }
  EXPECT_NE(first.at("time_stamp"), third.at("time_stamp"));
}

TEST(ReportFieldsOnce, AFactNeverAskedForIsNeverRead) {
  Counts n;
  // Wrapping the readers must not run them: the adapter count stays 0 because no field of these
  // two sets asks for it, while the serial is read once and reused.
  const zh::FieldSources sources = zh::ReadOnce(Counting(n));
  zh::InstallerContext overseas = Context();
  overseas.overseasFlag = true;  // no "mac" field
  dovaze::EventParams fields;
  zh::SetDefaultDataFields(fields, overseas, sources);
  zh::SetDefaultDataFields(fields, overseas, sources);
  EXPECT_EQ(n.adapters, 0);
  EXPECT_EQ(n.serial, 1);
}

TEST(ReportFieldsOnce, AReadThatThrowsIsTriedAgain) {
  int calls = 0;
  Counts n;
  zh::FieldSources readers = Counting(n);
  // Fails on the first call only. The exception must reach the caller without being remembered as
  // a result: call one throws, call two reads "WD-2", and the third request is answered from
  // memory, so the count ends at 2.
  readers.diskSerial = [&calls]() -> std::string {
    if (++calls == 1) throw std::runtime_error("device busy");
    return "WD-2";
  };
  const zh::FieldSources sources = zh::ReadOnce(readers);
  EXPECT_THROW(sources.diskSerial(), std::runtime_error);
  EXPECT_EQ(sources.diskSerial(), "WD-2");
  EXPECT_EQ(sources.diskSerial(), "WD-2");
  EXPECT_EQ(calls, 2);
}

}  // namespace
