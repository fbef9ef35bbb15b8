// Real soldiers, guard dogs and items for tests that need no level: bare soldiers (no model) with a
// human record of a chosen maximum life, each standing on an instance of its own so that it has a
// place and a heading; a dog from an animal record; items made from statistics records the kit
// keeps. The kit owns all of them and frees the units before their items.
#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "objects/HLOAnimal.h"
#include "objects/HLODef.h"
#include "objects/HLOGrunt.h"
#include "objects/HLOInventory.h"
#include "objects/HLOManager.h"
#include "objects/HLOWeapon.h"
#include "objects/Stats.h"
#include "objects/WeaponStats.h"
#include "world/EnvInstance.h"
#include "world/EnvObject.h"

namespace soldierkit {

class SoldierKit {
public:
    SoldierKit() { shape_.Init(nullptr); }
    ~SoldierKit()
    {
        for (auto& unit : units_) unit->Instance = nullptr;
        units_.clear();
        items_.clear();
    }
    SoldierKit(const SoldierKit&) = delete;
    SoldierKit& operator=(const SoldierKit&) = delete;

    // A live soldier of the side with the life given, out of the maximum, at the place and heading.
    CHLOGrunt* Soldier(uint8_t side, float life = 100.0f, uint16_t maxLife = 100, const FVEC3& at = FVEC3{},
                       float heading = 0.0f)
    {
        BaseHumanStat& base = bases_.emplace_back();
        base.maxLife = maxLife;
        HumanStat& human = humans_.emplace_back();
        human.type = STAT_HUMAN;
        human.baseStat = &base;
        CHLOGrunt* soldier = CHLOGrunt::MakeBare(side, nextId_++, life);
        soldier->Stat = &human;
        units_.emplace_back(soldier);
        Place(soldier, at, heading);
        return soldier;
    }
    // A guard dog of the side with its life out of the maximum.
    CHLOAnimal* Dog(uint8_t side, float life, int16_t maxLife)
    {
        AnimalStat& stat = animals_.emplace_back();
        stat.type = STAT_ANIMAL;
        stat.maxLife = maxLife;
        HLODefLease def;
        def->Type = HLOT_ANIMAL;
        def->Player = side;
        def->ID = nextId_++;
        def->StartWaypoint = -1;
        auto* dog = new CHLOAnimal(*def, &stat);
        dog->Life = life;
        units_.emplace_back(dog);
        return dog;
    }
    // Stands the unit at the place with the heading (its own instance).
    void Place(CHLO* unit, const FVEC3& at, float heading)
    {
        CEnvInstance& instance = instances_.emplace_back();
        instance.Init(nullptr, 0);
        instance.Setup(0, &shape_, nullptr, at, FVEC3{0.0f, heading, 0.0f}, nullptr);
        unit->Instance = &instance;
        unit->LastPosition = at;
    }

    WeaponStat* WeaponRecord(int32_t weaponClass, uint8_t magazine, int16_t sprite = 40)
    {
        WeaponStat& stat = weapons_.emplace_back();
        stat.type = STAT_WEAPON;
        stat.weaponClass = weaponClass;
        stat.roundsPerMagazine = magazine;
        stat.interfaceImage = sprite;
        stat.fireModes = FIRE_SINGLE;
        return &stat;
    }
    ItemStat* ItemRecord(int32_t type, uint8_t pack = 1, int16_t sprite = 40)
    {
        ItemStat& stat = itemRecords_.emplace_back();
        stat.type = type;
        stat.roundsPerPack = pack;
        stat.interfaceImage = sprite;
        return &stat;
    }
    CHLOInventory* Item(const StatHead* stat, uint32_t quantity)
    {
        CHLOInventory* item = CHLOInventory::MakeBare(stat, nextId_++);
        item->quantity = quantity;
        items_.emplace_back(item);
        return item;
    }
    // A weapon with the magazine, its quantity, the rounds loaded (fired from a full magazine) and
    // the loose rounds held for it.
    CHLOWeapon* Weapon(int32_t weaponClass, uint8_t magazine, uint32_t quantity, uint32_t loaded, uint32_t loose = 0,
                       int16_t sprite = 40)
    {
        auto* weapon = static_cast<CHLOWeapon*>(Item(WeaponRecord(weaponClass, magazine, sprite), quantity));
        weapon->shotsFired = loaded < magazine ? magazine - loaded : 0;
        weapon->looseRounds = loose;
        return weapon;
    }
    // A uniform of the class, carried and worn by the soldier.
    CHLOInventory* Uniform(CHLOGrunt* soldier, int32_t uniformClass)
    {
        UniformStat& uniform = uniforms_.emplace_back();
        uniform.uniformClass = uniformClass;
        CHLOInventory* item = Item(ItemRecord(STAT_UNIFORM), 1);
        item->uniform = &uniform;
        soldier->AddItem(item, soldier, 0);
        soldier->WearUniform(item);
        return item;
    }

private:
    CEnvObject shape_;
    std::deque<CEnvInstance> instances_;
    std::deque<BaseHumanStat> bases_;
    std::deque<HumanStat> humans_;
    std::deque<AnimalStat> animals_;
    std::deque<WeaponStat> weapons_;
    std::deque<ItemStat> itemRecords_;
    std::deque<UniformStat> uniforms_;
    std::vector<std::unique_ptr<CHLOInventory>> items_;
    std::vector<std::unique_ptr<CHLOUnit>> units_;
    int32_t nextId_ = 9000;
};

}  // namespace soldierkit
