/*
 * Tests how JoystickIds builds its rows from the OEM model keys and the calibration keys, how
 * selecting a row and clicking the up-down edit its identifier, and how Ok writes the identifiers
 * back and updates the attached pads. A fixture opens the scripted pads into a JoystickList before
 * it builds JoystickIds and calls Fill. The registry is either an in-memory OrderedRegistry whose
 * writes can be refused, or the file-backed FileRegistry on a temporary drive. Results are checked
 * through the rows, the stored values, the JoystickId of each joystick record and the message
 * boxes shown.
 */
#include "core/joystick_ids.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ostream>
#include <stdexcept>
#include <tuple>

#include "common/ansi.h"
#include "common/files.h"
#include "platform/posix/file_registry.h"
#include "scripted_joysticks.h"
#include "scripted_message_boxes.h"
#include "temp_drives.h"

namespace stickwell {

// Declared in stickwell rather than in the anonymous namespace so that gtest's EXPECT_EQ on rows
// finds it by argument lookup; all four fields must match.
bool operator==(const JoystickIdRow& a, const JoystickIdRow& b) {
  return std::tie(a.name, a.attached, a.id, a.model) == std::tie(b.name, b.attached, b.id, b.model);
}
// Lets gtest print a row that does not match, with attached shown as X or -.
std::ostream& operator<<(std::ostream& o, const JoystickIdRow& r) {
  return o << "{" << r.name << ", " << (r.attached ? "X" : "-") << ", " << r.id << ", " << r.model
           << "}";
}

namespace {

using testing::ScriptedBackend;
using testing::ScriptedDevice;
using testing::ScriptedMessageBoxes;
using testing::TempDrives;

// Keys in the order they were made, as the registry lists them, names compared without regard
// to case; the write numbered failAt (from 1) is refused, as a locked key would be.
class OrderedRegistry : public Registry {
 public:
  bool KeyExists(std::string_view keyPath) override { return Find(keyPath) != nullptr; }
  // Returns the first value whose name matches in any case; an unknown key or name gives nullopt.
  std::optional<RegValue> Read(std::string_view keyPath, std::string_view name) override {
    if (Key* k = Find(keyPath))
      for (auto& [n, v] : k->values)
        if (SameText(n, name)) return v;
    return std::nullopt;
  }
  // writes counts every call, the refused one included, and is bumped before the check: with
  // failAt at 0 no write ever fails, since the first call already makes it 1.
  void Write(std::string_view keyPath, std::string_view name, const RegValue& value) override {
    if (++writes == failAt) throw std::runtime_error("Refused: " + std::string(keyPath));
    Key* k = Find(keyPath);
    // A new key is appended with its leading backslashes stripped, so SubKeys lists keys in the
    // order of their first write.
    if (!k) k = &keys.emplace_back(Key{Norm(keyPath), {}});
    // A value already there under the same name in any case is overwritten in place, keeping its
    // position and its first spelling.
    for (auto& [n, v] : k->values)
      if (SameText(n, name)) {
        v = value;
        return;
      }
    k->values.emplace_back(std::string(name), value);
  }
  // Every key is scanned for the parent path plus a backslash, and only the first segment after it
  // counts, so "A\B\C" gives "B" under "A" even with no key "A\B" of its own.
  std::vector<std::string> SubKeys(std::string_view keyPath) override {
    std::string parent = Norm(keyPath) + "\\";
    std::vector<std::string> out;
    for (const Key& k : keys) {
      if (k.path.size() <= parent.size() || !SameText(k.path.substr(0, parent.size()), parent))
        continue;
      std::string child = k.path.substr(parent.size());
      child = child.substr(0, child.find('\\'));
      // Children that differ only in case are listed once, under the spelling of the first key
      // that showed them.
      bool seen = false;
      for (const std::string& o : out) seen = seen || SameText(o, child);
      if (!seen) out.push_back(child);
    }
    return out;
  }

