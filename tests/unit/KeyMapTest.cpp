// The developer key map: which mappings fire for which key states (one table), the list's own
// bookkeeping, the mapping file's bad lines, and the key actions whose effect is a plain value.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "Core/InputState.h"
#include "player/camera/KeyMap.h"
#include "shell/ProjectileHookCodes.h"
#include "world/Particle.h"
#include "world/Projectile.h"

namespace keymaptest {

// Drives the developer key map without a window, by writing key states straight into g_Input and
// then processing the mappings once. Mappings are added by hand or loaded from text, and counting
// handlers show which of them fired. The list, its switches and the last trigger live in the
// global g_keyMap, so the fixture resets them around each test. Key actions are looked up by name
// and called directly, and the last test covers the projectile hook that is saved as code 107.
constexpr int kK = 37;
constexpr int kJ = 36;
constexpr int kLeftCtrl = 29;
// 29 + 256: the right-hand key has its own code, so either Ctrl key can be down without the other.
constexpr int kRightCtrl = 285;
constexpr int kLeftShift = 42;
constexpr int kLeftAlt = 56;

// Handlers are plain functions without arguments, so what they count has to live in globals.
int g_fired = 0;
int g_firedB = 0;
void Count() { ++g_fired; }
void CountB() { ++g_firedB; }

std::vector<std::string> g_reports;
// The line is copied into a string, so the reports stay valid after the reporter returns.
void Collect(const char* line, void*) { g_reports.emplace_back(line); }

class KeyMapTest : public testing::Test {
protected:
    // Also called by hand for each case of the firing table, so it must work on a state that is
    // already in use. The shutdown comes before g_keyMap is replaced, since the list's head is
    // stored there and would be lost with it.
    void SetUp() override {
        KeyMapShutDown();
        g_keyMap = KeyMapState{};
        KeyActionsReset();
        ClearKeys();
        g_fired = g_firedB = 0;
        g_reports.clear();
        SetDebugMessageSink(&Collect, nullptr);
    }
    void TearDown() override {
        KeyMapShutDown();
        g_keyMap = KeyMapState{};
        ClearKeys();
        SetDebugMessageSink(nullptr, nullptr);
        // The time scale test sets this to a clock on its own stack, which is gone by now.
        g_pGameClock = nullptr;
    }
    static void ClearKeys() {
        for (int32_t& state : g_Input.keyStates) state = KEYSTATE_UP;
    }
};

// One mapping and the key states it meets. The debug field goes into g_keyMap.debug, restricted is
// the argument of keyProcessMappings, and keys not listed stay up. Types 0, 1 and 2 mean while
// down, on press and on release.
struct FiringCase {
    const char* what;
    int32_t kind;
    int32_t modifier;
    int32_t trigger;
    int32_t type;
    int32_t debug;
    int32_t restricted;
    std::vector<std::pair<int, int32_t>> keys;  // code, state
    bool fires;
};

TEST_F(KeyMapTest, EachMappingFiresOnlyForItsKeysItsKindAndTheSwitches) {
    // A plain mapping is held back by any Shift, Ctrl or Alt. A modified one needs its own
    // modifier down and the trigger on its press frame, even with type 0: a held K fires the plain
    // mapping of that type but not the Ctrl one. Kind 0 also needs the debug switch, and a
    // restricted pass lets kind 3 through but not kind 1.
    const std::vector<FiringCase> cases = {
        {"plain, pressed", 1, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}}, true},
        {"plain, pressed, held", 1, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_HELD}}, false},
        {"plain, while down", 1, kKeyNone, kK, 0, 0, 0, {{kK, KEYSTATE_HELD}}, true},
        {"plain, while down, up", 1, kKeyNone, kK, 0, 0, 0, {}, false},
        {"plain, released", 1, kKeyNone, kK, 2, 0, 0, {{kK, KEYSTATE_RELEASED}}, true},
        {"plain, released, pressed", 1, kKeyNone, kK, 2, 0, 0, {{kK, KEYSTATE_PRESSED}}, false},
        {"plain under Shift", 1, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}, {kLeftShift, KEYSTATE_HELD}}, false},
        {"plain under Ctrl", 1, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}, {kRightCtrl, KEYSTATE_HELD}}, false},
        {"plain under Alt", 1, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}, {kLeftAlt, KEYSTATE_HELD}}, false},
        {"modified, press frame", 1, kLeftCtrl, kK, 0, 0, 0, {{kK, KEYSTATE_PRESSED}, {kLeftCtrl, KEYSTATE_HELD}}, true},
        {"modified, trigger held", 1, kLeftCtrl, kK, 0, 0, 0, {{kK, KEYSTATE_HELD}, {kLeftCtrl, KEYSTATE_HELD}}, false},
        {"modified, another modifier", 1, kLeftCtrl, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}, {kLeftShift, KEYSTATE_HELD}}, false},
        {"modified, no modifier", 1, kLeftCtrl, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}}, false},
        {"debug, switch off", 0, kKeyNone, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}}, false},
        {"debug, switch on", 0, kKeyNone, kK, 1, 1, 0, {{kK, KEYSTATE_PRESSED}}, true},
        {"debug modified, switch off", 0, kLeftCtrl, kK, 1, 0, 0, {{kK, KEYSTATE_PRESSED}, {kLeftCtrl, KEYSTATE_HELD}}, false},
        {"restricted, kind 3", 3, kKeyNone, kK, 1, 0, 1, {{kK, KEYSTATE_PRESSED}}, true},
        {"restricted, kind 1", 1, kKeyNone, kK, 1, 0, 1, {{kK, KEYSTATE_PRESSED}}, false},
        {"never-firing trigger", 1, kKeyNone, kKeyNeverFires, 0, 0, 0, {{kK, KEYSTATE_PRESSED}}, false},
        {"unknown trigger type", 1, kKeyNone, kK, 7, 0, 0, {{kK, KEYSTATE_PRESSED}}, false},
    };
    for (const FiringCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Empties the list and the counters, so that exactly one mapping is present and an earlier
        // case's cannot fire.
        SetUp();
        keyAddMapping("m", c.kind, c.modifier, c.trigger, c.type, &Count);
        // Set after SetUp, which replaces the whole of g_keyMap and would wipe the switch.
        g_keyMap.debug = c.debug;
        for (const auto& [code, state] : c.keys) g_Input.keyStates[code] = state;
        keyProcessMappings(c.restricted);
        EXPECT_EQ(g_fired, c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_EQ(g_keyMap.lastTrigger, c.trigger);
        }
        // Only the unknown trigger type is reported, through the debug reporter.
        EXPECT_EQ(g_reports, c.type == 7 ? std::vector<std::string>{"Weirdy action on keymap processing"}
                                         : std::vector<std::string>{});
    }
}

