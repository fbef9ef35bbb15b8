// The game's objects behind the opaque pointers of the contract header. A module only passes them
// back; the game turns them into its own classes here and nowhere else.
#pragma once

#include "player/script/LevelContract.h"

// Incomplete types are enough here, since the conversions below change only a pointer's type and
// never look inside a class. Code that wants a member must include the class's own header.
class CAnim;
class CEMovie;
class CEMovieScene;
class CEnvInstance;
class CHLO;
class CSoundBank;
class CTmKeyAnim;
class CRegion;
struct SkySetup;

// Each overload accepts one handle type, so a handle of another kind does not compile. Null stays
// null; nothing checks that the object still exists.
inline CAnim* ToGame(OwAnim* anim) { return reinterpret_cast<CAnim*>(anim); }
inline CTmKeyAnim* ToGame(OwKeyAnim* keyAnim) { return reinterpret_cast<CTmKeyAnim*>(keyAnim); }
inline CEnvInstance* ToGame(OwEnvInstance* instance) { return reinterpret_cast<CEnvInstance*>(instance); }
inline CHLO* ToGame(OwHLO* hlo) { return reinterpret_cast<CHLO*>(hlo); }
inline CEMovie* ToGame(OwMovie* movie) { return reinterpret_cast<CEMovie*>(movie); }
inline CEMovieScene* ToGame(OwMovieScene* scene) { return reinterpret_cast<CEMovieScene*>(scene); }
// The fog handle stands for a SkySetup and has no ToScript counterpart: it only comes in from a
// module.
inline SkySetup* ToGame(OwFog* fog) { return reinterpret_cast<SkySetup*>(fog); }
inline CSoundBank* ToGame(OwSoundBank* bank) { return reinterpret_cast<CSoundBank*>(bank); }

inline OwAnim* ToScript(CAnim* anim) { return reinterpret_cast<OwAnim*>(anim); }
inline OwKeyAnim* ToScript(CTmKeyAnim* keyAnim) { return reinterpret_cast<OwKeyAnim*>(keyAnim); }
inline OwEnvInstance* ToScript(CEnvInstance* instance) { return reinterpret_cast<OwEnvInstance*>(instance); }
inline OwHLO* ToScript(CHLO* hlo) { return reinterpret_cast<OwHLO*>(hlo); }
inline OwMovie* ToScript(CEMovie* movie) { return reinterpret_cast<OwMovie*>(movie); }
inline OwMovieScene* ToScript(CEMovieScene* scene) { return reinterpret_cast<OwMovieScene*>(scene); }
// Regions only go out: no ToGame overload takes an OwRegion, and the region rows take a number
// instead.
inline OwRegion* ToScript(CRegion* region) { return reinterpret_cast<OwRegion*>(region); }
inline OwSoundBank* ToScript(CSoundBank* bank) { return reinterpret_cast<OwSoundBank*>(bank); }
