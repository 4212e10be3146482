/*
 * Checks the decisions behind the audio conditions: whether the system and the model line qualify,
 * and which registry key belongs to a capture endpoint. Version parts and product text are first
 * turned into numbers by OsVersionNumber and ModelClass, and the two predicates judge those
 * numbers alone. FxPropertiesKey takes the full endpoint id and gives nothing when the id has no
 * GUID part.
 */
#include "shell/audio_conditions.h"

#include <gtest/gtest.h>

#include "reporting/host_facts.h"

namespace zh::audio {
namespace {

TEST(AudioConditions, OnlySystemsBeforeWindows10Qualify) {
  struct Case {
    uint32_t major, minor, sp;
    bool qualifies;
  };
  const Case cases[] = {
      {6, 1, 1, true},    // Windows 7 SP1
      {6, 2, 0, true},    // Windows 8
      {6, 3, 0, true},    // Windows 8.1
      {9, 99, 99, true},  // the highest number below 10
      {10, 0, 0, false},  // Windows 10 and 11, whatever the build
      {11, 0, 0, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(OsQualifies(OsVersionNumber(c.major, c.minor, c.sp)), c.qualifies)
        << c.major << "." << c.minor << " sp" << c.sp;
  // The two numbers on either side of the cut: 10099999 still reads as older, 10100000 no longer
  // does.
  EXPECT_TRUE(OsQualifies(10099999));
  EXPECT_FALSE(OsQualifies(10100000));
  EXPECT_TRUE(OsQualifies(0));  // an unreadable version still reads as "older"
}

TEST(AudioConditions, OnlyTheFourModelLinesQualify) {
  struct Case {
    const wchar_t* productCode;
    bool qualifies;
  };
  const Case cases[] = {
      {L"20HRThinkPad T480", true},
      {L"Lenovo G490", true},
      {L"G510 20238", true},
      {L"IdeaPad Y430", true},
      {L"thinkpad", false},
      {L"UnKnown", false},
      {L"", false},
      {L"G4900", true},  // substring match, as the table says
  };
  for (const auto& c : cases)
    EXPECT_EQ(ModelQualifies(ModelClass(c.productCode)), c.qualifies) << c.productCode;
  // Numbers that belong to no model line, on either side of the valid ones, must not qualify.
  EXPECT_FALSE(ModelQualifies(4));
  EXPECT_FALSE(ModelQualifies(-1));
}

// The match is on "}.{", and the result runs from that opening brace to the end of the id, so
// later separators stay in it.
TEST(AudioConditions, GuidPartStartsAtTheBraceAfterTheFirstSeparator) {
  struct Case {
    const wchar_t* id;
    std::optional<std::wstring> guid;
  };
  const Case cases[] = {
      {L"{0.0.1.00000000}.{8e0a1b2c-3d4e-5f60-7182-93a4b5c6d7e8}",
       L"{8e0a1b2c-3d4e-5f60-7182-93a4b5c6d7e8}"},
      {L"{0.0.1.00000000}.{a}.{b}", L"{a}.{b}"},  // the first separator wins
      {L"{x}.y}.{z}", L"{z}"},                    // "}." without "{" does not count
      {L"}.{", L"{"},
      {L"{0.0.1.00000000}.", std::nullopt},
      {L"{0.0.1.00000000}{guid}", std::nullopt},
      {L"", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(EndpointGuidPart(c.id), c.guid) << c.id;
}

TEST(AudioConditions, FxPropertiesKeyOfTheEndpoint) {
  EXPECT_EQ(FxPropertiesKey(L"{0.0.1.00000000}.{8e0a1b2c-3d4e-5f60-7182-93a4b5c6d7e8}"),
            L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\MMDevices\\Audio\\Capture\\"
            L"{8e0a1b2c-3d4e-5f60-7182-93a4b5c6d7e8}\\FxProperties\\");
  EXPECT_EQ(FxPropertiesKey(L"no separator"), std::nullopt);
}

}  // namespace
}  // namespace zh::audio
