#include "tools/owhlo/SenseCommands.h"

#include <cstdio>
#include <cstdlib>

#include "Core/Hash.h"
#include "ai/AIBrain.h"
#include "ai/brain/CheckIdBehaviours.h"
#include "objects/HLOGrunt.h"
#include "objects/SoldierPapers.h"
#include "player/script/ScriptRows.h"
#include "shell/LevelStart.h"
#include "tools/owhlo/ObjectText.h"
#include "world/Projectile.h"
#include "world/ProjectileManager.h"
#include "world/RegionManager.h"

namespace owhlo {

namespace sensecommands {

struct Form {
    const char* name;
    size_t least;
    size_t most;
};
const Form kForms[] = {{"passover", 2, 2}, {"converse", 2, 2}, {"arrests", 1, 1}, {"arrest", 2, 2},
                       {"checkid", 3, 5}, {"papers", 2, 2},   {"movemode", 2, 2}, {"restrict", 2, 2}};

bool Fail(std::string* why, const std::string& text)
{
    if (why != nullptr) *why = text;
    return false;
}

}  // namespace sensecommands

bool SenseCommandForm(const std::string& verb, size_t* least, size_t* most)
{
    for (const sensecommands::Form& f : sensecommands::kForms) {
        if (verb != f.name) continue;
        *least = f.least;
        *most = f.most;
        return true;
    }
    return false;
}

bool RunSenseCommand(int frame, const std::vector<std::string>& w, std::string* why)
{
    using sensecommands::Fail;
    const std::string& verb = w[0];
    char text[160] = {};
    if (verb == "arrests") {
        if (w[1] != "on" && w[1] != "off") return Fail(why, "\"arrests\" takes on or off");
        g_arrestSwitch = w[1] == "on" ? 1 : 0;
        std::printf("frame %d arrests: %s\n", frame, w[1].c_str());
        return true;
    }
    if (verb == "restrict") {
        // restrict REGION LEVEL: the region's restriction level, as the level script's row 160 sets
        // it (its check flag cleared).
        const int32_t index = g_pRegionManager != nullptr ? g_pRegionManager->IndexOf(CalcHash(w[1].c_str())) : -1;
        if (index < 0) return Fail(why, "no region \"" + w[1] + "\"");
        script::RegionSetKindOff(index, std::atoi(w[2].c_str()));
        std::printf("frame %d restrict %s: level %d\n", frame, w[1].c_str(), std::atoi(w[2].c_str()));
        return true;
    }
    CHLO* first = FindObject(w[1]);
    if (first == nullptr || !first->IsUnit()) return Fail(why, "no unit \"" + w[1] + "\"");
    CHLOUnit* unit = static_cast<CHLOUnit*>(first);
    if (verb == "movemode") {
        // movemode UNIT MODE: the unit's movement mode (0 crawl, 1 kneel, 2 walk, 3 run) as the AI
        // sets it, for units of any kind.
        unit->SetMovementMode(std::atoi(w[2].c_str()), 0);
        std::snprintf(text, sizeof text, "mode %d", static_cast<int>(unit->MoveMode));
    } else if (verb == "checkid") {
        // checkid UNIT region NAME [item KIND]: the unit's identity check guards the region (its
        // default lines) and counts items of the statistics name KIND as papers.
        auto* check = unit->Brain != nullptr ? dynamic_cast<CBehaviourCheckId*>(unit->Brain->GetBehaviour(BEHAVIOUR_CHECKID)) : nullptr;
        if (check == nullptr) return Fail(why, "\"" + w[1] + "\" has no identity check");
        if (w[2] != "region" || (w.size() > 4 && (w.size() != 6 || w[4] != "item")))
            return Fail(why, "\"checkid\" takes UNIT region NAME [item KIND]");
        const _REGION* region = g_pRegionManager != nullptr ? g_pRegionManager->FindRegionByName(w[3].c_str()) : nullptr;
        if (region == nullptr) return Fail(why, "no region \"" + w[3] + "\"");
        check->AddRegion(region, nullptr);
        if (w.size() == 6) check->AddItemKind(CalcHash(w[5].c_str()));
        std::snprintf(text, sizeof text, "%d regions, %d item kinds", static_cast<int>(check->GetRegionCount()),
                      static_cast<int>(check->GetItemKindCount()));
    } else if (verb == "papers") {
        // papers UNIT ITEM: the soldier shows the item (its papers-shown word becomes 2).
        CHLO* item = FindObject(w[2]);
        if (item == nullptr) return Fail(why, "no object \"" + w[2] + "\"");
        ShowPapers(unit, item);
        std::snprintf(text, sizeof text, "shows %s", w[2].c_str());
    } else if (verb == "passover") {
        // passover UNIT SHOOTER: a straight shot from 300 west of the unit to 300 east of it,
        // 150 above its feet.
        CHLO* shooter = FindObject(w[2]);
        if (shooter == nullptr) return Fail(why, "no object \"" + w[2] + "\"");
        if (g_pProjectileManager == nullptr) return Fail(why, "no projectiles");
        FVEC3 at;
        unit->GetPosition(&at);
        _PROJECTILEINFO shot;
        shot.Clear();
        shot.kind = CProjectile::KIND_STRAIGHT;
        shot.flags = CProjectile::FLAG_COLLIDES;
        shot.start = FVEC3{at.x - 300.0f, at.y + 150.0f, at.z};
        shot.target = FVEC3{at.x + 300.0f, at.y + 150.0f, at.z};
        shot.speed = 3000.0f;
        shot.heading = 90.0f;
        shot.shooter = shooter;
        const CProjectile* fired = g_pProjectileManager->Fire(shot);
        std::snprintf(text, sizeof text, "%s", fired != nullptr ? "fired" : "no free projectile");
    } else {
        CHLOGrunt* soldier = AsGrunt(first);
        if (soldier == nullptr) return Fail(why, "no soldier \"" + w[1] + "\"");
        if (verb == "converse") {
            // converse SOLDIER RANGE: the soldier may talk with a comrade within RANGE.
            soldier->ConversationRange = static_cast<float>(std::atof(w[2].c_str()));
            soldier->SetConversationFlag(1);
            soldier->NextConversationTime = 0;
            std::snprintf(text, sizeof text, "range %.0f", static_cast<double>(soldier->ConversationRange));
        } else if (verb == "arrest") {
            // arrest ARRESTER SOLDIER: the arrester, with the soldier as its target, asks it to
            // submit (as the arrest behaviour does once it stood near it for two seconds).
            CHLOGrunt* arrested = AsGrunt(FindObject(w[2]));
            if (arrested == nullptr) return Fail(why, "no soldier \"" + w[2] + "\"");
            soldier->SetPrimaryTarget(arrested);
            const int answer = arrested->SubmitToArrest(soldier);
            std::snprintf(text, sizeof text, "answer %d, %s asks for rule %d", answer, w[2].c_str(),
                          static_cast<int>(arrested->PendingAction));
        }
    }
    std::printf("frame %d %s %s: %s\n", frame, verb.c_str(), w[1].c_str(), text);
    return true;
}

}  // namespace owhlo
