/*
 * Turns host strings into IPv4 addresses in two steps: strict parsing of dotted text, then a
 * lookup for names. Lookups are counted as differences in HostLookupsStarted, because that counter
 * and the kept answer outlive a single call and carry over between tests.
 */
#include "report/upload/host_lookup.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint32_t Address(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t address;
  std::memcpy(&address, bytes, sizeof address);
  return address;
}

TEST(HostLookup, DottedAddressesAreReadNotLookedUp) {
  struct Case {
    const char* text;
    bool dotted;
    uint32_t address;
  } cases[] = {
      {"127.0.0.1", true, Address(127, 0, 0, 1)},
      {"10.213.0.2", true, Address(10, 213, 0, 2)},
      {"255.255.255.255", true, Address(255, 255, 255, 255)},
      {"0.0.0.0", true, 0},
      {"256.0.0.1", false, 0},
      {"1.2.3", false, 0},
      {"1.2.3.4.5", false, 0},
      {"1..2.3", false, 0},
      {".1.2.3", false, 0},
      {"1.2.3.", false, 0},
      {"0001.2.3.4", false, 0},
      {"1.2.3.4 ", false, 0},
      {"", false, 0},
      {"collect.example.com", false, 0},
      {"localhost", false, 0},
  };
  for (const Case& c : cases) {
    uint32_t address = 0xDEADBEEF;
    EXPECT_EQ(dovaze::ParseDottedIPv4(c.text, address), c.dotted) << c.text;
    if (c.dotted) {
      EXPECT_EQ(address, c.address) << c.text;
    }
  }
  const unsigned before = dovaze::HostLookupsStarted();
  EXPECT_EQ(dovaze::LookUpHost("127.0.0.1", 0), Address(127, 0, 0, 1));
  EXPECT_EQ(dovaze::HostLookupsStarted(), before);
}

// A name is looked up once per run, and the answer serves every upload of it.
TEST(HostLookup, OneLookupPerRun) {
  dovaze::ForgetHostLookup();
  const unsigned before = dovaze::HostLookupsStarted();
  // The wait only bounds a resolver that does not answer; the local name
  // answers at once.
  EXPECT_EQ(dovaze::LookUpHost("localhost", 20000), Address(127, 0, 0, 1));
  // With a wait of 0 the answer has to be the one already kept.
  EXPECT_EQ(dovaze::LookUpHost("localhost", 0), Address(127, 0, 0, 1));
  EXPECT_EQ(dovaze::LookUpHost("localhost", 20000), Address(127, 0, 0, 1));
  EXPECT_EQ(dovaze::HostLookupsStarted(), before + 1);
  dovaze::ForgetHostLookup();
  EXPECT_EQ(dovaze::LookUpHost("localhost", 20000), Address(127, 0, 0, 1));
  EXPECT_EQ(dovaze::HostLookupsStarted(), before + 2);
  dovaze::ForgetHostLookup();
}

}  // namespace
