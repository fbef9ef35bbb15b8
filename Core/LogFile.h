// A text log that starts with a creation line. The program has two, built before anything runs:
// the system log "C:\OWSYSTEM.LOG" and the memory log "C:\MEM.LOG". Names on drive C: are kept
// in the per-user state folder.
#pragma once

#include <cstddef>
#include <cstdio>

namespace plat { struct SystemTime; }

class CLogFile {
public:
    static constexpr size_t kNameSize = 256;

    // Stores the name (cut to 255 characters) and whether Open writes the creation line.
    constexpr CLogFile(const char* name, int timeStamp) : m_timeStamp(timeStamp)
    {
        size_t i = 0;
        for (; name && name[i] && i < kNameSize - 1; ++i) m_name[i] = name[i];
        m_name[i] = 0;
    }
    virtual ~CLogFile();
    CLogFile(const CLogFile&) = delete;
    CLogFile& operator=(const CLogFile&) = delete;

    // Creates the file anew (under newName when one is given) and writes the creation line when
    // time stamps are on. 1 when the file is open.
    int Open(const char* newName = nullptr);
    void Close();
    // Appends one line and flushes, so that the log survives a crash; nothing when not open.
    void WriteLine(const char* text);

    bool IsOpen() const { return m_file != nullptr; }
    bool WasOpened() const { return m_opened; }
    const char* GetName() const { return m_name; }

    // "<Log created, date 03/03/2004, time 09:05:07>" (no line end) for the given time.
    static void FormatCreationLine(const plat::SystemTime& time, char* out, size_t size);

private:
    std::FILE* m_file = nullptr;
    char m_name[kNameSize] = {};
    int m_timeStamp = 0;
    bool m_opened = false;
};

// The two static logs of the program; the game-system start-up opens both.
extern CLogFile g_SystemLog;
extern CLogFile g_MemLog;
