/*
 * Keeps a text log behind one stdio stream whose null state means not open. Open drops any earlier
 * stream before truncating the file, and Close clears the pointer, so a second Close, or the
 * destructor after one, does nothing.
 */
#include "Core/LogFile.h"

#include "platform/os/Os.h"

#include <cstring>
#include <string>

constinit CLogFile g_SystemLog("C:\\OWSYSTEM.LOG", 1);
constinit CLogFile g_MemLog("C:\\MEM.LOG", 1);

CLogFile::~CLogFile()
{
    Close();
}

void CLogFile::FormatCreationLine(const plat::SystemTime& time, char* out, size_t size)
{
    std::snprintf(out, size, "<Log created, date %02d/%02d/%4d, time %02d:%02d:%02d>", time.day,
                  time.month, time.year, time.hour, time.minute, time.second);
}

int CLogFile::Open(const char* newName)
{
    if (newName) {
        std::strncpy(m_name, newName, kNameSize - 1);
        // strncpy adds no terminator when the name fills all 255 characters.
        m_name[kNameSize - 1] = 0;
    }
    Close();
    // Set before the attempt, so WasOpened stays true even when the open fails.
    m_opened = true;

    // Names on drive C: have no place of their own here; they live in the state folder.
    const std::string path = plat::MapDrivePath(m_name);
    // The path differs only for a mapped name; mode "w" creates files but not folders.
    if (path != m_name) plat::CreateDirectories(plat::StateDirectory());
    m_file = plat::OpenFile(path, "w");
    if (!m_file) return 0;

    if (m_timeStamp) {
        char line[96];
        FormatCreationLine(plat::GetSystemTime(), line, sizeof(line));
        std::fprintf(m_file, "%s\n", line);
        std::fflush(m_file);
    }
    return 1;
}

void CLogFile::Close()
{
    if (!m_file) return;
    std::fflush(m_file);
    std::fclose(m_file);
    m_file = nullptr;
}

void CLogFile::WriteLine(const char* text)
{
    if (!m_file || !text) return;
    std::fprintf(m_file, "%s\n", text);
    std::fflush(m_file);
}
