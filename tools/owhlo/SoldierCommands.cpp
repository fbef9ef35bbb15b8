#include "tools/owhlo/SoldierCommands.h"

#include <cstdio>
#include <cstdlib>
#include <map>

#include "objects/HLOGrunt.h"
#include "objects/StanceAnims.h"
#include "player/AnimSlots.h"
#include "player/ControlAxes.h"
#include "player/LocalPlayer.h"
#include "tools/owhlo/ObjectText.h"

namespace owhlo {

namespace soldiercommands {

struct Form {
    const char* name;
    size_t least;
    size_t most;
};
const Form kForms[] = {{"rule", 2, 2}, {"state", 2, 2}, {"control", 1, 2}, {"axes", 3, 5}, {"asleep", 1, 1}};

struct Seen {
    int32_t state = -1;
    int32_t starts = -1;
};
std::map<std::string, Seen> g_seen;

bool Fail(std::string* why, const std::string& text) {
    if (why != nullptr) *why = text;
    return false;
}

// The slot a started animation came from, by name; the source's word for the others.
std::string AnimName(const CHLOGrunt& s) {
    if (s.LastAnim == nullptr) return "none";
    int32_t slot = -1;
    if (s.LastAnimSource == 1) slot = s.LastAnimIndex;
    if (s.LastAnimSource == 0) slot = StanceAnimSlot(s.WeaponStance, s.PostureClass, s.LastAnimIndex);
    const char* name = AnimSlotName(slot);
    if (name != nullptr) return name;
    return s.LastAnimSource == 2 ? "weapon animation" : "own animation";
}

std::string StateName(int32_t state) {
    const MovementStateInfo& row = MovementStateRow(state);
    if (row.AnimSource == 1 || row.AnimSource == 0) {
        const char* name = AnimSlotName(row.AnimIndex);
        if (name != nullptr) return name;
    }
    return row.AnimIndex == kNoAnimSlot ? "no animation" : "weapon or own animation";
}

}  // namespace soldiercommands

bool SoldierCommandForm(const std::string& verb, size_t* least, size_t* most) {
    for (const soldiercommands::Form& f : soldiercommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

bool RunSoldierCommand(int frame, const std::vector<std::string>& w, std::string* why) {
    using namespace soldiercommands;
    const std::string& verb = w[0];
    if (verb == "axes") {
        const int player = std::atoi(w[1].c_str());
        if (player < 0 || player >= kControlAxesPlayers) return Fail(why, "player " + w[1] + " is not 0 to 3");
        LocalPlayerAxes& axes = g_controlAxesStandIn[player];
        axes.stickForward = static_cast<float>(std::atof(w[2].c_str()));
        axes.stickX = static_cast<float>(std::atof(w[3].c_str()));
        axes.stickSide = w.size() > 4 && w[4] != "freelook" ? static_cast<float>(std::atof(w[4].c_str())) : 0.0f;
        axes.freeLook = w.back() == "freelook" ? 1 : 0;
        std::printf("frame %d axes %d: forward %.2f turn %.2f side %.2f%s\n", frame, player, axes.stickForward,
                    axes.stickX, axes.stickSide, axes.freeLook ? " free look" : "");
        return true;
    }
    CHLOGrunt* soldier = AsGrunt(FindObject(w[1]));
    if (soldier == nullptr) return Fail(why, "no soldier \"" + w[1] + "\"");
    if (verb == "rule") {
        const int taken = soldier->RequestAction(std::atoi(w[2].c_str()));
        std::printf("frame %d rule %s %s: %s\n", frame, w[1].c_str(), w[2].c_str(), taken ? "taken" : "refused");
    } else if (verb == "state") {
        soldier->SetMovementState(std::atoi(w[2].c_str()));
    } else if (verb == "control") {
        const int player = w.size() > 2 ? std::atoi(w[2].c_str()) : 0;
        if (player < 0 || player >= kMaxLocalPlayers) return Fail(why, "player " + w[2] + " is not 0 to 3");
        g_localPlayers[player].controlledUnit = soldier;
        std::printf("frame %d control %s: local player %d\n", frame, w[1].c_str(), player);
    } else if (verb == "asleep") {
        soldier->SetAlertness(SLEEPING, 1);
    }
    return true;
}

void PrintSoldierChanges(int frame, const std::vector<std::string>& watched) {
    using namespace soldiercommands;
    for (const std::string& name : watched) {
        const CHLOGrunt* s = AsGrunt(FindObject(name));
        if (s == nullptr) continue;
        Seen& seen = g_seen[name];
        if (s->MovementState != seen.state)
            std::printf("frame %d %s state %d (%s)\n", frame, name.c_str(), s->MovementState,
                        StateName(s->MovementState).c_str());
        if (s->AnimStarts != seen.starts && s->AnimStarts > 0)
            std::printf("frame %d %s plays %s\n", frame, name.c_str(), AnimName(*s).c_str());
        seen.state = s->MovementState;
        seen.starts = s->AnimStarts;
    }
}

void ForgetSoldierChanges() { soldiercommands::g_seen.clear(); }

}  // namespace owhlo
