/*
 * Tests a registry kept in a text file on a temporary drive mapped as C:, reached through
 * FileRegistry and the shared registry helpers. Values of each type are written, read back and
 * checked in the file's own text. Missing, empty, malformed and non-text stores must read as
 * empty, and a later write must recover them. The default store path and the value encoding are
 * also checked.
 */
#include "platform/posix/file_registry.h"

#include <gtest/gtest.h>

#include "common/files.h"
#include "common/joystick.h"
#include "temp_drives.h"

namespace stickwell {
namespace {

using testing::TempDrives;

class FileRegistryTest : public ::testing::Test {
 protected:
  // Maps drive C to a host folder, so Store() is the host path of the file reg_ reaches as
  // C:\cfg\stickwell\registry.ini.
  void SetUp() override { host_ = drives_.MapDrive('c'); }
  std::string Store() { return host_ + "/cfg/stickwell/registry.ini"; }
  TempDrives drives_;
  std::string host_;
  FileRegistry reg_{"C:\\cfg\\stickwell\\registry.ini"};
};

TEST_F(FileRegistryTest, TypedValuesRoundTripAndTheFormatIsReadable) {
  const std::string oem = OemKeyPath() + "\\VID_045E&PID_028E";
  const std::string cal = CalibrationKeyPath("VID_045E&PID_028E");
  reg_.Write(oem, "OEMName", RegValue::Text("Xbox 360 Controller"));
  // A byte is stored as four binary bytes, "hex:02,00,00,00" in the file, and reads back as text
  // "2".
  WriteRegistryByte(reg_, cal, "Joystick Id", 2);
  reg_.Write(cal, "Count", RegValue::Dword(0x1234));
  EXPECT_EQ(ReadRegistryText(reg_, oem, "OEMName"), "Xbox 360 Controller");
  EXPECT_EQ(ReadRegistryText(reg_, cal, "Joystick Id"), "2");
  // "count" finds "Count", so value names match in any case; 0x1234 reads back as decimal 4660.
  EXPECT_EQ(ReadRegistryText(reg_, cal, "count"), "4660");
  EXPECT_EQ(ReadRegistryText(reg_, cal, "Missing"), "");
  EXPECT_TRUE(reg_.KeyExists(OemKeyPath()));
  EXPECT_FALSE(reg_.KeyExists("\\System\\Nothing"));
  EXPECT_EQ(reg_.SubKeys(OemKeyPath()), (std::vector<std::string>{"VID_045E&PID_028E"}));
  std::string text = TempDrives::ReadHostFile(Store());
  EXPECT_NE(text.find("Joystick Id=hex:02,00,00,00"), std::string::npos) << text;
  EXPECT_NE(text.find("OEMName=sz:Xbox 360 Controller"), std::string::npos) << text;
  EXPECT_NE(text.find("Count=dword:00001234"), std::string::npos) << text;
}

TEST_F(FileRegistryTest, MissingEmptyAndCorruptStores) {
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "");  // missing: nothing, no crash
  TempDrives::WriteHostFile(Store(), "");
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "");
  // B has non-hex digits, C an empty dword, D no type prefix and E no '=' at all.
  TempDrives::WriteHostFile(Store(), "[A]\nB=hex:zz\nC=dword:\nD=what\nE\n");
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "");  // values of no known type read as empty
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "C"), "");
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "D"), "");
  WriteRegistryByte(reg_, "\\A", "B", 4);  // a write repairs the value
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "4");
  // A store that is not text at all is set aside and the write starts a clean one.
  TempDrives::WriteHostFile(Store(), std::string("\x00\x01\xFF[A]\x00", 7));
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "");
  WriteRegistryByte(reg_, "\\A", "B", 5);
  EXPECT_EQ(ReadRegistryText(reg_, "\\A", "B"), "5");
  EXPECT_TRUE(FileExists("C:\\cfg\\stickwell\\registry.ini.bad"));
}

TEST(FileRegistryPath, FollowsXdg) {
  TempDrives drives;
  // The host folder /tmp/xdg-test is expected to appear under drive Z: in Windows form.
  setenv("XDG_CONFIG_HOME", "/tmp/xdg-test", 1);
  EXPECT_EQ(FileRegistry::DefaultStorePath(), "Z:\\tmp\\xdg-test\\stickwell\\registry.ini");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(RegValueText, EncodeDecode) {
  for (const RegValue& v : {RegValue::Text("a=b;c"), RegValue::Dword(0xFFFFFFFF),
                            RegValue::Binary({}), RegValue::Binary({0, 255, 16})}) {
    std::optional<RegValue> back = DecodeRegValue(EncodeRegValue(v));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->type, v.type);
    EXPECT_EQ(back->text, v.text);
    EXPECT_EQ(back->dword, v.dword);
    EXPECT_EQ(back->bytes, v.bytes);
  }
  // Nine hex digits overflow a dword, "hex:1" has an odd digit, and bytes are parted by commas,
  // not semicolons.
  EXPECT_FALSE(DecodeRegValue("dword:123456789"));
  EXPECT_FALSE(DecodeRegValue("hex:1"));
  EXPECT_FALSE(DecodeRegValue("hex:01;02"));
}

}  // namespace
}  // namespace stickwell