TEST_F(KeyMapTest, TheListsOrderHidesMappingsBehindAnInactiveOneOrAnUnrestrictedOne) {
    // Nothing at all happens with an empty list, whatever is down.
    for (int32_t& state : g_Input.keyStates) state = KEYSTATE_PRESSED;
    keyProcessMappings(0);
    // The last trigger keeps its fresh value, which shows that no mapping was taken even with
    // every key pressed.
    EXPECT_EQ(g_keyMap.lastTrigger, kKeyNone);
    ClearKeys();

    // The newest mapping is the head: B (kind 3) is added first and so stands behind A.
    keyAddMapping("B", KEYMAP_RESTRICTED, kKeyNone, kJ, KEYTRIGGER_PRESSED, &CountB);
    KeyMapping* a = keyAddMapping("A", KEYMAP_ORDINARY, kKeyNone, kK, KEYTRIGGER_PRESSED, &Count);
    g_Input.keyStates[kK] = KEYSTATE_PRESSED;
    g_Input.keyStates[kJ] = KEYSTATE_PRESSED;
    keyProcessMappings(0);
    // Both count one from a single pass: a mapping that fires does not stop the walk.
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(g_firedB, 1);

    // A is not just passed over. B is of the kind a restricted pass allows, yet its counter stays
    // at 1 because the walk never reaches it.
    keyProcessMappings(1);  // restricted: A (kind 1) ends the walk before B
    EXPECT_EQ(g_firedB, 1);

    a->active = 0;  // inactive: nothing behind it runs either
    keyProcessMappings(0);
    EXPECT_EQ(g_fired, 1);
    EXPECT_EQ(g_firedB, 1);

    // A is made active again so that the processing switch is the one thing left to keep it from
    // firing.
    a->active = 1;
    g_keyMap.processing = 0;
    keyProcessMappings(0);
    EXPECT_EQ(g_fired, 1);
}

