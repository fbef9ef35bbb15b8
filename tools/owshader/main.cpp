// owshader: assembles shader program text into the token files the game loads (".vso" vertex
// programs, ".pso" pixel programs) and disassembles token files back to text. Both check the
// program by the rules the graphics device applies when it creates the shader.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ShaderAssembler.h"
#include "platform/gfx/ShaderCode.h"
#include "platform/gfx/ShaderTokens.h"

namespace {

const char kUsage[] =
    "usage: owshader asm SOURCE -o OUTPUT [--constants N]\n"
    "       owshader asm SOURCE... --out-dir DIR [--constants N]\n"
    "       owshader dis FILE [-o OUTPUT] [--constants N]\n"
    "\n"
    "asm  assembles program text into little-endian 32-bit token words:\n"
    "         vs.1.1                       (or ps.1.1: the version comes first)\n"
    "         dp4 oPos.x, v0, c1           (one instruction a line; ';' or // comments)\n"
    "         mov r1, c[a0.x + 10]\n"
    "         dp3_sat r1, t1_bx2, v0_bx2   (pixel: _x2 _x4 _d2 _sat; -, 1-, _bias, _bx2 sources)\n"
    "         +mov r0.a, t0.a              (issued with the instruction before)\n"
    "     The program is checked as the device checks it when the shader is created.\n"
    "     With --out-dir every SOURCE is assembled to DIR/<name>.vso (vertex) or .pso (pixel),\n"
    "     <name> being the source's file name without its extension: one run for a whole set.\n"
    "dis  prints a token file as program text (which assembles to the same words)\n"
    "--constants N  vertex constant registers of the device (96)\n"
    "\n"
    "Exit status: 0 done, 1 failed (reported on stderr), 2 bad usage.\n";

// Returns the exit status so that a caller can end with "return Usage()". The help options come
// through here as well, so they also print to stderr and exit with 2.
int Usage() {
    std::cerr << kUsage;
    return 2;
}

// Binary mode keeps token bytes free of newline translation. An empty file still counts as read
// and gives an empty string, so a caller that needs content has to test for it; bytes is left as
// it was when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    bytes = buffer.str();
    return true;
}

// The flush comes before the state is tested, so an error that shows up only when buffered bytes
// reach the disk still gives false. A failed open needs no test of its own, because the stream
// then stays in its failed state.
bool WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

// Looks at the tag bits alone and answers Vertex for whatever is not tagged as pixel, so the
// result picks the rules to decode by and does not prove that the word is a version token.
plat::ShaderCode::Kind KindOf(uint32_t versionWord) {
    return (versionWord & plat::shader::kVersionTagMask) == plat::shader::kPixelVersionTag
               ? plat::ShaderCode::Kind::Pixel
               : plat::ShaderCode::Kind::Vertex;
}

// Assembles and checks one program; false after reporting why.
bool AssembleChecked(const std::string& source, uint32_t constants, std::vector<uint32_t>& words) {
    std::string text;
    if (!ReadFile(source, text)) {
        std::cerr << "owshader: cannot read " << source << "\n";
        return false;
    }
    AssembledShader assembled;
    std::string error;
    // The assembler's message already carries its "line N", so only the tool and source names are
    // put in front.
    if (!AssembleShader(text, assembled, error)) {
        std::cerr << "owshader: " << source << ": " << error << "\n";
        return false;
    }
    plat::ShaderCode code;
    // Relies on a successful assembly having produced at least the version word, since words[0]
    // decides the kind.
    if (!code.Decode(KindOf(assembled.words[0]), assembled.words.data(), assembled.words.size(), constants,
                     error)) {
        size_t word = 0;
        if (std::sscanf(error.c_str(), "word %zu:", &word) == 1) {
            std::cerr << "owshader: " << source << ": line " << assembled.LineOf(word) << ": " << error << "\n";
        } else {
            std::cerr << "owshader: " << source << ": " << error << "\n";
        }
        return false;
    }
    // Set only after both steps have passed, so a failure leaves the caller's vector as it was.
    words = assembled.words;
    return true;
}

