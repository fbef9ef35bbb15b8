// The sound banks a running level's surfaces and animals play from, as its level start and set-up
// load them from the shipped data: every event the game plays from them is in the bank, and every
// sample those events name is in the level's cache (in a level only that cache is searched).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoLevelFiles.h"
#include "DemoLevelWindowTest.h"
#include "media/sound/Sound.h"
#include "media/sound/SoundBank.h"
#include "objects/HLO.h"
#include "objects/HLOCritter.h"
#include "objects/HLOManager.h"
#include "platform/os/Os.h"
#include "render/SurfaceManager.h"
#include "render/SurfaceProp.h"
#include "shell/Game.h"
#include "shell/LevelStart.h"

namespace levelsoundbankstest {

struct LevelCase {
    const char* level;
    bool animals;   // a guard dog is placed
    bool critters;  // the set-up makes a critter group with a call (chickens, rats)
    bool birds;     // the set-up puts birds in a region
};

void PrintTo(const LevelCase& c, std::ostream* out) { *out << c.level; }

class LevelSoundBanksTest : public demolevelfiles::DemoLevelWindowTest,
                            public testing::WithParamInterface<LevelCase> {
protected:
    void SetUp() override {
        DemoLevelWindowTest::SetUp();
        if (IsSkipped()) return;
        namespace fs = std::filesystem;
        const std::string level = GetParam().level;
        if (level != "Demo") {
            const fs::path stage = fs::path(plat::ProgramDirectory()) / ".." / "data" / ("level-" + level + "-stage");
            if (!fs::exists(stage / ("OW_" + level + ".env")) ||
                !fs::exists(demolevelfiles::LevelFolder() + "/" + level + ".so")) {
                GTEST_SKIP() << level << "'s least world is not built";
            }
            fs::copy(stage, root_, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        }
        UseLevelFolder();
        StartGame();
    }

    // The event is in the bank and each of its entries names a sample of the level's cache.
    static void ExpectPlayable(const CSoundBank* bank, uint32_t id, const std::string& what) {
        ASSERT_NE(bank, nullptr) << what << " has no bank";
        ASSERT_LE(id, 0xFFFFu) << what << ": event " << id << " is no bank event";
        const CSoundEvent* event = bank->FindEvent(static_cast<uint16_t>(id));
        ASSERT_NE(event, nullptr) << what << ": event " << id << " is not in its bank";
        ASSERT_GT(event->GetEntryCount(), 0) << what << ": event " << id << " plays nothing";
        for (int i = 0; i < event->GetEntryCount(); ++i) {
            EXPECT_NE(g_pSoundManager->FindSource(event->GetEntry(i)->sampleId), nullptr)
                << what << ": event " << id << " names a sample the level's cache lacks";
        }
    }
    // Every object of the type, active or not, of any player.
    template <class Visit>
    static int EachOfType(int type, Visit visit) {
        int count = 0;
        for (int player = 0; player < kHLOPlayers; ++player) {
            for (CHLO* list : {g_pHLOManager->GetActiveList(player, type), g_pHLOManager->GetInactiveList(player, type)}) {
                for (CHLO* hlo = list; hlo != nullptr; hlo = hlo->Next, ++count) visit(*hlo);
            }
        }
        return count;
    }
};

TEST_P(LevelSoundBanksTest, ItsSurfacesAndAnimalsFindEverySoundTheyPlay) {
    const LevelCase& c = GetParam();
    const std::string reports = StartNamedLevel((std::string(c.level) + ".dll").c_str());
    ASSERT_EQ(g_gameState, GS_INGAME) << GetLevelStartFailure() << "\n" << reports;
    ASSERT_NE(g_pSoundManager, nullptr);
    // The set-up's critters and birds are made by the level's first frames.
    demolevelfiles::RunSteppedFrames(5, 20);

    // A surface the world uses plays its footsteps (crawl, kneel, walk, run: its words) and a
    // bullet's strike (its group) from the bank its record names. A surface nobody walks on
    // (glass) names no footsteps at all; one that names some names all four.
    const CSurfaceManager& surfaces = *GetSurfaceManager();
    std::vector<std::string> banks;
    for (int id = 0; id < surfaces.Count(); ++id) {
        const _SURFACEPROP* surface = surfaces.GetSurface(static_cast<uint32_t>(id));
        ASSERT_NE(surface, nullptr);
        if ((surface->flags & _SURFACEPROP::FLAG_USED_BY_TREE) == 0 || surface->soundBank[0] == 0) continue;
        const std::string what = "surface " + std::to_string(id) + " (" + surface->soundBank + ")";
        const auto* bank = static_cast<const CSoundBank*>(surface->soundBankHandle);
        const bool walked = surface->words[1] != 0xFFFFFFFFu || surface->words[2] != 0xFFFFFFFFu ||
                            surface->words[3] != 0xFFFFFFFFu || surface->words[4] != 0xFFFFFFFFu;
        for (int word = 1; walked && word <= 4; ++word) {
            ASSERT_NE(surface->words[word], 0xFFFFFFFFu) << what << " has no footstep " << word;
            ExpectPlayable(bank, surface->words[word], what);
        }
        ASSERT_GT(surface->values[0], 0) << what;
        ExpectPlayable(bank, static_cast<uint32_t>(surface->values[0]), what);
        banks.push_back(surface->soundBank);
    }
    EXPECT_FALSE(banks.empty()) << "the world uses no surface with a bank";

    // A guard dog barks at its target (2215), growls as it attacks (3), whimpers when called off
    // or killed (3417) and yelps when hit (8).
    const int dogs = EachOfType(HLOT_ANIMAL, [](const CHLO& dog) {
        for (uint32_t id : {2215u, 3u, 3417u, 8u}) ExpectPlayable(dog.SoundBank, id, "a dog");
    });
    if (c.animals) {
        EXPECT_GT(dogs, 0) << "no guard dog";
    }

    // A critter of a species with a bank (all but the rabbit) calls now and then (18).
    int callers = 0;
    for (int g = 0; g < kCritterGroups; ++g) {
        const CCritterGroup* group = g_pCritterManager != nullptr ? g_pCritterManager->GetGroup(g) : nullptr;
        for (uint32_t i = 0; group != nullptr && i < group->Count; ++i) {
            const CHLOCritter* critter = group->Critters[i];
            if (critter == nullptr || critter->Type == HLOT_CRITTER_RABBIT) continue;
            ExpectPlayable(critter->SoundBank, 18, "a critter of type " + std::to_string(critter->Type));
            ++callers;
        }
    }
    if (c.critters) {
        EXPECT_GT(callers, 0) << "no critter that calls";
    }

    // The shared banks hold what rounds, vehicles, the interface and the soldiers play from them:
    // a round striking a unit (504) or a pane (2563); an engine starting, a round on armour, a
    // wreck's blast, a turret turning; a pick-up, a refused action's beep, a bounce, a peek, a
    // shout, a heal; the sniper rifle's shot; a soldier's start, hit cry and spoken lines.
    if (std::string(c.level) == "Demo") {
        const std::vector<uint32_t> soldier = {3, 8, 510, 1332, 3173, 301, 4001, 1452, 276,
                                               2485, 2418, 91, 3769, 3875, 2972, 725, 3717, 2265, 1029, 729};
        const struct {
            const char* bank;
            std::vector<uint32_t> events;
        } shared[] = {
            {"Impact.sbk", {1, 504, 2563}},       {"Engine.sbk", {3584, 8, 2030, 3774}},
            {"Interface.sbk", {3680, 932, 7, 29, 3792, 197}}, {"Weapons.sbk", {0, 189}},
            {"Guard.sbk", soldier},               {"Officer.sbk", soldier},
            {"Player.sbk", soldier},              {"Dog.sbk", {510, 1332}},
        };
        for (const auto& row : shared) {
            const CSoundBank* bank = g_pSoundManager->LoadSoundBank(row.bank, 1);
            for (uint32_t id : row.events) ExpectPlayable(bank, id, row.bank);
        }
    }

    // Every bird holds the birds' bank (none of its sounds is played).
    const int birds = EachOfType(HLOT_BIRD, [](const CHLO& bird) { EXPECT_NE(bird.SoundBank, nullptr) << "a bird"; });
    if (c.birds) {
        EXPECT_GT(birds, 0) << "no bird";
    }
}

// The demo yard (its dog, chickens and birds) and the levels whose runs ask for the animals' banks.
INSTANTIATE_TEST_SUITE_P(Levels, LevelSoundBanksTest,
                         testing::Values(LevelCase{"Demo", true, true, true}, LevelCase{"Level02", false, true, false},
                                         LevelCase{"Level05", false, true, false}, LevelCase{"Level16", true, false, false},
                                         LevelCase{"Level18", false, false, true}),
                         [](const testing::TestParamInfo<LevelCase>& info) { return std::string(info.param.level); });

}  // namespace levelsoundbankstest
