#include "core/name_value_list.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace stickwell {
namespace {

// The same changes made to a short list, searched entry by entry, and to one long enough to be
// searched through its index (the same entries after fillers): every look-up must agree.
TEST(NameValueList, ALongListFindsWhatAShortOneFinds) {
  NameValueList shortList, longList;
  for (int i = 0; i < static_cast<int>(NameValueList::kIndexFrom); ++i)
    longList.Append("filler" + std::to_string(i), "x");
  const std::string probes[] = {"input_player1_a",
                                "INPUT_PLAYER1_A",
                                "Input_Player1_A_btn",
                                "contr\xF4le",  // contrôle
                                "CONTR\xD4LE",
                                "\x9C\x9A\xFF",  // œšÿ
                                "\x8C\x8A\x9F",  // ŒŠŸ
                                "stra\xDF"
                                "e",
                                "STRASSE",
                                "",
                                "absent"};
  auto agree = [&](const char* step) {
    ASSERT_GE(longList.entries().size(), NameValueList::kIndexFrom) << step;
    for (const std::string& p : probes) EXPECT_EQ(longList.Get(p), shortList.Get(p)) << step << p;
    const auto& s = shortList.entries();
    const auto& l = longList.entries();
    ASSERT_EQ(l.size(), s.size() + NameValueList::kIndexFrom) << step;
    for (std::size_t i = 0; i < s.size(); ++i)
      EXPECT_EQ(l[i + NameValueList::kIndexFrom], s[i]) << step << i;
  };
  // Each change, made to both lists.
  auto both = [&](auto change) {
    change(shortList);
    change(longList);
  };
  both([](NameValueList& l) {
    l.Append("input_player1_a", "\"z\"");
    l.Append("INPUT_PLAYER1_A", "\"x\"");  // a second entry of the name: the first one counts
    l.Append("Contr\xD4le", "1");
    l.Append("\x8C\x8A\x9F", "2");
    l.Append("", "empty name");
    l.Append(
        "stra\xDF"
        "e",
        "3");
  });
  agree("appended");
  both([](NameValueList& l) {
    l.Set("INPUT_player1_A", "\"q\"");
    l.Set("input_player1_a_btn", "5");
    l.Set("\x9C\x9A\xFF", "4");
  });
  agree("set");
  // Appended once the index is made: a name already there keeps its first entry's value.
  both([](NameValueList& l) {
    l.Append("INPUT_PLAYER1_A_BTN", "9");
    l.Append("input_player2_a", "10");
  });
  agree("appended after a look-up");
  EXPECT_EQ(longList.Get("input_player1_a_btn"), "5");
  EXPECT_EQ(longList.Get("Input_Player2_A"), "10");
  both([](NameValueList& l) { l.Remove("Input_Player1_A"); });  // the second entry shows now
  agree("first of two removed");
  both([](NameValueList& l) {
    l.Remove("contr\xF4le");
    l.Append("CONTR\xF4LE", "6");
    l.Set("Strasse", "7");  // ß has no upper case here: another name
  });
  agree("removed, appended again");
  EXPECT_EQ(longList.Get("input_player1_a"), "\"x\"");
  EXPECT_EQ(longList.Get("contr\xD4le"), "6");
  // Emptied and filled again: nothing of the former entries is found.
  longList.Clear();
  EXPECT_EQ(longList.Get("input_player1_a"), "");
  for (int i = 0; i < static_cast<int>(NameValueList::kIndexFrom); ++i)
    longList.Append("filler" + std::to_string(i), "y");
  longList.Append("input_player1_a", "8");
  EXPECT_EQ(longList.Get("Input_Player1_A"), "8");
  EXPECT_EQ(longList.Get("contr\xD4le"), "");
}

// Every byte, in either case, finds through the index the entry a search entry by entry finds:
// the index must hash alike what compares alike.
TEST(NameValueList, EveryByteInEitherCaseFindsTheSameEntryThroughTheIndex) {
  NameValueList list;
  for (int b = 0; b < 256; ++b)
    list.Append(std::string(1, static_cast<char>(b)) + "_k", std::to_string(b));
  for (int b = 0; b < 256; ++b)
    for (char probe : {UpperChar(static_cast<char>(b)), LowerChar(static_cast<char>(b))}) {
      const std::string name = std::string(1, probe) + "_k";
      std::string expected;
      for (const auto& [n, v] : list.entries())
        if (SameText(n, name)) {
          expected = v;
          break;
        }
      ASSERT_FALSE(expected.empty()) << b;
      EXPECT_EQ(list.Get(name), expected) << "byte " << b;
    }
}

// The index refers to the names where they are: a list that grows after it is made (short names
// move with their entries), a copy that outlives its original and a moved list must still find
// every name, in any case.
TEST(NameValueList, AnIndexedListGrownCopiedOrMovedFindsEveryName) {
  auto name = [](int i) { return "k" + std::to_string(i); };  // short: kept inside the entry
  auto findsAll = [&](const NameValueList& l, int count, const char* step) {
    for (int i = 0; i < count; ++i) {
      std::string upper = name(i);
      upper[0] = 'K';
      EXPECT_EQ(l.Get(upper), std::to_string(i)) << step << " " << i;
    }
    EXPECT_EQ(l.Get(name(count)), "") << step;
  };
  auto original = std::make_unique<NameValueList>();
  int count = static_cast<int>(NameValueList::kIndexFrom);
  for (int i = 0; i < count; ++i) original->Append(name(i), std::to_string(i));
  findsAll(*original, count, "indexed");
  for (; count < 1000; ++count) original->Append(name(count), std::to_string(count));
  findsAll(*original, count, "grown");

  NameValueList copy(*original);
  NameValueList assigned;
  assigned = *original;
  // The original's entries take other names in the same place, then go.
  original->Clear();
  for (int i = 0; i < count; ++i) original->Append(name(i + 5000), "other");
  EXPECT_EQ(original->Get("K5000"), "other");
  original.reset();
  findsAll(copy, count, "copy");
  findsAll(assigned, count, "assigned");

  NameValueList moved(std::move(copy));
  findsAll(moved, count, "moved");
  NameValueList moveAssigned;
  moveAssigned = std::move(moved);
  findsAll(moveAssigned, count, "move-assigned");
  moveAssigned.Set("K5", "five");
  EXPECT_EQ(moveAssigned.Get("k5"), "five");
}

}  // namespace
}  // namespace stickwell
