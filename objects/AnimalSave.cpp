// The guard dog's save section: the unit part, the dog's ten words and the brain's block. A
// restored dog takes its state row again (its speed times its speed factor), starts the row's
// animation again when it is alive and active, and takes hold of the unit it held once every
// object exists again.
#include <cmath>

#include "Core/ByteStream.h"
#include "Core/Clock.h"
#include "Core/DebugMessage.h"
#include "ai/AIBrain.h"
#include "objects/HLOAnimal.h"
#include "objects/HLOFactory.h"
#include "objects/Stats.h"
#include "shell/SaveState.h"

namespace animalsave {

const HLOSaveField kAnimalFields[] = {
    {"AnimalState", 'i'}, {"SpeedScale", 'f'},      {"FallTime", 'i'},         {"FallSpeed", 'f'},
    {"FallHeight", 'f'},  {"DeathTime", 'i'},       {"ExperienceLevel", 'i'}, {"GuardPatternTime", 'i'},
    {"GuardHeadingIndex", 'i'}, {"SeizedUnit", 'i'},
};
static_assert(sizeof kAnimalFields / sizeof kAnimalFields[0] * 4 == kAnimalSaveSize, "the dog part is 10 words");

float Finite(float value, float fallback) { return std::isfinite(value) ? value : fallback; }

bool Save(const CHLO* hlo, ByteWriter& out)
{
    const CHLOAnimal* dog = CHLOAnimal::AsAnimal(hlo);
    if (dog == nullptr) return out.Zeros(HLORecordSize(HLOT_ANIMAL) - kHLOCommonSize) && out.Ok();
    dog->SaveUnit(out);
    dog->SaveAnimal(out);
    if (dog->Brain != nullptr) dog->Brain->Save(out);
    else out.Zeros(CAIBrain::kSaveSize);
    return out.Ok();
}

void Restore(CHLO* hlo, ByteReader& in)
{
    CHLOAnimal* dog = CHLOAnimal::AsAnimal(hlo);
    if (dog == nullptr) {
        in.Skip(HLORecordSize(HLOT_ANIMAL) - kHLOCommonSize);
        return;
    }
    dog->RestoreUnit(in);
    dog->RestoreAnimal(in);
    if (dog->Brain != nullptr) dog->Brain->Load(in);
    else in.Skip(CAIBrain::kSaveSize);
}

std::vector<HLOSaveField> AllFields()
{
    int32_t count = 0;
    const HLOSaveField* unit = CHLOUnit::SaveFields(&count);
    std::vector<HLOSaveField> fields(unit, unit + count);
    fields.insert(fields.end(), std::begin(kAnimalFields), std::end(kAnimalFields));
    return fields;
}

}  // namespace animalsave

void CHLOAnimal::SaveAnimal(ByteWriter& out) const
{
    out.I32(AnimalState);
    out.F32(SpeedScale);
    out.I32(FallTime);
    out.F32(FallSpeed);
    out.F32(FallHeight);
    out.U32(DeathTime);
    out.I32(ExperienceLevel);
    out.U32(GuardPatternTime);
    out.I32(GuardHeadingIndex);
    out.I32(RestoredVictimId != -1 ? RestoredVictimId : IdOf(SeizedUnit));
}

void CHLOAnimal::RestoreAnimal(ByteReader& in)
{
    if (!in.CanRead(1, kAnimalSaveSize)) return;
    int32_t state = in.I32();
    if (state < 0 || state >= kAnimalStates) {
        DebugMessage("Guard dog %d: saved state %d is not one of the %d states; standing", ID, state, kAnimalStates);
        state = 2;
    }
    const float scale = animalsave::Finite(in.F32(), 1.0f);
    SpeedScale = scale > 0.0f ? scale : 1.0f;
    FallTime = in.I32();
    FallSpeed = animalsave::Finite(in.F32(), 0.0f);
    FallHeight = animalsave::Finite(in.F32(), 0.0f);
    DeathTime = in.U32();
    const int32_t level = in.I32();
    ExperienceLevel = level >= 0 && level < kExperienceLevelCount ? level : 0;
    GuardPatternTime = in.U32();
    GuardHeadingIndex = in.I32() & 3;
    const int32_t victim = in.I32();

    // The unit part has put a dog that was on a route back to holding its position (and ordered
    // it there again); a dog turning to a guard heading keeps turning. The state row comes back
    // with its speed and a fresh start.
    AnimalState = state;
    Speed = AnimalStateTable[state].Speed * SpeedScale;
    StateStartTime = GameMilliseconds();
    if (Life > 0.0f && (Flags & HLOF_ACTIVE) != 0) PlayStateAnim(state);
    // The held unit may be restored after the dog: it is taken hold of at the first frame.
    RestoredVictimId = victim;
    if (SeizedUnit != nullptr && IdOf(SeizedUnit) != victim) ReleaseSeized(0);
}

HLOKindEntry AnimalKindEntry()
{
    HLOKindEntry entry = CHLOAnimal::KindEntry();
    entry.save = &animalsave::Save;
    entry.restore = &animalsave::Restore;
    static const std::vector<HLOSaveField> fields = animalsave::AllFields();
    entry.saveFields = fields.data();
    entry.saveFieldCount = static_cast<int32_t>(fields.size());
    return entry;
}