  // A model under the OEM key; no name leaves the key without "OEMName".
  void AddModel(const std::string& model, const char* name) {
    // AddModel goes through Write, so it also counts toward writes and failAt.
    Write(OemKeyPath() + "\\" + model, name ? "OEMName" : "Other",
          RegValue::Text(name ? name : ""));
  }

  // Public so that tests read and set keys, writes and failAt directly.
  struct Key {
    std::string path;
    std::vector<std::pair<std::string, RegValue>> values;
  };
  std::vector<Key> keys;
  int writes = 0;
  int failAt = 0;

 private:
  static std::string Norm(std::string_view k) {
    while (!k.empty() && k.front() == '\\') k.remove_prefix(1);
    return std::string(k);
  }
  Key* Find(std::string_view keyPath) {
    for (Key& k : keys)
      if (SameText(k.path, Norm(keyPath))) return &k;
    return nullptr;
  }
};

const std::string kXbox = "VID_045E&PID_028E";
const std::string kPs3 = "VID_054C&PID_0268";
const std::string kClone = "VID_0A12&PID_0001";

class JoystickIdsTest : public ::testing::Test {
 protected:
  void Attach(const char* vendor, const char* product) {
    // Each Attach adds one more scripted pad; the joystick records follow the order of these
    // calls, as JoystickIdsNow shows.
    backend_.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 1, 0, vendor, product));
  }
  // The list is opened before JoystickIds is built and filled, so Fill sees the attached pads;
  // ids_ replaces any earlier instance.
  JoystickIds& Open(Registry& registry) {
    joysticks_.OpenJoysticks(backend_, registry, false);
    ids_ = std::make_unique<JoystickIds>(registry, joysticks_, boxes_);
    ids_->Fill();
    return *ids_;
  }
  std::vector<int> JoystickIdsNow() {
    std::vector<int> v;
    for (TJoystickInfo& rec : joysticks_.Records()) v.push_back(rec.JoystickId);
    return v;
  }
  static std::optional<RegValue> Id(Registry& registry, const std::string& model) {
    return registry.Read(CalibrationKeyPath(model), "Joystick Id");
  }

  // ids_ is declared last, so it is destroyed first, before the registry, list and boxes it was
  // built on.
  OrderedRegistry reg_;
  ScriptedBackend backend_;
  JoystickList joysticks_;
  ScriptedMessageBoxes boxes_;
  std::unique_ptr<JoystickIds> ids_;
};

TEST_F(JoystickIdsTest, RowsFollowTheRegistryOrderAndSkipModelsWithoutAName) {
  Attach("045E", "028E");
  Attach("0A12", "0001");
  Attach("0079", "0006");  // attached, but not among the models: no row
  reg_.AddModel(kPs3, "PS3");
  reg_.AddModel("VID_AAAA&PID_BBBB", nullptr);
  reg_.AddModel(kXbox, "Xbox");
  reg_.AddModel("VID_0a12&PID_0001", "Clone");  // the attached one differs by case: not it
  reg_.AddModel("VID_1111&PID_2222", "Text");
  reg_.AddModel("VID_3333&PID_4444", "Unknown type");
  reg_.AddModel("VID_5555&PID_6666", "Short");
  reg_.Write(CalibrationKeyPath(kPs3), "Joystick Id", RegValue::Dword(7));
  reg_.Write(CalibrationKeyPath(kXbox), "Joystick Id", RegValue::Binary({1, 0, 0, 0, 9}));
  reg_.Write(CalibrationKeyPath("VID_1111&PID_2222"), "Joystick Id", RegValue::Text("12"));
  reg_.Write(CalibrationKeyPath("VID_3333&PID_4444"), "Joystick Id", RegValue{});
  // Worked: {0x2C, 1} reads as 0x2C + 1 * 256 = 300; the Xbox binary gives 1 from its first four
  // bytes.
  reg_.Write(CalibrationKeyPath("VID_5555&PID_6666"), "Joystick Id", RegValue::Binary({0x2C, 1}));
  reg_.Write(CalibrationKeyPath("VID_0a12&PID_0001"), "Count", RegValue::Dword(1));
  // Rows keep the OEM key order; the nameless model gives no row, and only Xbox matches an
  // attached pad.
  std::vector<JoystickIdRow> expected = {
      {"PS3", false, "7", kPs3},
      {"Xbox", true, "1", kXbox},
      {"Clone", false, "???", "VID_0a12&PID_0001"},  // the key is there, not the value
      {"Text", false, "12", "VID_1111&PID_2222"},
      {"Unknown type", false, "", "VID_3333&PID_4444"},  // there, but not readable
      {"Short", false, "300", "VID_5555&PID_6666"},
  };
  EXPECT_EQ(Open(reg_).rows, expected);
}

