// owimg: builds ".img" sprite sheets (and ".krn" kerning tables) from a readable sprite list and
// PNG pages, dumps them back as a list, and rasterises a TrueType font into a page and list laid
// out for the game's standard glyph table.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "FontRaster.h"
#include "PngFile.h"
#include "SpriteList.h"

namespace {

const char kUsage[] =
    "usage: owimg build LIST -o SHEET.img [-k FONT.krn] [--pages DIR]\n"
    "       owimg dump SHEET.img [FONT.krn]\n"
    "       owimg font FONT.ttf PIXELS PAGENAME OUTDIR\n"
    "\n"
    "build  writes a sprite sheet from a list:\n"
    "           version 2                        (1: no sprite names)\n"
    "           page DemoFont0                   (page file names beside the sheet, at most 17)\n"
    "           sprite PAGE X Y WIDTH HEIGHT XOFFSET YOFFSET [NAME]\n"
    "           kerning STRIDE                   (optional: a \".krn\" with -k)\n"
    "           advance GLYPH PIXELS             (the advance after a glyph)\n"
    "           kern FIRST SECOND DELTA          (a pair's change of it)\n"
    "       with --pages, each page's PNG in DIR must be 256 x 256 (the size the game assumes)\n"
    "dump   prints a sheet (and a kerning table) as a list\n"
    "font   rasterises FONT.ttf at PIXELS into OUTDIR/PAGENAME.png and OUTDIR/PAGENAME.txt\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Returns the exit status for bad usage, so commands can end with it directly.
int Usage()
{
    std::cerr << kUsage;
    return 2;
}

// Binary mode keeps the bytes exact, since sheets and kerning tables come through here as well as
// text lists. An empty file counts as read and gives an empty text.
bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream buffer;
    buffer << file.rdbuf();
    text = buffer.str();
    return true;
}

// A file that cannot be opened leaves the stream failed, so the result is false in that case too.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

int Fail(const std::string& message)
{
    std::cerr << "owimg: " << message << "\n";
    return 1;
}

// Parses the list, checks the pages if asked, then writes the sheet and last the kerning table. A
// kerning failure therefore returns 1 with the sheet already on disk.
int Build(int argc, char** argv)
{
    std::string listPath, output, kerning, pages;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option as the last word has no value and fails this test, so it is handled as a list
        // path, or as bad usage if there already is one.
        if (arg == "-o" && i + 1 < argc) {
            output = argv[++i];
        } else if (arg == "-k" && i + 1 < argc) {
            kerning = argv[++i];
        } else if (arg == "--pages" && i + 1 < argc) {
            pages = argv[++i];
        } else if (listPath.empty()) {
            listPath = arg;
        } else {
            return Usage();
        }
    }
    if (listPath.empty() || output.empty()) return Usage();
    std::string text, error;
    if (!ReadFile(listPath, text)) return Fail("cannot read " + listPath);
    SpriteList list;
    if (!ParseSpriteList(text, list, error)) return Fail(listPath + ": " + error);
    // Done before anything is written, so a page of the wrong size leaves no new sheet behind.
    // Only the PNG headers are read.
    if (!pages.empty()) {
        for (const std::string& page : list.pages) {
            uint32_t w = 0, h = 0;
            const std::string path = pages + "/" + page + ".png";
            if (!ReadPngSize(path, w, h)) return Fail("cannot read the page " + path);
            if (w != 256 || h != 256) return Fail(path + " is not 256 x 256");
        }
    }
    std::vector<uint8_t> bytes;
    // When the sheet was built but could not be written, error is still empty and the message ends
    // with the path.
    if (!WriteImg(list, bytes, error) || !WriteFile(output, bytes)) return Fail("cannot write " + output + " " + error);
    if (!kerning.empty()) {
        // Replaces the sheet's bytes in the same buffer, which were written out above. A list
        // without a kerning line fails here when -k was given.
        if (!WriteKerning(list, bytes, error)) return Fail(error);
        if (!WriteFile(kerning, bytes)) return Fail("cannot write " + kerning);
    }
    return 0;
}

// Prints nothing to stdout until both files have been read in full, so a failure leaves no partial
// list there.
int Dump(int argc, char** argv)
{
    if (argc < 3 || argc > 4) return Usage();
    std::string text, error;
    if (!ReadFile(argv[2], text)) return Fail(std::string("cannot read ") + argv[2]);
    SpriteList list;
    // The inner parentheses build a std::string first; a char pointer and a literal cannot be
    // added directly.
    if (!ReadImg(std::vector<uint8_t>(text.begin(), text.end()), list, error)) return Fail(argv[2] + (": " + error));
    if (argc == 4) {
        if (!ReadFile(argv[3], text)) return Fail(std::string("cannot read ") + argv[3]);
        // Must follow ReadImg, which resets the whole list and would discard the kerning.
        if (!ReadKerning(std::vector<uint8_t>(text.begin(), text.end()), list, error)) {
            return Fail(argv[3] + (": " + error));
        }
    }
    std::cout << FormatSpriteList(list);
    return 0;
}

int Font(int argc, char** argv)
{
    if (argc != 6) return Usage();
    // atoi gives 0 for a word that is not a number, and the range check then refuses it.
    const int pixels = std::atoi(argv[3]);
    if (pixels < 6 || pixels > 64) return Fail("PIXELS from 6 to 64");
    const std::string page = argv[4];
    // The same limit as the sheet's 16-byte page name field, so the list written here can be built
    // later.
    if (page.empty() || page.size() > 16) return Fail("page names have 1 to 16 characters");
    SpriteList list;
    std::vector<uint8_t> rgba;
    std::string error;
    if (!RasteriseFont(argv[2], pixels, page, list, rgba, error)) return Fail(error);
    const std::string base = std::string(argv[5]) + "/" + page;
    // The size must equal the page RasteriseFont fills, since WritePngFile refuses a buffer of any
    // other length. OUTDIR has to exist already: opening a file creates no directories.
    if (!WritePngFile(base + ".png", rgba, 256, 256)) return Fail("cannot write " + base + ".png");
    std::ofstream out(base + ".txt");
    // The parser drops this line as a comment, so the text file can go straight into build.
    out << "# " << page << ": " << argv[2] << " at " << pixels << " pixels, laid out for the standard glyph table\n"
        << FormatSpriteList(list);
    return out ? 0 : Fail("cannot write " + base + ".txt");
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "build") return Build(argc, argv);
    if (command == "dump") return Dump(argc, argv);
    if (command == "font") return Font(argc, argv);
    return Usage();
}
