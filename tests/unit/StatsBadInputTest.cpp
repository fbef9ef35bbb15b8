// Hostile statistics tables: over-long names, apostrophes, empty and missing columns, a line of a
// megabyte, zero bytes, carriage returns without line feeds, numbers C cannot keep, and rows that
// name records nobody has; and every demo table cut at every byte. Each is refused, cut or fails
// with a report naming the file and line, and nothing is read or written out of bounds (the
// sanitizer build runs these too).
#include <gtest/gtest.h>

#include <string>

#include "FileTestSupport.h"
#include "OsTestSupport.h"
#include "StatsTestSupport.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "shell/GameDataTables.h"

namespace statsbadinputtest {

class StatsBadInputTest : public ostest::TempHomeTest {
protected:
    void TearDown() override
    {
        statsShutDown();
        ostest::TempHomeTest::TearDown();
    }
};

// The demo tables' texts in the game's order.
std::vector<std::pair<std::string, std::string>> DemoTexts()
{
    std::vector<std::pair<std::string, std::string>> texts;
    for (const statsdesc::Table& table : statstest::Demo().tables) {
        std::string text, error;
        EXPECT_TRUE(statsdesc::TableText(table, &text, &error)) << error;
        texts.emplace_back(table.spec->file, text);
    }
    return texts;
}

int LoadTable(const std::string& file, const std::string& text)
{
    for (const GameDataTable& table : kGameDataTables) {
        if (file == table.fileName) {
            return RunStatReader(table.reader, text.data(), static_cast<uint32_t>(text.size()), table.argument);
        }
    }
    ADD_FAILURE() << file;
    return 0;
}

TEST_F(StatsBadInputTest, HostileRowsAreRefusedCutOrFailWithTheFileAndLine)
{
    const std::string megabyte(1 << 20, 'x');
    struct Case {
        const char* what;
        const char* file;
        std::string text;
        int result;
        std::string report;
    };
    const Case cases[] = {
        {"an over-long name", "Units.txt",
         std::string(300, 'N') + ",SOLDIER,Figure,-1,SoldierBase,-1,-1,-1,0,Guard,G,4,FaceA,Guard,100\r\n", 1,
         "Units.txt line 1: \"" + std::string(34, 'N') + "...\" is longer than 34 characters and was cut"},
        {"an apostrophe inside a name", "Faces.txt", "Fa'ce,Body\r\n", 1,
         "Faces.txt line 1: the row stops before column 2 and is not read"},
        {"an empty column", "Props.txt", "PropX,Wheels,Engine,0\r\nPropY,,Engine,0\r\n", 1,
         "Props.txt line 2: the row stops before column 2 and is not read"},
        {"missing columns", "fNames.txt", "Hans\r\n", 1, "fNames.txt line 1: the row stops before column 2"},
        {"a line of a megabyte", "Faces.txt", "FaceA," + megabyte + "\r\n", 1,
         "Faces.txt line 1: \"" + std::string(34, 'x') + "...\" is longer than 34 characters"},
        {"a zero byte", "fNames.txt", std::string("Ha\0ns,0\r\nFritz,0\r\n", 18), 1,
         "fNames.txt line 1: the row stops before column 2"},
        {"carriage returns without line feeds", "fNames.txt", "Hans,0\rFritz,0\r", 1,
         "fNames.txt: last line has no line end and is not read"},
        {"an integer beyond 32 bits", "HStat.txt",
         "Base,99999999999,0,0,0,0,120,30,0,0,0,0,0,60,100,100,5,2,0,100,5,2\r\n", 1,
         "HStat.txt line 1: the row stops before column 2"},
        {"a float beyond 32 bits", "HStat.txt", "Base,100,0,0,0,0,120,1e40,0,0,0,0,0,60,100,100,5,2,0,100,5,2\r\n",
         1, "HStat.txt line 1: the row stops before column 8"},
        {"a float that is no number", "HStat.txt", "Base,100,0,0,0,0,120,nan,0,0,0,0,0,60,100,100,5,2,0,100,5,2\r\n",
         1, "HStat.txt line 1: the row stops before column 8"},
        {"slots beyond 25", "Units.txt", "Quarter,SOLDIER,Figure,-1,SoldierBase,-1,-1,-1,0,Guard,Q,300,FaceA,Guard,100\r\n",
         1, "Units.txt line 1: itemSlots 300 is more than 25 slots; 25 are used"},
        {"a human nobody has", "UnitWpns.txt", "Nobody,Rifle,WEAPON,1\r\n", 0, "loadUnitItems:Invalid Human Stat Nobody"},
        {"a weapon nobody has", "UnitWpns.txt", "Guard,Blunderbuss,WEAPON,1\r\n", 0,
         "loadUnitItems:Invalid Item Stat Blunderbuss"},
        {"a base vehicle nobody has", "Vehicle.txt",
         "Cart,DemoCar,-1,-1,NoBase,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,40,1,1\r\n", 0,
         "loadVehicleStats: Invalid base stat NoBase for Vehicle Cart"},
        {"a propulsion nobody has", "VStat.txt",
         "VB,500,1,1,1,360,50,360,0,0,0,2,Jets,0,20,0,-10,45,-10,45,0,3,-8,0,1,0,0,0,0,0\r\n", 0,
         "loadBaseVehicleStats: Invalid propulsion name Jets"},
        {"an object stat nobody has", "Structs.txt", "Shed,Hut,-1,NoObject,0\r\n", 0,
         "Invalid Object Stat NoObject for Structure Shed"},
        {"a skill nobody has", "HSkills.txt", "Guard,JUGGLING,1\r\n", 0, "loadHumanSkills:Invalid Skill JUGGLING"},
        {"an item type nobody has", "Inven.txt", "Thing,GADGET,Item,-1,-1,X,-1,1,0,1,0,0\r\n", 0,
         "Invalid item type for record Thing"},
        {"a weapon row over its limits", "Weaps.txt",
         "FIST,Weapon,-1,-1,FIST,N,-1,0,0,0.5,1,0,0,4,10,2,0,0,0,0,0,20,300,0,YES,0,0,0,0,DIRECT,-1,-1,-1,-1,-1,-1,"
         "-1,-1,100,100,100,100,0,1,0,0,0,0,0,0,0,0,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,-1,0,300,0,1,-1,15,2,0,20,0,0\r\n",
         0, "loadWeaponStats: numBullets is outside of limits for weapon FIST"},
    };
    const std::vector<std::pair<std::string, std::string>> demo = DemoTexts();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statsShutDown();
        filetest::ReportCatcher reports;
        // The demo tables the file is read after, then the file.
        for (const auto& [file, text] : demo) {
            if (file == c.file) break;
            ASSERT_EQ(LoadTable(file, text), 1) << file;
        }
        EXPECT_EQ(LoadTable(c.file, c.text), c.result);
        EXPECT_TRUE(reports.Contains(c.report));
    }
    // What the refusals and cuts kept.
    statsShutDown();
    ASSERT_EQ(LoadTable("Faces.txt", "FaceA," + megabyte + "\r\n"), 1);
    EXPECT_EQ(std::string(g_faceStats.records[0].bodyName), std::string(34, 'x'));
    // Blank lines (a carriage return, blanks) are no rows: they are passed over without a report
    // and ask for no record, so a table of blank lines costs what its rows cost.
    {
        filetest::ReportCatcher blankReports;
        ASSERT_EQ(LoadTable("sNames.txt", "Weber,0\r\n\r\n \t\r\nAdler,0\r\n" + std::string(100000, '\n')), 1);
        ASSERT_EQ(g_surnames.count, 2);
        EXPECT_STREQ(g_surnames.records[1].text, "Adler");
        EXPECT_FALSE(blankReports.Contains("sNames.txt line"));
    }
    ASSERT_EQ(LoadTable("fNames.txt", std::string("Ha\0ns,0\r\nFritz,0\r\n", 18)), 1);
    ASSERT_EQ(g_firstNames.count, 1);
    EXPECT_STREQ(g_firstNames.records[0].text, "Fritz");
}

TEST_F(StatsBadInputTest, EveryDemoTableCutAtEveryByteIsReadWithinItsBytes)
{
    const std::vector<std::pair<std::string, std::string>> demo = DemoTexts();
    for (size_t table = 0; table < demo.size(); ++table) {
        const auto& [file, text] = demo[table];
        SCOPED_TRACE(file);
        statsShutDown();
        for (size_t earlier = 0; earlier < table; ++earlier) LoadTable(demo[earlier].first, demo[earlier].second);
        for (size_t cut = 0; cut <= text.size(); ++cut) {
            filetest::ReportCatcher reports;
            // A copy of exactly the cut's bytes, so that a read past them is the sanitizer's to see.
            const std::string bytes = text.substr(0, cut);
            const int loaded = LoadTable(file, bytes);
            // (A load that fails stops before its last line: the starting items of earlier cuts
            // fill the units' slots.)
            const bool midLine = cut > 0 && bytes.back() != '\n';
            if (midLine && loaded) {
                EXPECT_TRUE(reports.Contains(file + ": last line has no line end and is not read")) << cut;
            }
        }
    }
}

}  // namespace statsbadinputtest