// A list still to open records its pads' models when it opens: that comes before the rows are
// read, so an attached pad seen for the first time is listed.
TEST_F(JoystickIdsTest, AListStillToOpenRecordsItsModelsBeforeTheRowsAreRead) {
  Attach("045E", "028E");
  joysticks_.OpenJoysticksLater(backend_, reg_, true);
  // Built by hand rather than through Open, which would call OpenJoysticks and so not test the
  // deferred opening.
  JoystickIds ids(reg_, joysticks_, boxes_);
  ids.Fill();
  // The only row is the pad's own model, named "Pad" with kNoJoystickId, though no OEM key was
  // added beforehand.
  std::vector<JoystickIdRow> expected = {{"Pad", true, std::string(kNoJoystickId), kXbox}};
  EXPECT_EQ(ids.rows, expected);
}

TEST_F(JoystickIdsTest, WithoutModelsOneEmptyRowAndOkWritesNothing) {
  for (bool namelessModel : {false, true}) {
    SCOPED_TRACE(namelessModel ? "only a model without a name" : "no OEM key");
    OrderedRegistry reg;
    if (namelessModel) reg.AddModel(kXbox, nullptr);
    // Taken before Open, so that any write from Fill or from Ok would show.
    int writesBefore = reg.writes;
    JoystickIds& ids = Open(reg);
    ASSERT_EQ(ids.rows, std::vector<JoystickIdRow>{JoystickIdRow{}});
    ids.SelectRow(0);
    ids.UpDownClick(1);
    EXPECT_EQ(ids.rows[0].id, "1");  // the empty row takes the number, as the grid's cell would
    ids.Ok();
    EXPECT_EQ(reg.writes, writesBefore);
    EXPECT_TRUE(boxes_.shown.empty());
  }
}