int WriteWords(const std::vector<uint32_t>& words, const std::string& output) {
    std::string bytes;
    for (uint32_t word : words) {
        // Shifting the bytes out fixes the order as lowest first whatever the host's own order is:
        // 0x11223344 is stored as 44 33 22 11. Disassemble puts words together the same way.
        for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((word >> shift) & 0xFF);
    }
    if (!WriteFile(output, bytes)) {
        std::cerr << "owshader: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

// The output is opened only once the program has passed its check, so a faulty source leaves an
// earlier output file in place.
int Assemble(const std::string& source, const std::string& output, uint32_t constants) {
    std::vector<uint32_t> words;
    if (!AssembleChecked(source, constants, words)) return 1;
    return WriteWords(words, output);
}

// One source of a set goes to DIR/<file name without extension> plus the extension of the
// program's kind, decided by the version word at its start.
int AssembleInto(const std::string& source, const std::string& directory, uint32_t constants) {
    std::vector<uint32_t> words;
    if (!AssembleChecked(source, constants, words)) return 1;
    const size_t slash = source.find_last_of('/');
    std::string name = slash == std::string::npos ? source : source.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    // Only the last extension goes: "fx/water.v1.txt" becomes "water.v1". A dot at the very start
    // is part of the name, so ".sky" stays whole instead of becoming empty.
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    const bool pixel = KindOf(words[0]) == plat::ShaderCode::Kind::Pixel;
    return WriteWords(words, directory + "/" + name + (pixel ? ".pso" : ".vso"));
}

int Disassemble(const std::string& file, const std::string& output, uint32_t constants) {
    std::string bytes;
    if (!ReadFile(file, bytes)) {
        std::cerr << "owshader: cannot read " << file << "\n";
        return 1;
    }
    // Also guarantees that words[0] exists for KindOf below.
    if (bytes.empty() || bytes.size() % 4 != 0) {
        std::cerr << "owshader: " << file << ": not a whole number of 32-bit words\n";
        return 1;
    }
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i) {
        uint32_t word = 0;
        // The step through uint8_t matters where char is signed: a byte of 0x80 would otherwise
        // widen to 0xFFFFFF80 and set all the higher bits of the word.
        for (int b = 0; b < 4; ++b) word |= static_cast<uint32_t>(static_cast<uint8_t>(bytes[i * 4 + b])) << (8 * b);
        words[i] = word;
    }
    plat::ShaderCode code;
    std::string error;
    if (!code.Decode(KindOf(words[0]), words.data(), words.size(), constants, error)) {
        std::cerr << "owshader: " << file << ": " << error << "\n";
        return 1;
    }
    const std::string text = DisassembleShader(code);
    if (output.empty()) {
        std::cout << text;
        return 0;
    }
    if (!WriteFile(output, text)) {
        std::cerr << "owshader: cannot write " << output << "\n";
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h") return Usage();
    const std::string command = args[0];
    std::vector<std::string> inputs;
    std::string output, outDir;
    uint32_t constants = 96;
    for (size_t i = 1; i < args.size(); ++i) {
        // An option that takes a value matches only when another argument follows. A trailing "-o"
        // therefore falls through to the last branch and gives the usage text.
        if (args[i] == "-o" && i + 1 < args.size()) {
            output = args[++i];
        } else if (args[i] == "--constants" && i + 1 < args.size()) {
            char* end = nullptr;
            const unsigned long value = std::strtoul(args[++i].c_str(), &end, 10);
            // The whole argument must be a number: "96x" leaves end at the 'x' and is refused, and
            // an empty argument reads as 0 and is refused too.
            if (!end || *end || value == 0 || value > 2048) return Usage();
            constants = static_cast<uint32_t>(value);
        } else if (args[i] == "--out-dir" && i + 1 < args.size()) {
            outDir = args[++i];
        } else if (!args[i].empty() && args[i][0] != '-') {
            inputs.push_back(args[i]);
        } else {
            return Usage();
        }
    }
    if (inputs.empty()) return Usage();
    if (command == "asm" && !outDir.empty()) {
        // One output name cannot serve a set whose file names come from the sources, so the two
        // options exclude each other.
        if (!output.empty()) return Usage();
        int status = 0;
        for (const std::string& source : inputs) {
            // A source that fails does not stop the set; the others are still written and the run
            // ends with 1.
            if (AssembleInto(source, outDir, constants) != 0) status = 1;
        }
        return status;
    }
    if (inputs.size() != 1) return Usage();
    if (command == "asm") {
        if (output.empty()) return Usage();
        return Assemble(inputs[0], output, constants);
    }
    if (command == "dis") return Disassemble(inputs[0], output, constants);
    return Usage();
}
