// A wave data source: sample data that voices read as decoded 16-bit PCM through read cursors
// of their own. Sources are also the nodes of the manager's tree keyed by sample id.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "media/sound/ReadCursor.h"

class CSoundCacheReader;

class CWaveDataSource {
public:
    CWaveDataSource() = default;
    CWaveDataSource(const CWaveDataSource&) = delete;
    CWaveDataSource& operator=(const CWaveDataSource&) = delete;
    // Destroys both children, so destroying the root frees the tree.
    virtual ~CWaveDataSource();

    // Reads the rest of the source's chunk (after its level id, where it has one).
    virtual bool ReadFromSoundCache(CSoundCacheReader& reader) = 0;
    // Decoded bytes still to come (never below 0).
    virtual int64_t GetRemaining(CReadCursor& cursor) = 0;
    // Decodes bytes bytes into the destination and moves the cursor on.
    virtual bool Read(CReadCursor& cursor, void* destination, int64_t bytes) = 0;
    // Opens the cursor on the source; also the rewind.
    virtual bool Open(CReadCursor& cursor) = 0;
    virtual void Close(CReadCursor& cursor);
    // Whether a read decodes (and so costs far more than a copy): a voice starting on such a
    // source reads the head of its ring at once and the rest in slices over its next updates.
    virtual bool DecodesOnRead() const { return false; }

    // The decoded bytes of one whole pass over the data an open gave (the part the open named),
    // kept by the first looping start that read such a pass whole: every later start that opens
    // on the same part copies it instead of decoding it again (a music restarted at each
    // cut-scene's end). remainingAfter is the cursor's count once the pass was read; the next
    // step after a whole pass is always another open.
    struct KeptPass {
        std::vector<uint8_t> bytes;
        uint32_t openedPart = 0;
        int64_t remainingAfter = 0;
    };
    KeptPass keptPass;

    CWaveDataSource* left = nullptr;
    CWaveDataSource* right = nullptr;
    uint32_t sampleId = 0;
    uint32_t sampleRate = 0;
};

// Streamed and music files are opened from disk, below the data folder only: a name that is
// empty, absolute, carries a drive letter or has a ".." component is refused with a report.
bool IsSafeSoundFileName(const std::string& name);
// Opens such a file for reading, or reports why not and gives null.
std::FILE* OpenSoundDataFile(const std::string& name, const char* what);
// Closes the cursor's file, leaving it without one.
void CloseCursorFile(CReadCursor& cursor);
// Reports, once per open of the cursor, blocks with filter numbers the format does not have.
void ReportUnknownFilters(CReadCursor& cursor, uint32_t sampleId);