TEST_F(JoystickIdsTest, SelectingPutsTheUpDownAtTheIdentifierAndClicksWriteItsPosition) {
  // The position is the id read as a number and held within 0..15: text that is not a number, a
  // negative number or an empty text gives 0, "300" gives 15, and clicks stay in the same range
  // (15 up stays 15, 0 down stays 0).
  struct Case {
    const char* shown;
    int position;  // after the selection
    const char* afterUp;
    const char* afterDown;  // from the selection again
  } cases[] = {
      {"???", 0, "1", "0"},    {"7", 7, "8", "6"},  {"15", 15, "15", "14"}, {"0", 0, "1", "0"},
      {"300", 15, "15", "14"}, {"-1", 0, "1", "0"}, {"", 0, "1", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    JoystickIds ids(reg_, joysticks_, boxes_);
    ids.rows = {{"A", false, "4", "VID_1&PID_1"}, {"B", false, c.shown, "VID_2&PID_2"}};
    ids.SelectRow(1);
    EXPECT_EQ(ids.position, c.position);
    ids.UpDownClick(1);
    EXPECT_EQ(ids.rows[1].id, c.afterUp);
    // Leaving the row and coming back after the text is reset makes the down click start from
    // c.shown, not from afterUp.
    ids.SelectRow(0);
    ids.rows[1].id = c.shown;
    ids.SelectRow(1);
    ids.UpDownClick(-1);
    EXPECT_EQ(ids.rows[1].id, c.afterDown);
    EXPECT_EQ(ids.rows[0].id, "4");  // only the current row changes
  }
}

TEST_F(JoystickIdsTest, BeforeAnySelectionAClickChangesNoRow) {
  JoystickIds ids(reg_, joysticks_, boxes_);
  ids.rows = {{"A", false, "4", "VID_1&PID_1"}};
  // A fresh JoystickIds starts at position 1 with no row selected; the click still moves the
  // position, to 2, but touches no row.
  EXPECT_EQ(ids.position, 1);
  ids.SelectRow(5);  // no such row: nothing changes
  ids.UpDownClick(1);
  EXPECT_EQ(ids.position, 2);
  EXPECT_EQ(ids.rows[0].id, "4");
}

TEST_F(JoystickIdsTest, OkWritesFourByteBinariesAndUpdatesTheAttachedPadAtOnce) {
  Attach("054C", "0268");
  Attach("045E", "028E");
  Attach("045E", "028E");  // a second pad of the same model
  reg_.AddModel(kXbox, "Xbox");
  reg_.AddModel(kPs3, "PS3");
  reg_.AddModel(kClone, "Clone");
  reg_.Write(CalibrationKeyPath(kPs3), "Joystick Id", RegValue::Dword(7));
  reg_.Write(CalibrationKeyPath(kClone), "Joystick Id", RegValue::Binary({0xFF, 0xFF, 0xFF, 0xFF}));
  JoystickIds& ids = Open(reg_);
  // Records are in Attach order: the PS3 pad takes 7, and both Xbox pads, which have no
  // calibration, read 0.
  EXPECT_EQ(JoystickIdsNow(), (std::vector<int>{7, 0, 0}));
  ASSERT_EQ(ids.rows[0].id, "???");
  ids.SelectRow(0);
  ids.UpDownClick(1);
  ids.UpDownClick(1);
  ids.SelectRow(1);
  ids.UpDownClick(-1);
  ids.Ok();
  EXPECT_TRUE(boxes_.shown.empty());
  // The missing calibration key is made; a DWORD is rewritten as the binary Windows uses.
  EXPECT_EQ(Id(reg_, kXbox)->bytes, (std::vector<std::uint8_t>{2, 0, 0, 0}));
  EXPECT_EQ(Id(reg_, kPs3)->bytes, (std::vector<std::uint8_t>{6, 0, 0, 0}));
  EXPECT_EQ(Id(reg_, kClone)->bytes, (std::vector<std::uint8_t>{0xFF, 0, 0, 0}));  // "-1"
  for (const std::string& m : {kXbox, kPs3, kClone}) EXPECT_EQ(Id(reg_, m)->type, RegType::Binary);
  // The first pad of each model takes the new identifier, as the next save reads it.
  EXPECT_EQ(JoystickIdsNow(), (std::vector<int>{6, 2, 0}));
}

TEST_F(JoystickIdsTest, AFailedWriteIsShownAndEndsOkWithTheRowsBeforeWritten) {
  Attach("045E", "028E");
  Attach("054C", "0268");
  reg_.AddModel(kXbox, "Xbox");
  reg_.AddModel(kPs3, "PS3");
  reg_.AddModel(kClone, "Clone");
  JoystickIds& ids = Open(reg_);
  for (int row : {0, 1, 2}) {
    ids.SelectRow(row);
    ids.UpDownClick(1);
  }
  // Ok's first write (Xbox) passes and its second (PS3) is refused; the exception's text is what
  // the error box shows.
  reg_.failAt = reg_.writes + 2;
  ids.Ok();
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].kind, MsgKind::Error);
  EXPECT_EQ(boxes_.shown[0].text, "Refused: " + CalibrationKeyPath(kPs3));
  EXPECT_EQ(RegistryValueAsText(Id(reg_, kXbox)), "1");
  EXPECT_FALSE(Id(reg_, kPs3));
  EXPECT_FALSE(Id(reg_, kClone));  // not tried after the failure
  // Only the Xbox pad takes its new identifier, from the one write that landed.
  EXPECT_EQ(JoystickIdsNow(), (std::vector<int>{1, 0}));
}

