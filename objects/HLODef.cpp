/*
 * Gives creation records their defaults, numbered access to their kind parameters and bounded name
 * copies. The constructor runs Reset, which clears the record first and then sets the kind
 * parameters' defaults through KindParam.
 */
#include "objects/HLODef.h"

#include <cstring>

#include "Core/DebugMessage.h"

namespace hlodef {

// Zeroed again at each out-of-range request, so a value written through it never reaches a record
// or the next such request.
HLOKindWord s_outside{};

}  // namespace hlodef

void _HLODEF::Reset()
{
    // Every field is plain data: the record is cleared as a whole, then the defaults are set.
    std::memset(static_cast<void*>(this), 0, sizeof *this);
    // The clear also wipes the block's own initial -1, so it is set again here.
    RenderBlock.effectIndex = -1;
    Damageable = 1;
    KindParam(9).i = 2;
    KindParam(10).i = 3;
    for (int number = 1; number <= 8; ++number) SetStatOverride(number, kHLOStatDefault);
    KindParam(20).i = 3;
    KindParam(33).i = -1;
    KindParam(34).i = -1;
    KindParam(36).i = -1;
    ExtraValue = -1;
    ExtraScales[0] = 1.0f;
    ExtraScales[1] = 1.0f;
}

HLOKindWord& _HLODEF::KindParam(int number)
{
    if (number < 1 || number > kHLOKindParamCount) {
        hlodef::s_outside.i = 0;
        return hlodef::s_outside;
    }
    return KindParams[number - 1];
}

const HLOKindWord& _HLODEF::KindParam(int number) const
{
    if (number < 1 || number > kHLOKindParamCount) {
        hlodef::s_outside.i = 0;
        return hlodef::s_outside;
    }
    return KindParams[number - 1];
}

bool _HLODEF::CopyName(char* field, int fieldSize, const char* name, const char* what)
{
    if (field == nullptr || fieldSize <= 0) return false;
    if (name == nullptr) {
        field[0] = '\0';
        return true;
    }
    // The scan stops at fieldSize: in a 35-byte field 34 characters fit whole, while a longer name
    // gives length 35, keeps 34 and returns false.
    const size_t length = strnlen(name, static_cast<size_t>(fieldSize));
    const bool fits = length < static_cast<size_t>(fieldSize);
    const size_t kept = fits ? length : static_cast<size_t>(fieldSize - 1);
    std::memcpy(field, name, kept);
    field[kept] = '\0';
    if (!fits) DebugMessage("creation record: the %s \"%s\" is longer than %d characters and is cut", what, field,
                            fieldSize - 1);
    return fits;
}
