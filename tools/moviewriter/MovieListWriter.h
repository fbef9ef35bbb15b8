// The movie list of a level's environment text (the section after the cameras that names the
// level's movie scripts), written from a list of file names, independently of the game's reader.
// Shared by owenv and the tests.
#pragma once

#include <string>
#include <vector>

namespace moviewriter {

// "EMOVIES", the count, then one file name a line (quoted when it holds a blank). Files before
// version 79 have no movie list, so nothing is written for them.
inline std::string WriteMovieList(const std::vector<std::string>& files, int version) {
    if (version < 79) return std::string();
    std::string out = "EMOVIES " + std::to_string(files.size()) + "\n";
    for (const std::string& file : files) {
        const bool quoted = file.find(' ') != std::string::npos && file.front() != '"';
        out += (quoted ? "\"" + file + "\"" : file) + "\n";
    }
    return out;
}

}  // namespace moviewriter