TEST_F(KeyMapTest, RemovingAndRebindingKeepTheListAndItsCountTrue) {
    EXPECT_EQ(keyRemoveMappingPt(nullptr), 0);
    KeyMapping* only = keyAddMapping("only", KEYMAP_ORDINARY, kKeyNone, kK, KEYTRIGGER_PRESSED, &Count);
    // A mapping that was never added: removal must find the entry in the list before it unlinks
    // anything, and report 0 otherwise.
    KeyMapping stranger;
    EXPECT_EQ(keyRemoveMappingPt(&stranger), 0);
    EXPECT_EQ(keyRemoveMappingPt(only), 1);
    EXPECT_EQ(g_keyMap.head, nullptr);
    EXPECT_EQ(g_keyMap.count, 0);

    keyAddMapping("fixed", KEYMAP_ORDINARY, kKeyNone, kK, KEYTRIGGER_PRESSED, &Count);
    // Given a release trigger and a handler of its own, so the checks below can tell values
    // carried over from defaults.
    keyAddMapping("free", KEYMAP_REBINDABLE, kKeyNone, kK, KEYTRIGGER_RELEASED, &CountB);
    EXPECT_EQ(keyRebindMapping("fixed", kKeyNone, kJ), 0) << "only kind 2 is rebound";
    EXPECT_EQ(keyRebindMapping("Free", kKeyNone, kJ), 0) << "names match exactly";
    // Rebinding changes the modifier and trigger and keeps the name, trigger type and handler. The
    // count stays at 2, so the old entry does not linger beside the new one.
    EXPECT_EQ(keyRebindMapping("free", kLeftCtrl, kJ), 1);
    EXPECT_EQ(g_keyMap.count, 2);
    ASSERT_NE(g_keyMap.head, nullptr);
    EXPECT_STREQ(g_keyMap.head->name, "free");
    EXPECT_EQ(g_keyMap.head->modifier, kLeftCtrl);
    EXPECT_EQ(g_keyMap.head->trigger, kJ);
    EXPECT_EQ(g_keyMap.head->triggerType, KEYTRIGGER_RELEASED);
    EXPECT_EQ(g_keyMap.head->handler, &CountB);
    EXPECT_EQ(g_keyMap.head->secondModifier, kKeyNone);
    keyRemoveAllMappings();
    EXPECT_EQ(g_keyMap.count, 0);
}

