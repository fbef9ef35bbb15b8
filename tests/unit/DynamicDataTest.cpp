// The ".dyn" vehicle data files: each kind's token order and version rules, the cache, and bad
// files refused or read short with a report. Fixtures are written token by token from the
// format's order lines.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "FileTestSupport.h"

#include "dynamics/DynamicDataManager.h"

namespace {

// Puts a space after the last token too. Text can therefore be appended directly, and in a tank
// file without wheels the wheel count is the character at size() - 2, which the bad-file cases
// replace.
std::string Tokens(const std::vector<std::string>& tokens) {
    std::string text;
    for (const std::string& t : tokens) {
        text += t;
        text += ' ';
    }
    return text;
}

// A tank wheel entry: flags, radius, tuning float, tuning int, position, sphere radius, offset, name.
std::vector<std::string> TankWheelTokens(const char* name, const char* radius = "40") {
    // Twelve tokens fill a wheel entry from its cell 0, with the name at cell 11. Entries lie 13
    // cells apart in the record, so the second wheel's name is at 22 + 13 + 11.
    return {"128", radius, "1.5", "0", "10", "20", "30", "35", "0", "0", "0", name};
}

// Writes the version and the kind, then the values in cell order: 3.5 goes to cell 0, the mass 50
// to cell 3, the track names to 16 and 18 and the wheel count to 21. The tail is added as it
// stands and carries what follows the wheels, such as a version 7 part count.
std::string TankFile(int version, int wheels, bool withRidden, const std::string& tail = "") {
    std::vector<std::string> t = {std::to_string(version), "4", "3.5"};
    // The flag has to suit the version. A version 1 file has no such token, and an extra or
    // missing one would move the values after it by one cell.
    if (withRidden) {
        t.push_back("4.5");
    }
    for (const char* v : {"600", "50", "300", "200", "500", "0", "20", "0", "310", "150", "520", "0", "60", "0"}) {
        t.push_back(v);
    }
    t.insert(t.end(), {"TrackL", "TrackR", "120", std::to_string(wheels)});
    for (int i = 0; i < wheels; ++i) {
        const auto w = TankWheelTokens(("Wheel" + std::to_string(i)).c_str());
        t.insert(t.end(), w.begin(), w.end());
    }
    return Tokens(t) + tail;
}

// Returns null when the record is refused. The name test.dyn is what the expected reports begin
// with, and a null reports pointer means the caller doesn't collect them.
std::unique_ptr<CDynDataRecord> Parse(int kind, const std::string& text, std::vector<std::string>* reports = nullptr) {
    return CDynamicDataManager::ParseText(kind, text.c_str(), "test.dyn", reports);
}

TEST(DynamicDataTest, TankOrderAndMovingPartsByVersion) {
    const auto v6 = Parse(DYN_TANK, TankFile(6, 2, true));
    // The tail "0" is the part count that version 7 reads after the wheels. Version 6 has no such
    // token, yet both must give 0 in cell 308.
    const auto v7 = Parse(DYN_TANK, TankFile(7, 2, true, "0"));
    ASSERT_NE(v6, nullptr);
    ASSERT_NE(v7, nullptr);
    for (const auto* rec : {v6.get(), v7.get()}) {
        EXPECT_FLOAT_EQ(rec->F(1), 4.5f);
        EXPECT_FLOAT_EQ(rec->F(3), 50.0f);
        EXPECT_FLOAT_EQ(rec->F(15), 0.0f);
        EXPECT_STREQ(rec->S(16), "TrackL");
        EXPECT_STREQ(rec->S(18), "TrackR");
        EXPECT_FLOAT_EQ(rec->F(20), 120.0f);
        EXPECT_EQ(rec->I(21), 2);
        EXPECT_EQ(rec->I(22 + 13), 128);
        EXPECT_FLOAT_EQ(rec->F(22 + 13 + 1), 40.0f);
        EXPECT_STREQ(rec->S(22 + 13 + 11), "Wheel1");
        // The part count follows room for 22 wheels: 22 + 22 x 13 = 308. That is also why a count
        // of 23 is refused.
        EXPECT_EQ(rec->I(308), 0);
    }
    // With a part: position, open and closed angles, axis, name.
    const auto parts = Parse(DYN_TANK, TankFile(7, 1, true, "1 1 2 3 90 0 0 1 0 Hatch"));
    ASSERT_NE(parts, nullptr);
    EXPECT_EQ(parts->I(308), 1);
    EXPECT_FLOAT_EQ(parts->F(309 + 3), 90.0f);
    EXPECT_FLOAT_EQ(parts->F(309 + 6), 1.0f);
    EXPECT_STREQ(parts->S(309 + 8), "Hatch");
}

TEST(DynamicDataTest, OldFilesDeriveTheRiddenSpeedFactor) {
    const auto tank = Parse(DYN_TANK, TankFile(1, 0, false));
    ASSERT_NE(tank, nullptr);
    // A tank without the token gets twice its first factor, 2 x 3.5 = 7. The other kinds below get
    // one and a half times theirs, 1.5 x 2 = 3.
    EXPECT_FLOAT_EQ(tank->F(1), 7.0f);
    EXPECT_FLOAT_EQ(tank->F(3), 50.0f) << "nothing shifted";
    const struct {
        int kind;
        const char* file;
    } cases[] = {
        {DYN_CAR, "1 0 2 0.5 30 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0 0 0 0 300 0 5 0 0"},
        {DYN_BIKE, "1 1 2 0.5 0 200 1 1 1 0 0 0 1 1 1 0 0 0 0 0 0 0 0 0.1 0.3 0.2 0.1 0.3 0.2 0 0 0 0 Fork 0 0 0 25"},
        {DYN_TRAIN, "1 3 2 0 100 900 1 1 1 0 0 0 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"},
    };
    for (const auto& c : cases) {
        const auto rec = Parse(c.kind, c.file);
        ASSERT_NE(rec, nullptr) << c.kind;
        EXPECT_FLOAT_EQ(rec->F(1), 3.0f) << c.kind;
    }
}

TEST(DynamicDataTest, CarReadsFrictionsFromVersionFiveAndOldWheelHeights) {
    // Version 4: no 28/29, one float dropped after 26, wheel height replaced by cell 3.
    const std::string v4 = "4 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0.01 0.02 9 0.03 "
                           "300 77 5 1 1 40 1 0 10 99 30 35 0 0 0 WheelA 0";
    const auto old = Parse(DYN_CAR, v4);
    ASSERT_NE(old, nullptr);
    EXPECT_FLOAT_EQ(old->F(28), 50.0f);
    EXPECT_FLOAT_EQ(old->F(29), -1.0f);
    EXPECT_FLOAT_EQ(old->F(26), 300.0f);
    EXPECT_FLOAT_EQ(old->F(27), 5.0f);
    EXPECT_FLOAT_EQ(old->F(31 + 5), 12.0f) << "the wheel's height is the record's cell 3";
    EXPECT_STREQ(old->S(31 + 11), "WheelA");
    // The tokens don't follow the cell order: 40 and -1 go to cells 28 and 29 and stand before 300
    // and 5, which go to 26 and 27. A reader that filled cells in file order would swap the pairs.
    const std::string v5 = "5 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0.01 0.02 9 0.03 "
                           "40 -1 300 5 1 1 40 1 0 10 99 30 35 0 0 0 WheelA 0";
    const auto fresh = Parse(DYN_CAR, v5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_FLOAT_EQ(fresh->F(28), 40.0f);
    EXPECT_FLOAT_EQ(fresh->F(31 + 5), 99.0f);
}

TEST(DynamicDataTest, TrainFlagsHeliNamesAndPlaneVersions) {
    // A version-5 train has no flags token: both animated-model names are read.
    const auto train = Parse(DYN_TRAIN, "5 3 3 4.5 10 900 1 1 1 0 0 0 1 1 1 0 0 0 0.1 0.002 0 GearA GearB 60");
    ASSERT_NE(train, nullptr);
    EXPECT_EQ(train->I(16), 3);
    EXPECT_STREQ(train->S(17), "GearA");
    EXPECT_STREQ(train->S(19), "GearB");
    EXPECT_FLOAT_EQ(train->F(21), 60.0f);
    EXPECT_FLOAT_EQ(train->F(22), 0.1f);
    // Version 6 with flags 2: only the second name.
    const auto only = Parse(DYN_TRAIN, "6 3 3 4.5 10 900 1 1 1 0 0 0 1 1 1 0 0 0 0.1 0.002 0 2 GearB 60");
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->S(17), nullptr);
    EXPECT_STREQ(only->S(19), "GearB");

    const auto heli0 = Parse(DYN_HELI, "0 5 10 5 30 20 1 \"Rotor\" 0 Tail");
    ASSERT_NE(heli0, nullptr);
    EXPECT_STREQ(heli0->S(5), "\"Rotor\"") << "version 0 keeps the quotes";
    // From version 1 on a quoted name may contain a space and loses its quotes, while the bare
    // word Tail is still accepted.
    const auto heli1 = Parse(DYN_HELI, "1 5 10 5 30 20 1 \"Main rotor\" 0 Tail");
    ASSERT_NE(heli1, nullptr);
    EXPECT_STREQ(heli1->S(5), "Main rotor");
    EXPECT_STREQ(heli1->S(7), "Tail");

    // Version 3 ends at cell 3, so the propeller tokens in this text are left unread and the flag
    // and the name stay 0 and null.
    const auto plane3 = Parse(DYN_PLANE, "3 6 10 5 20 45 1 2 \"Prop\"");
    ASSERT_NE(plane3, nullptr);
    EXPECT_EQ(plane3->I(4), 0);
    EXPECT_EQ(plane3->S(6), nullptr);
    const auto plane4 = Parse(DYN_PLANE, "4 6 10 5 20 45 1 2 \"Prop hub\"");
    ASSERT_NE(plane4, nullptr);
    EXPECT_EQ(plane4->I(5), 2);
    EXPECT_STREQ(plane4->S(6), "Prop hub");
}

TEST(DynamicDataTest, SimpleRecordDefaultsByVersion) {
    // Version 2 has no token for cell 1, which becomes 2, and none for cell 20, which becomes 0.
    // The 100 after 40 is therefore the first box size in cell 2 and not the ridden factor.
    const auto v2 = Parse(DYN_SIMPLE, "2 9 40 100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 0 50 0");
    ASSERT_NE(v2, nullptr);
    EXPECT_FLOAT_EQ(v2->F(1), 2.0f);
    EXPECT_FLOAT_EQ(v2->F(8), -1.0f);
    EXPECT_EQ(v2->I(9), 2);
    EXPECT_FLOAT_EQ(v2->F(18), 50.0f);
    EXPECT_EQ(v2->I(20), 0);
    const auto v5 = Parse(DYN_SIMPLE, "5 9 40 3 100 100 100 0 0 0 -1 1 50 0 0 0 0 0 0 0 0 0 3");
    ASSERT_NE(v5, nullptr);
    EXPECT_FLOAT_EQ(v5->F(1), 3.0f);
    EXPECT_FLOAT_EQ(v5->F(10), 50.0f);
    EXPECT_EQ(v5->I(20), 3);
}

TEST(DynamicDataTest, BadFilesAreRefusedOrReadShortWithAReport) {
    // 300 characters are more than a name can hold; the last check of this test finds 255 of them
    // kept.
    const std::string longName(300, 'n');
    // A 1 with 40 zeros exceeds the largest float, about 3.4e38. It is written out because an
    // exponent would be reported as not a plain number instead.
    const std::string digits40 = "1" + std::string(40, '0');
    // A word that is no number stays in place until a string read takes it. With x600 for 600,
    // cells 2 to 15 read 0, the track names take "x600" and "50", cell 20 gets 300 and the wheel
    // count 200, which is refused. A file that merely ends early reads zeros, and is refused only
    // where a zero breaks a rule, such as the mass.
    const struct {
        const char* what;
        int kind;
        std::string text;
        bool refused;
        // It is matched as a substring, so a case can give just the cell and the value and leave
        // the rest of the wording open.
        const char* report;  // a part of the report, or null for none
    } cases[] = {
        {"23 tank wheels", DYN_TANK, TankFile(7, 0, true).replace(TankFile(7, 0, true).size() - 2, 1, "23"), true, "cell 21: 23 wheel count"},
        {"a negative part count", DYN_TANK, TankFile(7, 0, true, "-1"), true, "cell 308: -1 moving-part count"},
        {"7 car wheels", DYN_CAR, "5 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0 0 0 0 40 -1 300 5 7", true, "cell 30: 7 wheel count"},
        {"a value past the float range", DYN_SIMPLE, "5 9 " + digits40, true, "not a finite number"},
        {"a zero wheel radius", DYN_TANK, TankFile(7, 0, true, "").replace(TankFile(7, 0, true).size() - 2, 1, "1") + Tokens(TankWheelTokens("W", "0")), true, "radius"},
        {"a zero suspension share", DYN_CAR, "5 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0 0 0 0 0 40 -1 300 5 0 0", true, "rest compression share"},
        {"a slave wheel linked to itself", DYN_CAR, "5 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0 0 0 0 40 -1 300 5 1 16 40 1 0 0 0 0 35 0 0 0 W 0", true, "slave wheel 0"},
        {"a helicopter node axis of 3", DYN_HELI, "1 5 10 5 30 20 3 \"Rotor\" 0 \"Tail\"", true, "cell 4: 3 node axis"},
        {"an unterminated quote", DYN_PLANE, "4 6 10 5 20 45 1 2 \"Prop\nhub", false, "not closed"},
        {"a 300-character name", DYN_TANK, TankFile(7, 0, true).replace(TankFile(7, 0, true).find("TrackL"), 6, longName), false, "cut"},
        {"a truncated file", DYN_TANK, "7 4 3.5 4.5 600", true, "test.dyn: cell 3: 0 mass is not above 0"},
        {"a word where a number belongs", DYN_SIMPLE, "5 9 40 3 x100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 0 50 0 1", true, "cell 2: \"x100\" is not a plain number"},
        {"the zeros a word leaves", DYN_SIMPLE, "5 9 40 3 x100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 0 50 0 1", true, "cell 2: 0 inertia box size"},
        {"a stalled count reading a later number", DYN_TANK, TankFile(7, 0, true).replace(TankFile(7, 0, true).find("600"), 3, "x600"), true, "cell 21: 200 wheel count"},
        {"a mass with an exponent", DYN_CAR, "5 0 2 3 0.5 12 1e35 180 140 400 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0 0 0 0 40 -1 300 5 0 0", true, "cell 4: \"1e35\" is not a plain number (a \"-\", digits and one \".\"): read as 1"},
        {"an exponent in a dropped number", DYN_TRAIN, "4 4 3 2 1e1 5", true, "after cell 1: \"1e1\""},
        {"a fraction where a whole number belongs", DYN_CAR, "5 0 2 3 0.5 12 1000 1 1 1 0 0 0 1 1 1 0 0 0 20 0.1 0.3 0.5 0.5 0 0 0 0 40 -1 300 5 0.5 0", false, "cell 30: \"0.5\""},
        {"an empty file", DYN_BIKE, "", true, "test.dyn: cell 0: no value: the file is empty"},
        {"a truncated file still whole", DYN_SIMPLE, "5 9 40 3 100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100", false, nullptr},
    };
    for (const auto& c : cases) {
        // Made anew for each case, so a report from one file can't satisfy the next.
        std::vector<std::string> reports;
        const auto rec = Parse(c.kind, c.text, &reports);
        EXPECT_EQ(rec == nullptr, c.refused) << c.what << (reports.empty() ? "" : ": " + reports[0]);
        if (c.report != nullptr) {
            // One file may give several reports, so the expected text may be in whichever of them;
            // the failure message shows the first.
            bool found = false;
            for (const std::string& r : reports) {
                found = found || r.find(c.report) != std::string::npos;
            }
            EXPECT_TRUE(found) << c.what << ": " << (reports.empty() ? "no report" : reports[0]);
        }
    }
    // A word where a number belongs zeroes every number after it (no string read takes it here):
    // past the inertia box, a short file reads its missing numbers as 0.
    const auto stalled = Parse(DYN_SIMPLE, "5 9 40 3 100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 x0 50 0 1");
    ASSERT_NE(stalled, nullptr);
    EXPECT_FLOAT_EQ(stalled->F(1), 3.0f);
    EXPECT_FLOAT_EQ(stalled->F(8), -1.0f);
    EXPECT_EQ(stalled->I(9), 2);
    EXPECT_FLOAT_EQ(stalled->F(17), 0.0f);
    EXPECT_EQ(stalled->I(20), 0);
    const auto longOne = Parse(DYN_TANK, TankFile(7, 0, true).replace(TankFile(7, 0, true).find("TrackL"), 6, longName));
    ASSERT_NE(longOne, nullptr);
    EXPECT_EQ(std::string(longOne->S(16)).size(), 255u);
}

class DynamicDataCacheTest : public filetest::FileLayerTest {};

TEST_F(DynamicDataCacheTest, LookUpsShareOneParseByCaseSensitiveName) {
    // The two names differ only in case and the files in their first value, 40 against 80. The
    // stream is a temporary, so the file is closed and complete at the end of the statement,
    // before a look-up opens it.
    std::ofstream("Crate.dyn") << "5 9 40 3 100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 0 50 0 1";
    std::ofstream("crate.dyn") << "5 9 80 3 100 100 100 0 0 0 -1 2 0 0 0 0 100 100 100 0 50 0 1";
    filetest::ReportCatcher reports;
    CDynamicDataManager manager;
    // The look-up puts .dyn in place of the model name's extension; the bare name crate further
    // down works as well.
    CDynDataRecord* first = manager.GetSimpleData("Crate.pi2");
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->F(0), 40.0f);
    // The same pointer shows that the second look-up came from the cache and did not parse the
    // file again.
    EXPECT_EQ(manager.GetSimpleData("Crate.pi2"), first);
    CDynDataRecord* lower = manager.GetSimpleData("crate");
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(lower, first);
    EXPECT_EQ(manager.GetSimpleData("Missing"), nullptr);
    EXPECT_TRUE(reports.Contains("Missing"));
    // A refused record is not cached: the next look-up tries the file again.
    std::ofstream("Bad.dyn") << "1 5 10 5 30 20 3 \"Rotor\" 0 \"Tail\"";
    EXPECT_EQ(manager.GetHeliData("Bad"), nullptr);
    // Opening the stream again replaces the text, with axis 1 in place of the refused 3. Had the
    // failure been remembered, this look-up would still give null.
    std::ofstream("Bad.dyn") << "1 5 10 5 30 20 1 \"Rotor\" 0 \"Tail\"";
    EXPECT_NE(manager.GetHeliData("Bad"), nullptr);
}

}  // namespace
