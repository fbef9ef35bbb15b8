// A screen's background picture, named at load time and read only while its screen is shown.
#pragma once

#include <cstdint>

class CGUIPicture;

class CGUIBitmap {
public:
    static constexpr int kNameSize = 100;

    CGUIBitmap() = default;
    ~CGUIBitmap();
    CGUIBitmap(const CGUIBitmap&) = delete;
    CGUIBitmap& operator=(const CGUIBitmap&) = delete;

    // File (name with extension), name (without) and id from a path.
    void SetPath(const char* path);
    // Reads the picture (replacing one already read); 1, or 0 when it cannot be read.
    int LoadBitmapA();
    void UnloadBitmap();

    const char* GetName() const { return m_name; }
    const char* GetFile() const { return m_file; }
    uint32_t GetId() const { return m_id; }
    CGUIPicture* GetPicture() const { return m_picture; }

private:
    CGUIPicture* m_picture = nullptr;
    char m_name[kNameSize] = {};
    char m_file[kNameSize] = {};
    uint32_t m_id = 0;
};