TEST_F(KeyMapTest, TheMappingFileSkipsBadLinesWithAReportAndSwitchesTheDebugMappingsOn) {
    // The fields are name, kind, modifier, trigger, trigger type and action. Only "faster" and
    // "slower" are good; the comment and the blank line are passed over without a report, which
    // leaves four reports for four bad lines.
    const char* text =
        "# developer keys\n"
        "faster 0 none 37 1 faster\n"
        "slower 1 29 37 1 slower\n"
        "bad_action 1 none 36 1 no_such_action\n"
        "bad_key 1 none 512 1 faster\n"
        "bad_modifier 1 -3 36 1 faster\n"
        "short 1 none\n"
        "\n";
    EXPECT_EQ(KeyMapLoadText(text, "keys.txt"), 2);
    EXPECT_EQ(g_keyMap.count, 2);
    // Loading at least one mapping turns the switch on; without it "faster", which is of kind 0,
    // could not fire.
    EXPECT_EQ(KeyMapDebugOn(), 1);
    ASSERT_EQ(g_reports.size(), 4u);
    EXPECT_NE(g_reports[0].find("unknown key action \"no_such_action\""), std::string::npos) << g_reports[0];
    EXPECT_NE(g_reports[1].find("outside 0..511"), std::string::npos) << g_reports[1];
    // This report is for the modifier -3: a modifier has to lie in the same range as a trigger.
    EXPECT_NE(g_reports[2].find("outside 0..511"), std::string::npos) << g_reports[2];
    EXPECT_NE(g_reports[3].find("line 7"), std::string::npos) << g_reports[3];

    // Switched off by hand first, as the earlier load had turned it on.
    g_keyMap.debug = 0;
    EXPECT_EQ(KeyMapLoadText("nothing here\n", "keys.txt"), 0);
    EXPECT_EQ(KeyMapDebugOn(), 0) << "a file that adds nothing leaves the switch";
}

TEST_F(KeyMapTest, TheTimeScaleStepsWithinItsBoundsAndThePlatformCyclesThroughThree) {
    CClock clock;
    g_pGameClock = &clock;
    clock.SetTimeScale(1.0f);
    KeyHandler faster = FindKeyAction("faster");
    KeyHandler slower = FindKeyAction("slower");
    ASSERT_NE(faster, nullptr);
    ASSERT_NE(slower, nullptr);
    faster();
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 1.025f);
    // A thousand steps of 0.025 add 25, far past the upper bound of 10, and the same number
    // downwards would go below zero without the lower bound of 0.1. Stopping at the bounds also
    // keeps rounding from building up in the compared values.
    for (int i = 0; i < 1000; ++i) faster();
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 10.0f);
    for (int i = 0; i < 1000; ++i) slower();
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 0.1f);
    slower();
    EXPECT_FLOAT_EQ(clock.GetTimeScale(), 0.1f);

    KeyHandler platform = FindKeyAction("platform");
    ASSERT_NE(platform, nullptr);
    // The starting platform is recorded before the first call, so four calls give five values and
    // show the step from 3 back to 1.
    std::vector<int32_t> seen{FrontEndPlatform()};
    for (int i = 0; i < 4; ++i) {
        platform();
        seen.push_back(FrontEndPlatform());
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 2, 3, 1, 2}));
}

TEST_F(KeyMapTest, SaveCode107IsThePositionCopyHookThatKeepsTheParticleAtTheProjectile) {
    // Puts the hook's entry in place before the converters are asked for it.
    InstallKeyMapHookEntries();
    const ProjectileHookCodes codes = ProjectileHookConverters();
    // Both directions are checked: a saved projectile stores the number, and loading has to turn
    // it back into the same function.
    EXPECT_EQ(codes.updateToCode(&KeyMapPositionCopy), 107);
    EXPECT_EQ(codes.codeToUpdate(107), &KeyMapPositionCopy);

    CProjectile projectile;
    projectile.position = FVEC3{10.0f, 20.0f, 30.0f};
    // Neither call may follow a null pointer; returning at all is the check.
    KeyMapPositionCopy(&projectile);  // no particle: nothing to move
    KeyMapPositionCopy(nullptr);
    CParticle particle;
    projectile.particle = &particle;
    KeyMapPositionCopy(&projectile);
    // Compared exactly, since the position is copied and not calculated.
    EXPECT_EQ(particle.position.x, 10.0f);
    EXPECT_EQ(particle.position.y, 20.0f);
    EXPECT_EQ(particle.position.z, 30.0f);
}

}  // namespace keymaptest