// The same on the store the program uses on Linux.
class JoystickIdsStoreTest : public JoystickIdsTest {
 protected:
  // Drive c is mapped to a host folder for each test, and that is where store_'s C: path lands.
  void SetUp() override { host_ = drives_.MapDrive('c'); }
  std::string Host() const { return host_ + "/cfg/stickwell/registry.ini"; }
  std::string Store() const { return TempDrives::ReadHostFile(Host()); }
  // The key path less its first character, in brackets, as the section header in the store file.
  static std::string Section(const std::string& keyPath) { return "[" + keyPath.substr(1) + "]"; }

  TempDrives drives_;
  std::string host_;
  FileRegistry store_{"C:\\cfg\\stickwell\\registry.ini"};
};

TEST_F(JoystickIdsStoreTest, RowsAndOkKeepTheNameWithAccentsAndWriteTypedBinaries) {
  Attach("045E", "028E");
  // The test checks that Ok leaves the line with the accented name exactly as it was written.
  const std::string name = Ansi("Manette à vibrations");
  const std::string nameLine = "OEMName=sz:" + name + "\r\n";
  TempDrives::WriteHostFile(
      Host(), Section(OemKeyPath() + "\\" + kXbox) + "\r\n" + nameLine +
                  Section(OemKeyPath() + "\\" + kPs3) + "\r\nOEMName=sz:PS3\r\n" +
                  Section(CalibrationKeyPath(kPs3)) + "\r\nJoystick Id=dword:00000007\r\n");
  JoystickIds& ids = Open(store_);
  EXPECT_EQ(ids.rows,
            (std::vector<JoystickIdRow>{{name, true, "???", kXbox}, {"PS3", false, "7", kPs3}}));
  ids.SelectRow(0);
  ids.UpDownClick(1);
  ids.Ok();
  EXPECT_TRUE(boxes_.shown.empty());
  std::string text = Store();
  EXPECT_NE(text.find(Section(OemKeyPath() + "\\" + kXbox) + "\r\n" + nameLine), std::string::npos)
      << text;
  // Xbox had no calibration section and Ok makes one; the PS3 dword is rewritten as four hex bytes
  // though its number is unchanged.
  EXPECT_NE(text.find(Section(CalibrationKeyPath(kXbox)) + "\r\nJoystick Id=hex:01,00,00,00"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(Section(CalibrationKeyPath(kPs3)) + "\r\nJoystick Id=hex:07,00,00,00"),
            std::string::npos)
      << text;
  EXPECT_EQ(JoystickIdsNow(), (std::vector<int>{1}));
  // What the next start reads.
  ScriptedBackend again;
  again.Add(std::make_unique<ScriptedDevice>(std::vector<int>{}, 1, 0, "045E", "028E"));
  JoystickList restarted;
  restarted.OpenJoysticks(again, store_, false);
  EXPECT_EQ(restarted.Records()[0].JoystickId, 1);
}

TEST_F(JoystickIdsStoreTest, AMissingStoreGivesOneEmptyRowAndStaysMissing) {
  Attach("045E", "028E");
  JoystickIds& ids = Open(store_);
  EXPECT_EQ(ids.rows, std::vector<JoystickIdRow>{JoystickIdRow{}});
  ids.Ok();
  // Ok with nothing to write must not create the store file.
  EXPECT_FALSE(FileExists("C:\\cfg\\stickwell\\registry.ini"));
  EXPECT_TRUE(boxes_.shown.empty());
}

TEST_F(JoystickIdsStoreTest, AReadOnlyStoreShowsTheWriteErrorAndStaysAsItWas) {
  Attach("045E", "028E");
  std::string before = Section(OemKeyPath() + "\\" + kXbox) + "\r\nOEMName=sz:Xbox\r\n";
  TempDrives::WriteHostFile(Host(), before);
  // Read-only so that the store's write fails; the mode is restored before any ASSERT can return
  // early and leave the file so.
  chmod(Host().c_str(), 0444);
  JoystickIds& ids = Open(store_);
  ids.SelectRow(0);
  ids.UpDownClick(1);
  ids.Ok();
  chmod(Host().c_str(), 0644);
  ASSERT_EQ(boxes_.shown.size(), 1u);
  EXPECT_EQ(boxes_.shown[0].text.rfind(Ansi("Impossible d'écrire dans le registre "), 0), 0u)
      << boxes_.shown[0].text;
  EXPECT_EQ(Store(), before);
  EXPECT_EQ(JoystickIdsNow(), (std::vector<int>{0}));  // nothing written, nothing changed
}

TEST_F(JoystickIdsStoreTest, AStoreThatIsNotTextIsReadAsFarAsItGoesAndSetAsideByOk) {
  Attach("045E", "028E");
  // The literal holds NUL bytes, so its length is sizeof less the terminator, not what strlen
  // would give.
  const char binary[] = "\x00\x01\xFF\xFE garbage\r\n";
  TempDrives::WriteHostFile(Host(), std::string(binary, sizeof binary - 1) +
                                        Section(OemKeyPath() + "\\" + kXbox) +
                                        "\r\nOEMName=sz:Xbox\r\n");
  JoystickIds& ids = Open(store_);
  EXPECT_EQ(ids.rows, (std::vector<JoystickIdRow>{{"Xbox", true, "???", kXbox}}));
  ids.Ok();
  EXPECT_TRUE(boxes_.shown.empty());
  EXPECT_TRUE(FileExists("C:\\cfg\\stickwell\\registry.ini.bad"));
  EXPECT_EQ(RegistryValueAsText(Id(store_, kXbox)), "0");
}

TEST_F(JoystickIdsStoreTest, AHundredModelsAreListedInOrderAndAllWritten) {
  Attach("0063", "0063");
  std::string text;
  char model[32];
  // With hex formatting, i = 99 gives VID_0063&PID_0063, the attached pad, which comes first;
  // every tenth model gets calibration hex:0N with N = i / 10, from 0 to 9.
  for (int i = 99; i >= 0; --i) {  // not in sorted order: the store's order is kept
    std::snprintf(model, sizeof model, "VID_%04X&PID_%04X", i, i);
    text +=
        Section(OemKeyPath() + "\\" + model) + "\r\nOEMName=sz:Pad " + std::to_string(i) + "\r\n";
    if (i % 10 == 0)
      text += Section(CalibrationKeyPath(model)) + "\r\nJoystick Id=hex:0" +
              std::to_string(i / 10) + ",00,00,00\r\n";
  }
  TempDrives::WriteHostFile(Host(), text);
  JoystickIds& ids = Open(store_);
  ASSERT_EQ(ids.rows.size(), 100u);
  for (int r = 0; r < 100; ++r) {
    int i = 99 - r;
    EXPECT_EQ(ids.rows[static_cast<size_t>(r)].name, "Pad " + std::to_string(i));
    EXPECT_EQ(ids.rows[static_cast<size_t>(r)].id, i % 10 ? "???" : std::to_string(i / 10));
  }
  EXPECT_TRUE(ids.rows[0].attached);
  ids.SelectRow(0);
  ids.UpDownClick(1);
  ids.Ok();
  EXPECT_TRUE(boxes_.shown.empty());
  for (int i = 0; i < 100; ++i) {
    std::snprintf(model, sizeof model, "VID_%04X&PID_%04X", i, i);
    EXPECT_EQ(RegistryValueAsText(Id(store_, model)),
              i == 99 ? "1" : std::to_string(i % 10 ? 0 : i / 10))
        << model;
  }
}

}  // namespace
}  // namespace stickwell
