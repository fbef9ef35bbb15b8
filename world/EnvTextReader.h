// Reads the sections of a level's ".env" text that the environment itself holds: the header, the
// instances, the parent links, the game-object records, the portals, the legacy nodes and the
// value blocks; the other sections go to their subsystems' readers. Used by CEnvironment::Read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Core/Vector.h"

class CEnvironment;
class CEnvInstance;
class CHLO;
struct _HLODEF;
struct _RENDERINFOBLOCK;

class CEnvTextReader {
public:
    static constexpr size_t kWordSize = 256;

    CEnvTextReader(CEnvironment& environment, const char** cursor, const char* end);

    int32_t ReadHeader();
    void SetVersion(int32_t version) { m_version = version; }

    // Words and values; at the end of the text a word is empty and a number 0.
    bool AtEnd() const;
    void Word(char (&word)[kWordSize]);
    void Name(char* buffer, size_t size);
    int32_t Int();
    float Float();
    FVEC3 Vector();

    // The lists below take their lookahead word and leave the word after their end word in it.
    void ReadInstances(char (&word)[kWordSize]);
    void ReadParentLinks(char (&word)[kWordSize], bool hloLinks);
    void ReadHLORecords(char (&word)[kWordSize], const char* endWord, bool unique,
                        CHLO* (*factory)(_HLODEF*));
    void ReadPortals(char (&word)[kWordSize]);
    void ReadLegacyNodes();
    // The named list: a word and a count n, then n pairs {integer, name}, read and not used.
    void SkipNamedList();
    // Skips words up to and including the end word, with a report naming the section.
    void SkipSection(const char* endWord, const char* report);
    // Every instance's active-light identifiers that name no light are dropped (reported).
    void DropUnknownLights();

    // A render-info block at the cursor; the entries past the 32 that fit are read and dropped.
    void ReadRenderInfoBlock(_RENDERINFOBLOCK& block);

    int32_t GetVersion() const { return m_version; }
    int32_t GetHLORecordCount() const { return m_hloRecords; }

private:
    // Reports that the list ended with the text, not with its end word.
    bool ListEnded(const char* word, const char* section) const;
    void ReadInstance(const char* keyword);
    void ReadHLORecord(bool unique, CHLO* (*factory)(_HLODEF*));
    void ReadHLOStatistics(_HLODEF& record);
    void ReadPortal();
    void LinkParent(CEnvInstance* child, const char* childName, const char* parentName, int32_t mode,
                    bool hloLinks);

    CEnvironment& m_env;
    const char** m_cursor;
    const char* m_end;
    int32_t m_version = 0;
    int32_t m_hloRecords = 0;
};
