/*
 * Pins down how raw machine facts become report values: the version number, the model class, the
 * disk serial and the adapter text. Each test runs a table of fixed inputs through one function,
 * so the results do not depend on the machine running it.
 */
#include "reporting/host_facts.h"

#include <gtest/gtest.h>

namespace {

TEST(OsVersionNumber, TableOfVersions) {
  // The number is 10000000 + major * 10000 + minor * 100 + sp. For 6, 1, 1 that is 10000000 +
  // 60000 + 100 + 1 = 10060101.
  struct Case {
    uint32_t major, minor, sp, number;
  } const cases[] = {
      {10, 0, 0, 10100000},  // Windows 10 and 11 alike
      {6, 1, 1, 10060101},   // Windows 7 SP1
      {6, 3, 0, 10060300},   // Windows 8.1
      {5, 1, 3, 10050103},   // XP SP3
      {0, 0, 0, 10000000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::OsVersionNumber(c.major, c.minor, c.sp), c.number) << c.major << "." << c.minor;
  // Numbers order like versions, so a single comparison with 10100000 separates Windows 10 from
  // 8.1.
  EXPECT_GT(zh::OsVersionNumber(10, 0, 0), 10099999u);
  EXPECT_LT(zh::OsVersionNumber(6, 3, 0), 10100000u);
}

TEST(ModelClass, TableOfProductCodes) {
  // A text may hold several codes, and the order of the tests decides: "G510 Y430" gives 2, not 3.
  // Class 4 means that nothing matched.
  struct Case {
    const wchar_t* code;
    int cls;
  } const cases[] = {
      {L"ThinkPad", 0},
      {L"LENOVO_MT_20B7_BU_Think_FM_ThinkPad T450", 0},
      {L"G490 ThinkPad", 0},  // ThinkPad is tested first
      {L"Lenovo G490", 1},
      {L"G510", 2},
      {L"IdeaPad Y430", 3},
      {L"G510 Y430", 2},
      {L"UnKnown", 4},
      {L"thinkpad", 4},  // case matters
      {L"THINKPAD", 4},
      {L"G49", 4},
      {L"", 4},
      {L"Dell Latitude", 4},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::ModelClass(c.code), c.cls) << c.code;
}

TEST(DiskSerial, DescriptorCases) {
  auto bytes = [](std::string_view s) { return std::vector<unsigned char>(s.begin(), s.end()); };
  // The length is explicit because the inner NUL would otherwise end the string. 22 counts the 21
  // written characters plus the literal's own terminator, so offset 22 is just past the end.
  const std::vector<unsigned char> withSerial = bytes(std::string("HEADER  S3R1AL  \0tail", 22));
  struct Case {
    std::vector<unsigned char> descriptor;
    uint32_t offset;
    std::string serial;
  } const cases[] = {
      {withSerial, 8, "S3R1AL  "},             // copied without trimming
      {withSerial, 0, ""},                     // offset 0: no serial reported
      {withSerial, 22, ""},                    // offset at the end
      {withSerial, 1000, ""},                  // offset outside
      {bytes("HEADER  NOTERM"), 8, ""},        // no NUL before the end
      {bytes(std::string("AB\0", 3)), 2, ""},  // NUL right at the offset
      {{}, 4, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(zh::SerialFromDescriptor(c.descriptor, c.offset), c.serial) << c.offset;
}

TEST(AdapterText, FormatsAdaptersWithAnAddress) {
  const zh::AdapterFacts a{{0x00, 0x1a, 0x2B, 0xff, 0x04, 0x5e}, "192.168.1.7"};
  const zh::AdapterFacts none{{0x11, 0x22, 0x33, 0x44, 0x55, 0x66}, "0.0.0.0"};
  const zh::AdapterFacts b{{0xde, 0xad, 0xbe, 0xef, 0x00, 0x01}, "10.0.0.2"};
  struct Case {
    std::vector<zh::AdapterFacts> adapters;
    std::string text;
  } const cases[] = {
      {{a}, "00-1a-2b-ff-04-5e"},
      {{none}, ""},
      {{}, ""},
      {{a, none, b}, "00-1a-2b-ff-04-5ede-ad-be-ef-00-01"},
  };
  for (const auto& c : cases) EXPECT_EQ(zh::AdapterText(c.adapters), c.text);
  // One address takes 17 characters, 12 hex digits and 5 dashes, and nothing separates two of
  // them.
  EXPECT_EQ(zh::AdapterText({a, b}).size(), 34u);
}

}  // namespace
