// The sound layer: a device that makes looping ring buffers, each with a play cursor that runs
// while the game refills the part of the ring that is not playing, volume in hundredths of a
// decibel, pan, frequency, 3-D placement and one listener. Shaped after the calls the sound
// manager makes, one to one.
//
// Objects are handed out as raw pointers and given back with Release(). Every call answers a
// SoundResult; nothing of it is stored in data.
#pragma once

#include <cstdint>

namespace plat {

enum class SoundResult {
    Ok,
    Failed,        // a general failure
    InvalidCall,   // not possible in this state or on this buffer (a lock of the primary)
    InvalidParam,  // a value out of its range
    OutOfMemory,   // the device refused another buffer
    NoDriver,      // no device to open
    Unsupported,   // the buffer was made without the control asked for
};
inline bool SoundSucceeded(SoundResult result) { return result == SoundResult::Ok; }
const char* SoundResultName(SoundResult result);

// Buffer description flags.
enum SoundBufferFlags : uint32_t {
    SOUNDBUFFER_PRIMARY = 0x1,
    SOUNDBUFFER_CTRL3D = 0x10,
    SOUNDBUFFER_CTRLFREQUENCY = 0x20,
    SOUNDBUFFER_CTRLPAN = 0x40,
    SOUNDBUFFER_CTRLVOLUME = 0x80,
    SOUNDBUFFER_GETCURRENTPOSITION2 = 0x10000,  // the accurate play cursor
    SOUNDBUFFER_LOCSOFTWARE = 0x8,              // placed in software (mixed by the layer)
    SOUNDBUFFER_MUTE3DATMAXDISTANCE = 0x20000,
};

// Limits of the buffer controls.
constexpr uint32_t kSoundMinFrequency = 100;
constexpr uint32_t kSoundMaxFrequency = 100000;
constexpr int32_t kSoundVolumeMin = -10000;  // silent
constexpr int32_t kSoundVolumeMax = 0;
constexpr int32_t kSoundPanLeft = -6000;
constexpr int32_t kSoundPanRight = 6000;
// The rate every buffer is mixed at.
constexpr uint32_t kSoundMixRate = 44100;

struct SoundFormat {
    uint16_t channels = 2;        // 1 or 2
    uint32_t samplesPerSec = 44100;
    uint16_t bitsPerSample = 16;  // only 16
};

struct SoundBufferDesc {
    uint32_t flags = 0;
    uint32_t bytes = 0;  // ring size; 0 for the primary
    SoundFormat format;  // ignored for the primary (SetFormat sets it)
};

struct SoundCaps {
    uint32_t maxHw3DAllBuffers = 0;
    uint32_t freeHw3DAllBuffers = 0;
};

struct SoundBufferCaps {
    uint32_t flags = 0;  // the description flags as made, with LOCSOFTWARE set by the device
    uint32_t bytes = 0;
};

enum class SoundCooperativeLevel { Normal, Priority, Exclusive };
// When a 3-D setting takes effect.
enum class SoundApply { Immediate, Deferred };
// Normal: positioned in the world. Disabled: 3-D processing off, heard at the listener.
enum class Sound3DMode { Normal, HeadRelative, Disabled };

class Sound3DBuffer;
class SoundListener;

class SoundBuffer {
public:
    // Gives a region of the ring to write: up to two parts, the second from the start of the ring
    // when the region wraps. bytes 0 means the whole ring. The region must lie in the ring.
    virtual SoundResult Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes,
                             void** second, uint32_t* secondBytes) = 0;
    virtual SoundResult Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes) = 0;
    // Only looping play is supported: the ring repeats until stopped.
    virtual SoundResult Play(bool looping) = 0;
    // Keeps the cursor where it stands; Play continues from it.
    virtual SoundResult Stop() = 0;
    virtual SoundResult SetCurrentPosition(uint32_t offset) = 0;
    // The byte offset of the frame being heard, and where it is safe to write from.
    virtual SoundResult GetCurrentPosition(uint32_t* play, uint32_t* write) = 0;
    virtual SoundResult SetFrequency(uint32_t hertz) = 0;
    virtual SoundResult GetFrequency(uint32_t* hertz) = 0;
    virtual SoundResult SetVolume(int32_t hundredthsOfDecibel) = 0;
    virtual SoundResult GetVolume(int32_t* hundredthsOfDecibel) = 0;
    virtual SoundResult SetPan(int32_t pan) = 0;
    virtual SoundResult GetPan(int32_t* pan) = 0;
    virtual SoundResult GetCaps(SoundBufferCaps* caps) = 0;
    virtual bool IsPlaying() = 0;
    // The primary buffer's output format.
    virtual SoundResult SetFormat(const SoundFormat& format) = 0;
    // The 3-D interface of a buffer made with 3-D control (null otherwise).
    virtual Sound3DBuffer* Get3DBuffer() = 0;
    // The listener of the primary buffer (null for any other).
    virtual SoundListener* GetListener() = 0;
    virtual void Release() = 0;

protected:
    virtual ~SoundBuffer() = default;
};

struct SoundVector {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};

class Sound3DBuffer {
public:
    virtual SoundResult SetMode(Sound3DMode mode, SoundApply apply) = 0;
    virtual SoundResult SetPosition(float x, float y, float z, SoundApply apply) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, SoundApply apply) = 0;
    virtual SoundResult SetMinDistance(float distance, SoundApply apply) = 0;
    virtual SoundResult SetMaxDistance(float distance, SoundApply apply) = 0;

protected:
    virtual ~Sound3DBuffer() = default;
};

class SoundListener {
public:
    virtual SoundResult SetPosition(float x, float y, float z, SoundApply apply) = 0;
    virtual SoundResult SetVelocity(float x, float y, float z, SoundApply apply) = 0;
    virtual SoundResult SetOrientation(float frontX, float frontY, float frontZ, float topX, float topY,
                                       float topZ, SoundApply apply) = 0;
    virtual SoundResult SetDistanceFactor(float factor, SoundApply apply) = 0;
    virtual SoundResult SetDopplerFactor(float factor, SoundApply apply) = 0;
    virtual SoundResult SetRolloffFactor(float factor, SoundApply apply) = 0;
    // Applies every deferred setting of the listener and of all 3-D buffers at once.
    virtual SoundResult CommitDeferredSettings() = 0;

protected:
    virtual ~SoundListener() = default;
};

class SoundDevice {
public:
    virtual SoundResult SetCooperativeLevel(void* window, SoundCooperativeLevel level) = 0;
    virtual SoundResult GetCaps(SoundCaps* caps) = 0;
    // Secondary buffers are mono or stereo, 16-bit; the primary is made once.
    virtual SoundResult CreateSoundBuffer(const SoundBufferDesc& desc, SoundBuffer** buffer) = 0;
    // "openal" or "null".
    virtual const char* BackendName() const = 0;
    // Buffers still alive are released with the device.
    virtual void Release() = 0;

protected:
    virtual ~SoundDevice() = default;
};

// Creates the device on the default output. OSTWICK_SOUND=openal|null picks the backend; a
// headless run takes the null backend unless openal is asked for. When OpenAL cannot open a
// device the layer reports it once on stderr and hands back the null device, so the game runs
// silently. OSTWICK_SOUND_3D=<n> sets the free hardware 3-D buffers either backend reports.
SoundResult CreateSoundDevice(SoundDevice** device);

}  // namespace plat
