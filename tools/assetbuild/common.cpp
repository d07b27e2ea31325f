// tools/assetbuild/common.cpp -- errors, whole-file reading and writing, source lines.
#include "tools/assetbuild/assetbuild.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>

// Any failure prints one message to stderr and ends the process with status 1, so callers need no
// error returns. Text passes from raw bytes through ReadSource into lines without endings, which
// BuildDosText joins again with CR LF. WriteWholeFile fills a ".part" file first, so a failed
// write leaves an existing target untouched.
void Fail(const std::string& where, const std::string& message) {
    std::cerr << where << ": " << message << "\n";
    std::exit(1);
}

Bytes ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) Fail(path, "cannot open the file");
    Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) Fail(path, "cannot read the file");
    return data;
}

void WriteWholeFile(const std::string& path, const Bytes& data) {
    const std::string temporary = path + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out) Fail(path, "cannot create the file");
        out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        out.flush();
        if (!out) {
            // Closed by hand because std::exit in Fail runs no destructors of locals, and some
            // platforms refuse to remove an open file.
            out.close();
            std::remove(temporary.c_str());
            Fail(path, "cannot write the file");
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        Fail(path, "cannot put the file in place");
    }
}

SourceText ReadSource(const std::string& path) {
    const Bytes data = ReadWholeFile(path);
    SourceText source;
    source.path = path;
    std::string line;
    for (uint8_t byte : data) {
        if (byte == '\n') {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            source.lines.push_back(line);
            line.clear();
        } else {
            line.push_back(char(byte));
        }
    }
    // A last line without a newline still counts: "a\nb" and "a\nb\n" both give two lines.
    if (!line.empty()) {
        if (line.back() == '\r') line.pop_back();
        source.lines.push_back(line);
    }
    return source;
}

// lineIndex counts from 0, so index 0 prints as "path:1".
std::string Where(const SourceText& source, size_t lineIndex) {
    return source.path + ":" + std::to_string(lineIndex + 1);
}

Bytes BuildDosText(const SourceText& source) {
    Bytes out;
    for (const std::string& line : source.lines) {
        for (char c : line) {
            // ReadSource drops just one carriage return at a line's end, so others reach this
            // check; DOS programs may take Ctrl-Z as the end of the text.
            if (c == '\r' || c == 26) Fail(source.path, "stray carriage return or Ctrl-Z in a line");
            out.push_back(uint8_t(c));
        }
        out.push_back('\r');
        out.push_back('\n');
    }
    return out;
}
