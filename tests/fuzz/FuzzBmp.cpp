// BMP files read by the bitmap handler through the file layer (with and without turning the rows
// and a separate pixel copy), then written back out.
#include "FuzzSupport.h"

#include "Core/BMPHandler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Begin();
    fuzz::Input input(data, size);
    const uint8_t mode = input.Byte();
    fuzz::WriteFile("Fuzz.bmp", input.Rest(), input.RestSize());
    BMPHandler bitmap;
    if (bitmap.ReadBMP("Fuzz.bmp", mode & 1, (mode >> 1) & 1)) {
        bitmap.GetWidth();
        bitmap.GetHeight();
        if (mode & 4) bitmap.WriteBMP("Out.bmp");
    }
    return 0;
}
